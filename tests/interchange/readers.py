#!/usr/bin/python3
"""The exports read by the formats' own programs, and their files read back.

Usage: readers.py MZK SCHEMA_DIR DATA_DIR

The tune of DATA_DIR/tune.abc is imported, then exported to every format:
the MusicXML (plain and inside the .mxl) must be valid against the schema,
the ABC must go through abc2midi and abcm2ps without a warning, the LilyPond
input must compile without one, and the MIDI must read in mido as a type 1
file of a tempo track and a melody track at 4096 ticks a quarter.  The MIDI
that abc2midi and LilyPond make of the exports must sound as the export does,
and import as the same melody; the MusicXML another notation program wrote
imports as expected.
"""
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

if failures:
    sys.exit(1)
print("ok")
