#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The exports read by the formats' own programs, and their files read back.

Usage: readers_test.py MZK SCHEMA_DIR DATA_DIR

The tune of DATA_DIR/tune.abc is imported, then exported to every format:
the MusicXML (plain and inside the .mxl) must be valid against the schema,
the ABC must go through abc2midi and abcm2ps without a warning, the LilyPond
input must compile without one, and the MIDI must read in mido as a type 1
file of a tempo track and a melody track at 4096 ticks a quarter.  The MIDI
that abc2midi and LilyPond make of the exports must sound as the export does,
and import as the same melody; the MusicXML another notation program wrote
imports as expected.

Where MuseScore is installed, it reads our MusicXML exports (melodies with no
time signature, with bar lines at the head and in a row) without a complaint
and plays them as our own MIDI export does, and it plays the MusicXML files
of DATA_DIR that other programs could have written as we import them (the
top line of its MIDI).
"""
import shutil
import os
import subprocess
import sys
import tempfile
import zipfile

import mido

mzk, schema, data = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def dump(path):
    r = run([mzk, "dump", path])
    check(r.returncode == 0, "dump " + path)
    return r.stdout


def timed_notes(path):
    """(start, key, length) of every note, in quarters to the nearest 128th
    note (other programs start notes a tick late and let them go early)."""
    m = mido.MidiFile(path)
    out = []
    for track in m.tracks:
        now, on = 0, {}
        for msg in track:
            now += msg.time
            if msg.type == "note_on" and msg.velocity > 0 and msg.channel != 9:
                on[msg.note] = now
            elif msg.type in ("note_off", "note_on") and msg.note in on:
                start = on.pop(msg.note)
                q = m.ticks_per_beat
                out.append((round(start / q * 32) / 32, msg.note, round((now - start) / q * 32) / 32))
    return sorted(out)


def top_line(notes):
    """The highest note of every start."""
    best = {}
    for start, key, length in notes:
        if start not in best or key > best[start][1]:
            best[start] = (start, key, length)
    return sorted(best.values())


# Items of a tune file, in its bytes: a note is its value (w h q e s t x o),
# dots, letter and octave ("h.G5"), a bar line "|" with its style ("|2"), a
# time signature "T3/4".
def tune_file(path, tokens):
    data = bytearray()
    for t in tokens.split():
        if t[0] == "|":
            data += bytes([6, int(t[1:] or 0)])
        elif t[0] == "T":
            bpm, nwb = t[1:].split("/")
            data += bytes([3, int(bpm), int(nwb)])
        else:
            dots = len(t) - len(t.replace(".", ""))
            t = t.replace(".", "")
            data += bytes([2, "whqestxo".index(t[0]), dots, "?CDEFGAB".index(t[1]), int(t[2:])])
    data.append(0)
    with open(path, "wb") as f:
        f.write(data)


def musescore(args, d):
    """MuseScore run without a display; its complaints and its status."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(d, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    r = run([MUSESCORE] + args, env=env, timeout=120)
    errors = [l for l in (r.stdout + r.stderr).splitlines() if l.startswith("Error")]
    return r.returncode, errors


MUSESCORE = shutil.which("mscore3") or shutil.which("musescore3")


def notes_of(path):
    """(key, length in quarters) of every note, in order, and the tempo."""
    m = mido.MidiFile(path)
    out, tempo = [], None
    for track in m.tracks:
        now, on = 0, {}
        for msg in track:
            now += msg.time
            if msg.type == "set_tempo" and tempo is None:
                tempo = msg.tempo
            if msg.type == "note_on" and msg.velocity > 0 and msg.channel != 9:
                on[msg.note] = now
            elif msg.type in ("note_off", "note_on") and msg.note in on:
                # to the nearest 64th: other programs let notes go a little early
                start = on.pop(msg.note)
                out.append((start, msg.note, round((now - start) / m.ticks_per_beat * 16) / 16))
    out.sort()
    return [(k, l) for _, k, l in out], tempo


with tempfile.TemporaryDirectory() as d:
    tune = os.path.join(d, "tune.mzk")
    r = run([mzk, "import", os.path.join(data, "tune.abc"), tune])
    check(r.returncode == 0 and r.stderr == "", "import of the ABC tune: " + r.stderr)
    base = dump(tune)
    for ext in ("mid", "musicxml", "mxl", "abc", "ly"):
        r = run([mzk, "export", tune, os.path.join(d, "t." + ext), "--tempo", "150", "--title", "Readers' tune"])
        check(r.returncode == 0 and r.stderr == "", "export ." + ext + ": " + r.stderr)

    env = dict(os.environ, XML_CATALOG_FILES=os.path.join(schema, "catalog.xml"))
    xsd = os.path.join(schema, "musicxml.xsd")
    r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, os.path.join(d, "t.musicxml")], env=env)
    check(r.returncode == 0, "schema: " + r.stderr)

    with zipfile.ZipFile(os.path.join(d, "t.mxl")) as z:
        infos = z.infolist()
        check(infos[0].filename == "mimetype" and infos[0].compress_type == zipfile.ZIP_STORED,
              "mimetype first and stored")
        check(z.read("mimetype") == b"application/vnd.recordare.musicxml", "mimetype")
        check(b"score.musicxml" in z.read("META-INF/container.xml"), "container names the score")
        with open(os.path.join(d, "inner.musicxml"), "wb") as f:
            f.write(z.read("score.musicxml"))
    r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, os.path.join(d, "inner.musicxml")], env=env)
    check(r.returncode == 0, "schema of the .mxl's score: " + r.stderr)

    r = run(["abc2midi", "t.abc", "-o", "abc.mid"], cwd=d)
    check(r.returncode == 0 and "rror" not in r.stdout + r.stderr and "arning" not in r.stdout + r.stderr,
          "abc2midi: " + r.stdout + r.stderr)
    r = run(["abcm2ps", "t.abc", "-O", "t.ps"], cwd=d)
    check(r.returncode == 0 and "rror" not in r.stdout + r.stderr and "arning" not in r.stdout + r.stderr,
          "abcm2ps: " + r.stdout + r.stderr)
    r = run(["lilypond", "-s", "t.ly"], cwd=d)
    check(r.returncode == 0 and r.stdout + r.stderr == "", "lilypond: " + r.stdout + r.stderr)

    # A tune with a pickup, repeats and endings, a triplet, chord symbols,
    # lyrics and a minor key: every format writes them all without a word
    # (MIDI with the repeat played out), and every export is still read by
    # the format's programs.
    marks = os.path.join(d, "marks.mzk")
    with open(marks, "wb") as f:
        f.write(bytes([21, 0xFF, 3, 3, 4, 2, 2, 0, 2, 4,            # D minor, 3/4, quarter D4
                       20, 0, 5,                                    # pickup, start repeat
                       18, 2, 68, 109, 19, 1, 3, 72, 97, 108,       # "Dm", "Hal-"
                       2, 1, 0, 4, 4, 19, 0, 2, 108, 111,           # half F4, "lo"
                       17, 3, 2, 3, 2, 3, 0, 6, 4, 2, 3, 0, 5, 4, 2, 3, 0, 4, 4, 6, 0,   # triplet A4 G4 F4
                       16, 1, 1, 2, 1, 1, 6, 4, 20, 0, 2,           # first ending: dotted half A4 :|
                       16, 2, 1, 2, 1, 1, 2, 4, 6, 3, 0]))          # second ending: dotted half D4 ||          # second ending: dotted half D4 ||
    for ext in ("mid", "musicxml", "mxl", "abc", "ly"):
        out = os.path.join(d, "marks." + ext)
        r = run([mzk, "export", marks, out])
        check(r.returncode == 0, "export of the marks ." + ext + ": " + r.stderr)
        check(r.stderr == "", "the marks' notes ." + ext + ": " + r.stderr)
    r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, os.path.join(d, "marks.musicxml")], env=env)
    check(r.returncode == 0, "schema of the marks: " + r.stderr)
    r = run(["abc2midi", "marks.abc", "-o", "marks.abc.mid"], cwd=d)
    check(r.returncode == 0 and "rror" not in r.stdout + r.stderr, "abc2midi of the marks: " + r.stdout + r.stderr)
    r = run(["lilypond", "-s", "marks.ly"], cwd=d)
    check(r.returncode == 0, "lilypond of the marks: " + r.stdout + r.stderr)
    marks_notes, _ = notes_of(os.path.join(d, "marks.mid"))
    check([k for k, _ in marks_notes] == [62, 65, 69, 67, 65, 69, 65, 69, 67, 65, 62],
          "the marks' MIDI: %s" % marks_notes)

    m = mido.MidiFile(os.path.join(d, "t.mid"))
    check(m.type == 1 and m.ticks_per_beat == 4096 and len(m.tracks) == 2, "MIDI type 1, 4096, two tracks")
    kinds = [msg.type for msg in m.tracks[0]]
    check("set_tempo" in kinds and "time_signature" in kinds and "key_signature" in kinds, "tempo track")
    mine, tempo = notes_of(os.path.join(d, "t.mid"))
    check(tempo == 400000, "150 beats of a quarter a minute: %s" % tempo)
    # The tie over the bar line is one note of a dotted half and a quarter.
    check((73, 4.0) in mine, "tied C sharp 5 as one note")
    for other in ("abc.mid", "t.midi"):
        theirs, _ = notes_of(os.path.join(d, other))
        check(theirs == mine, other + " sounds as the export: %s\n%s" % (theirs, mine))
        back = os.path.join(d, other + ".mzk")
        r = run([mzk, "import", os.path.join(d, other), back])
        check(r.returncode == 0, "import " + other + ": " + r.stderr)
        own = os.path.join(d, "own.mzk")
        run([mzk, "import", os.path.join(d, "t.mid"), own])
        check(dump(back) == dump(own), other + " imports as the export's own MIDI")

    for ext in ("musicxml", "mxl", "abc"):
        back = os.path.join(d, "back-" + ext + ".mzk")
        r = run([mzk, "import", os.path.join(d, "t." + ext), back])
        check(r.returncode == 0 and r.stderr == "", "import ." + ext)
        check(dump(back) == base, "." + ext + " round trip")

    # Written by another notation program from the export: it has no
    # thick-thin bar lines and writes a plain one there; the rest comes back.
    back = os.path.join(d, "other.mzk")
    r = run([mzk, "import", os.path.join(data, "other-program.musicxml"), back])
    check(r.returncode == 0 and r.stderr == "", "import of the other program's file: " + r.stderr)
    check(dump(back) == base.replace("bar 3\n", "bar 0\n"), "the other program's file")

    # Melodies whose bar lines stand elsewhere than the file's, and lengths
    # that cross a bar line in 128ths: they sound as abc2midi plays them.
    for i, tune in enumerate(("X:1\nM:6/8\nL:1/8\nK:Am\nE|a^ga A2g|\n",
                              "X:1\nM:3/4\nL:1/8\nK:F\nB2|=B2 A2 B2|B2 A4|\n",
                              "X:1\nM:4/4\nL:1/128\nK:C\nC19 D173 E32|\n")):
        abc, theirs, back, ours = (os.path.join(d, "bars%d" % i + x) for x in (".abc", ".abc.mid", ".mzk", ".mid"))
        with open(abc, "w") as f:
            f.write(tune)
        r = run(["abc2midi", abc, "-o", theirs])
        check(r.returncode == 0, "abc2midi " + tune)
        r = run([mzk, "import", abc, back])
        check(r.returncode == 0 and r.stderr == "", "import " + tune + ": " + r.stderr)
        run([mzk, "export", back, ours])
        check(timed_notes(ours) == timed_notes(theirs),
              "%r sounds as abc2midi plays it: %s\n%s" % (tune, timed_notes(ours), timed_notes(theirs)))

    # MIDI has no bar lines: B natural in F, in two bars, written by mido.
    m = mido.MidiFile(ticks_per_beat=480)
    t = mido.MidiTrack()
    m.tracks.append(t)
    t.append(mido.MetaMessage("key_signature", key="F", time=0))
    for bar in range(2):
        for note, length in ((71, 480), (70, 480), (69, 960)):
            t.append(mido.Message("note_on", note=note, velocity=80, time=0))
            t.append(mido.Message("note_off", note=note, velocity=0, time=length))
    src, back, ours = (os.path.join(d, "naturals" + x) for x in (".mid", ".mzk", ".back.mid"))
    m.save(src)
    r = run([mzk, "import", src, back])
    check(r.returncode == 0 and r.stderr == "", "import of the naturals: " + r.stderr)
    run([mzk, "export", back, ours])
    check(timed_notes(ours) == timed_notes(src), "the naturals: %s" % timed_notes(ours))

    if not MUSESCORE:
        print("no MuseScore - its checks are left out", file=sys.stderr)
    else:
        # Our exports: the 4/4 the staff shows when the melody states no
        # time, an instrument, and no empty measure for bar lines at the head
        # or in a row (which would add a measure of silence).
        for name, tokens in (("no-time", "qC5 qD5 qE5 qF5 | hG5"),
                             ("bars", "| | qC5 qD5 qE5 qF5 | |2 hG5 hA5 |7 |1"),
                             ("three-four", "T3/4 qC5 qD5 qE5 | | h.G5 |")):
            tf = os.path.join(d, name + ".mzk")
            tune_file(tf, tokens)
            xml, mid, theirs = (os.path.join(d, name + x) for x in (".musicxml", ".mid", ".ms.mid"))
            for out in (xml, mid):
                r = run([mzk, "export", tf, out])
                check(r.returncode == 0 and r.stderr == "", "export " + out + ": " + r.stderr)
            r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, xml], env=env)
            check(r.returncode == 0, "schema of " + name + ": " + r.stderr)
            status, errors = musescore(["-o", theirs, xml], d)
            check(status == 0 and not errors, "MuseScore reads " + name + ": %s" % errors)
            check(timed_notes(theirs) == timed_notes(mid),
                  "MuseScore plays " + name + " as we do: %s\n%s" % (timed_notes(theirs), timed_notes(mid)))
            sigs = [(msg.numerator, msg.denominator) for t in mido.MidiFile(theirs).tracks for msg in t
                    if msg.type == "time_signature"]
            want = (3, 4) if name == "three-four" else (4, 4)
            check(sigs[:1] == [want], name + " shows %s/%s in MuseScore: %s" % (want + (sigs,)))
            r = run([mzk, "import", xml, os.path.join(d, "back.mzk")])
            check(r.returncode == 0 and dump(os.path.join(d, "back.mzk")) == dump(tf), name + " round trip")

        # The notation as MuseScore writes it again: its own MusicXML of
        # data/notation.musicxml (a pickup, a repeat of three times by its
        # endings, a triplet, chord symbols, words, a minor key) imports as
        # the file itself does.
        src = os.path.join(data, "notation.musicxml")
        again, mine, theirs = (os.path.join(d, "notation" + x) for x in (".ms.musicxml", ".mzk", ".ms.mzk"))
        status, errors = musescore(["-o", again, src], d)
        check(status == 0 and not errors, "MuseScore reads notation.musicxml: %s" % errors)
        r = run([mzk, "import", src, mine])
        check(r.returncode == 0 and r.stderr == "", "import of notation.musicxml: " + r.stderr)
        r = run([mzk, "import", again, theirs])
        check(r.returncode == 0 and r.stderr == "", "import of MuseScore's notation.musicxml: " + r.stderr)
        want = ("key -1 minor\ntime 3/4\nlyric Hal hyphen\nnote quarter 0 A4\nbar 0 start-repeat pickup\n"
                "tuplet 3:2 eighth\nchord Dm\nlyric le hyphen\nnote eighth 0 D5\nnote eighth 0 E5\n"
                "note eighth 0 F5\nchord A7/C#\nlyric lu extender\nnote half 0 G5\nbar 0\nending 1,2 bars 1\n"
                "note half 0 F5\nnote quarter 0 E5\nbar 0 end-repeat\nending 3 bars 1\nnote half 1 D5\nbar 6\n")
        check(dump(mine) == want, "notation.musicxml imports as:\n" + dump(mine))
        check(dump(theirs) == want, "MuseScore's notation.musicxml imports as:\n" + dump(theirs))

        # Files another program could have written: a pickup with a sharp,
        # a measure rest, a second voice after a backup, a forward.
        # And the notation: the repeat played out by its endings, the
        # triplet in time.
        for name in ("measures-and-voices.musicxml", "notation.musicxml"):
            src = os.path.join(data, name)
            theirs, ours, back = (os.path.join(d, name + x) for x in (".ms.mid", ".mid", ".mzk"))
            status, errors = musescore(["-o", theirs, src], d)
            check(status == 0 and not errors, "MuseScore reads " + name + ": %s" % errors)
            r = run([mzk, "import", src, back])
            check(r.returncode == 0, "import " + name + ": " + r.stderr)
            r = run([mzk, "export", back, ours])
            check(r.returncode == 0, "export of " + name)
            check(timed_notes(ours) == top_line(timed_notes(theirs)),
                  name + " sounds as MuseScore plays it: %s\n%s" % (timed_notes(ours), timed_notes(theirs)))

if failures:
    sys.exit(1)
print("ok")
