#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pickups, repeats and endings, tuplets, chord symbols, lyrics and minor
keys in our exports, as the formats' own programs read them.

Usage: notation_readers_test.py MZK TUNE_OF_TEXT SCHEMA_DIR

Every tune of the table is exported to MusicXML (plain and compressed), ABC
and LilyPond, with nothing said: each of these formats holds all of it.
- The MusicXML, and the .mxl's score, are valid against the schema.  MuseScore
  plays the MusicXML as the tune is played (repeats taken, each ending on its
  passes, tuplets exact), and its score holds the tune's tuplets, chord
  symbols, lyrics, key mode and pickup measure.
- abc2midi plays the ABC as the tune is played, sounds each chord symbol as
  its chord and sets each syllable of the w: lines on its note; abcm2ps sets
  the ABC without a complaint.
- LilyPond compiles its input without a word; its MIDI plays as the tune is
  played and, where there are no repeats, carries each syllable on its note.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from fractions import Fraction as F

import mido

mzk, tune_of_text, schema = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def played(text):
    """(start, key, length) in quarters of "key/length" words ("r/1" a rest)."""
    now, out = F(0), []
    for w in text.split():
        key, length = w.split("/", 1)
        length = F(length)
        if key != "r":
            out.append((now, int(key), length))
        now += length
    return out


# The tunes, in the tests' melody text, with what they play (in the order
# played) and what the readers must find in them.
TUNES = [
    {
        # A jig with a pickup, a repeat and first and second endings.
        "name": "jig",
        "text": "k2 6/8 A4e |p[ D5q F5e A5q F5e | G5q B5e A5q F5e | E1/1 E5q D5e E5q A4e |] "
                "E2/1 E5q C5e D5q. |6",
        "played": "69/1/2 74/1 78/1/2 81/1 78/1/2 79/1 83/1/2 81/1 78/1/2 76/1 74/1/2 76/1 69/1/2 "
                  "74/1 78/1/2 81/1 78/1/2 79/1 83/1/2 81/1 78/1/2 76/1 73/1/2 74/3/2",
        "pickup": "1/8",
        "mode": "major",
    },
    {
        # Two repeats back to back (the bar line between them ends one and
        # starts the other), endings of two passes and of one, a change to
        # another minor key.
        "name": "reel",
        "text": "k-3m 4/4 |[ C5q D5q E5q F5q |][ k2m B4q C5q D5q E5q | E12/1 F5h E5h |] E3/1 B4w |6",
        "played": "72/1 74/1 75/1 77/1 " * 2 + "71/1 73/1 74/1 76/1 78/2 76/2 " * 2 + "71/1 73/1 74/1 76/1 71/4",
        "mode": "minor",
    },
    {
        # A waltz in a minor key with chord symbols (one of them no chord)
        # and lyrics: a word of two syllables, and a syllable held over the
        # notes after it.
        "name": "waltz",
        "text": 'k-1m 3/4 "Dm" L-:Sil D5h L:ver A4q | "A7" L:moon E5q. F5e L_:shines G5q | "Dm" F5h E5q | '
                '"N.C." Rq "Gm6/Bb" L:night D5h |6',
        "played": "74/2 69/1 76/3/2 77/1/2 79/1 77/2 76/1 r/1 74/2",
        "mode": "minor",
        # (the value the symbol stands on, counting notes and rests; its text)
        "chords": [(0, "Dm"), (2, "A7"), (5, "Dm"), (7, "N.C."), (8, "Gm6/Bb")],
        # (the note the syllable stands on, counting notes; its text; how it
        # stands in its word; whether an extender follows it)
        "lyrics": [(0, "Sil", "begin", False), (1, "ver", "end", False), (2, "moon", "single", False),
                   (4, "shines", "single", True), (7, "night", "single", False)],
    },
    {
        # A hornpipe with triplets of eighths and of quarters (the one of
        # quarters holding an eighth), and five sixteenths in the time of
        # four with a rest and a dotted value inside.
        "name": "hornpipe",
        "text": "k0 4/4 T3:2e G4e A4e B4e C5q T3:2e D5e C5e B4e A4q | T5:4s C5s Rs D5s. E5t F5s G5q "
                "T3:2q A5q B5e C6e D6q |6",
        "played": "67/1/3 69/1/3 71/1/3 72/1 74/1/3 72/1/3 71/1/3 69/1 "
                  "72/1/5 r/1/5 74/3/10 76/1/10 77/1/5 79/1 81/2/3 83/1/3 84/1/3 86/2/3",
        "mode": "major",
        "tuplets": [(3, 2, "eighth"), (3, 2, "eighth"), (5, 4, "16th"), (3, 2, "quarter")],
    },
]

CHORD_NOTES = {"Dm": {2, 5, 9}, "A7": {9, 1, 4, 7}, "Gm6/Bb": {7, 10, 2, 4}}


def midi_notes(path, channel=None):
    """(start, key, length) in quarters of every note, and the lyric and text
    events as (time, text)."""
    m = mido.MidiFile(path)
    notes, words = [], []
    for track in m.tracks:
        now, on = 0, {}
        for msg in track:
            now += msg.time
            q = F(now, m.ticks_per_beat)
            if msg.type in ("lyrics", "text"):
                words.append((q, msg.text))
            if msg.type == "note_on" and msg.velocity > 0:
                if channel is None or msg.channel == channel:
                    on[(msg.channel, msg.note)] = q
            elif msg.type in ("note_off", "note_on") and (msg.channel, msg.note) in on:
                start = on.pop((msg.channel, msg.note))
                notes.append((start, msg.note, q - start))
    return sorted(notes), words


def same_notes(theirs, ours, slack=F(1, 24)):
    """The same keys at the same starts with the same lengths, within what
    other programs take off a note's end or add to its start."""
    if len(theirs) != len(ours):
        return False
    return all(k == kk and abs(s - ss) <= slack and abs(l - ll) <= 2 * slack
               for (s, k, l), (ss, kk, ll) in zip(theirs, ours))


def show(notes):
    return " ".join("%s@%s/%s" % (k, float(s), float(l)) for s, k, l in notes)


TPC = {"F": 13, "C": 14, "G": 15, "D": 16, "A": 17, "E": 18, "B": 19}


def tpc(name):
    return TPC[name[0]] + 7 * (name[1:].count("#") - name[1:].count("b"))


def harmony_of(text):
    """A chord symbol as MuseScore keeps it: root, the text after it, bass."""
    root = text[0] + (text[1] if len(text) > 1 and text[1] in "#b" else "")
    rest = text[len(root):]
    bass = None
    if "/" in rest:
        rest, bass = rest.split("/")
    return tpc(root), rest, tpc(bass) if bass else None


def musescore(args, d):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(d, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    r = run([MUSESCORE] + args, env=env, timeout=120)
    return r.returncode, [l for l in (r.stdout + r.stderr).splitlines() if l.startswith("Error")]


def check_score(name, mscx, tune):
    """What MuseScore's own score of our MusicXML holds."""
    root = ET.parse(mscx).getroot()
    staff = root.find("Score/Staff")
    measures = staff.findall("Measure")
    values, harmonies, texts, lyrics, tuplets, modes = [], [], [], [], [], []
    notes = 0
    for m in measures:
        for voice in m.findall("voice"):
            for el in voice:
                if el.tag == "Harmony":
                    base = el.findtext("base")
                    harmonies.append((len(values), (int(el.findtext("root")), el.findtext("name") or "",
                                                    int(base) if base else None)))
                elif el.tag == "StaffText":
                    texts.append((len(values), el.findtext("text")))
                elif el.tag == "Tuplet":
                    tuplets.append((int(el.findtext("actualNotes")), int(el.findtext("normalNotes")),
                                    el.findtext("baseNote")))
                elif el.tag == "KeySig":
                    modes.append(el.findtext("mode") or "major")
                elif el.tag in ("Chord", "Rest"):
                    values.append(el.tag)
                    if el.tag == "Chord":
                        for ly in el.findall("Lyrics"):
                            lyrics.append((notes, ly.findtext("text"), ly.findtext("syllabic") or "single",
                                           ly.find("ticks") is not None))
                        notes += 1
    # (MuseScore keeps no key signature of C major)
    check(modes[:1] == [tune["mode"]] or (tune["mode"] == "major" and not modes),
          name + ": MuseScore's key is %s" % modes)
    first = measures[0]
    if "pickup" in tune:
        check(first.get("len") == tune["pickup"] and first.findtext("irregular") == "1",
              name + ": MuseScore's first measure is a pickup of %s: %s" % (tune["pickup"], first.attrib))
    else:
        check(first.get("len") is None, name + ": MuseScore's first measure is whole")
    want = [(at, harmony_of(t)) for at, t in tune.get("chords", []) if t != "N.C."]
    check(harmonies == want, name + ": MuseScore's chord symbols %s, not %s" % (harmonies, want))
    want = [(at, t) for at, t in tune.get("chords", []) if t == "N.C."]
    check(texts == want, name + ": MuseScore's texts above the staff %s, not %s" % (texts, want))
    check(lyrics == tune.get("lyrics", []), name + ": MuseScore's lyrics %s" % lyrics)
    if "tuplets" in tune:
        check(tuplets == tune["tuplets"], name + ": MuseScore's tuplets %s" % tuplets)


def syllables_at(words, notes):
    """The syllables of lyric or text events that stand where a note starts,
    as (note index, text); the markers of karaoke files and blanks aside."""
    starts = [s for s, _, _ in notes]
    out = []
    for at, text in words:
        t = text.strip().lstrip("/\\").rstrip("-").strip()
        if not t or t.startswith("@") or t.endswith("track"):
            continue
        near = [i for i, s in enumerate(starts) if abs(s - at) <= F(1, 24)]
        out.append((near[0] if near else None, t))
    return out


MUSESCORE = shutil.which("mscore3") or shutil.which("musescore3")
env = dict(os.environ, XML_CATALOG_FILES=os.path.join(schema, "catalog.xml"))
xsd = os.path.join(schema, "musicxml.xsd")

# Repeats and endings as a user may leave them: an ending of the second pass
# alone, a pickup repeated before the endings, an ending before the music it
# should end, a last ending that repeats back, an ending after the last bar
# line, repeats that start at the end or stand in a row.  MuseScore, abcm2ps
# and LilyPond read each export without a complaint.
ODD = ["|[ C5w |] E2/1 D5w |6", "3/4 A4q |p[ C5h. |] E1/1 D5h |] E2/1 E5h |6", "E1/1 C5w | D5w |] E2/1 E5w |",
       "|[ C5w | E1/1 D5w |] E2/1 E5w |] F5w |", "C5w | E1/1", "C5w |[", "|[ |[ C5w |] |] D5w"]

with tempfile.TemporaryDirectory() as d:
    for k, text in enumerate(ODD):
        tf, xml, abc, ly = (os.path.join(d, "odd%d.%s" % (k, x)) for x in ("mzk", "musicxml", "abc", "ly"))
        run([tune_of_text, tf, text])
        for out in (xml, abc, ly):
            r = run([mzk, "export", tf, out])
            check(r.returncode == 0, text + ": export " + out)
        r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, xml], env=env)
        check(r.returncode == 0, text + ": schema: " + r.stderr)
        if MUSESCORE:
            status, errors = musescore(["-o", xml + ".mid", xml], d)
            check(status == 0 and not errors, text + ": MuseScore reads it: %s" % errors)
        # (abc2midi finds fault with such repeats as they stand; abcm2ps sets them)
        r = run(["abcm2ps", abc, "-O", abc + ".ps"])
        check(r.returncode == 0 and "rror" not in r.stdout + r.stderr, text + ": abcm2ps: " + r.stdout + r.stderr)
        r = run(["lilypond", "-s", "-o", os.path.join(d, "odd%d" % k), ly])
        check(r.returncode == 0 and r.stdout + r.stderr == "", text + ": lilypond: " + r.stdout + r.stderr)

    for tune in TUNES:
        name = tune["name"]
        want = played(tune["played"])
        tf = os.path.join(d, name + ".mzk")
        r = run([tune_of_text, tf, tune["text"]])
        check(r.returncode == 0, name + ": tune file")
        for ext in ("musicxml", "mxl", "abc", "ly"):
            r = run([mzk, "export", tf, os.path.join(d, name + "." + ext)])
            check(r.returncode == 0 and r.stderr == "", name + ": export ." + ext + ": " + r.stderr)

        # MusicXML
        xml = os.path.join(d, name + ".musicxml")
        with zipfile.ZipFile(os.path.join(d, name + ".mxl")) as z:
            inner = os.path.join(d, name + ".inner.musicxml")
            with open(inner, "wb") as f:
                f.write(z.read("score.musicxml"))
        for path in (xml, inner):
            r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, path], env=env)
            check(r.returncode == 0, name + ": schema of " + os.path.basename(path) + ": " + r.stderr)
        if MUSESCORE:
            ms_mid, mscx = os.path.join(d, name + ".ms.mid"), os.path.join(d, name + ".mscx")
            for out in (ms_mid, mscx):
                status, errors = musescore(["-o", out, xml], d)
                check(status == 0 and not errors, name + ": MuseScore reads the MusicXML: %s" % errors)
            theirs, _ = midi_notes(ms_mid)
            check(same_notes(theirs, want), name + ": MuseScore plays\n  %s\nnot\n  %s" % (show(theirs), show(want)))
            check_score(name, mscx, tune)

        # ABC: the melody is abc2midi's first channel, its chords the others.
        r = run(["abc2midi", name + ".abc", "-o", name + ".abc.mid"], cwd=d)
        said = r.stdout + r.stderr
        check(r.returncode == 0 and "rror" not in said and "arning" not in said, name + ": abc2midi: " + said)
        theirs, words = midi_notes(os.path.join(d, name + ".abc.mid"), channel=0)
        check(same_notes(theirs, want), name + ": abc2midi plays\n  %s\nnot\n  %s" % (show(theirs), show(want)))
        if "lyrics" in tune:
            got = syllables_at(words, theirs)
            check(got == [(at, t) for at, t, _, _ in tune["lyrics"]], name + ": abc2midi's syllables %s" % got)
        if "chords" in tune:
            accomp, _ = midi_notes(os.path.join(d, name + ".abc.mid"))
            accomp = [n for n in accomp if n not in theirs]
            starts = [s for s, _, _ in played(tune["played"].replace("r/", "0/"))]
            for k, (at, text) in enumerate(tune["chords"]):
                if text not in CHORD_NOTES:
                    continue
                begin = starts[at]
                end = starts[tune["chords"][k + 1][0]] if k + 1 < len(tune["chords"]) else begin + 99
                heard = {key % 12 for s, key, _ in accomp if begin <= s < end}
                check(heard == CHORD_NOTES[text], name + ": abc2midi sounds %s as %s" % (text, sorted(heard)))
        r = run(["abcm2ps", name + ".abc", "-O", name + ".ps"], cwd=d)
        said = r.stdout + r.stderr
        check(r.returncode == 0 and "rror" not in said and "arning" not in said, name + ": abcm2ps: " + said)

        # LilyPond
        r = run(["lilypond", "-s", name + ".ly"], cwd=d)
        check(r.returncode == 0 and r.stdout + r.stderr == "", name + ": lilypond: " + r.stdout + r.stderr)
        theirs, words = midi_notes(os.path.join(d, name + ".midi"))
        check(same_notes(theirs, want), name + ": LilyPond plays\n  %s\nnot\n  %s" % (show(theirs), show(want)))
        if "lyrics" in tune:
            got = syllables_at([w for w in words if not w[1].startswith("creator") and "LilyPond" not in w[1]],
                               theirs)
            check(got == [(at, t) for at, t, _, _ in tune["lyrics"]], name + ": LilyPond's syllables %s" % got)

if not MUSESCORE:
    print("no MuseScore - its checks are left out", file=sys.stderr)
if failures:
    sys.exit(1)
print("ok")
