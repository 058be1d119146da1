#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The instrument in the exports, as the formats' own programs read it, and
back through the imports.

Usage: instrument_programs_test.py MZK SCHEMA_DIR

A short tune is exported on the violin (General MIDI program 41, 40 from 0)
and on the speaker to every format: mido finds the program change before the
first note of the MIDI file and of the MIDI that abc2midi and LilyPond make
of the ABC and LilyPond exports; the MusicXML is valid against the schema
and names the program; the speaker's exports keep their square wave (81 in
MusicXML, no program change in MIDI).  mzk import reports the instrument of
each file, the nearest of the list for a program the list lacks.
"""
import os
import re
import subprocess
import sys
import tempfile

import mido

mzk, schema = sys.argv[1:3]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def programs(path):
    """The program changes of a MIDI file that come before its first note,
    and whether it has a note at all."""
    found, noted = [], False
    for msg in mido.merge_tracks(mido.MidiFile(path).tracks):
        if msg.type == "note_on" and msg.velocity > 0:
            noted = True
            break
        if msg.type == "program_change":
            found.append(msg.program)
    return found, noted


def tune_file(d):
    path = os.path.join(d, "t.mzk")
    # C4 D4 E4 quarters, a bar line, G4 half
    with open(path, "wb") as f:
        f.write(bytes([2, 2, 0, 1, 4, 2, 2, 0, 2, 4, 2, 2, 0, 3, 4, 6, 0, 2, 1, 0, 5, 4, 0]))
    return path


with tempfile.TemporaryDirectory() as d:
    tune = tune_file(d)
    env = dict(os.environ, XML_CATALOG_FILES=os.path.join(schema, "catalog.xml"))
    xsd = os.path.join(schema, "musicxml.xsd")
    for instrument, program in (("Violin", 40), ("Speaker", None)):
        out = {}
        for ext in ("mid", "musicxml", "abc", "ly"):
            out[ext] = os.path.join(d, "%s.%s" % (instrument, ext))
            r = run([mzk, "export", tune, out[ext], "--instrument", instrument])
            check(r.returncode == 0 and r.stderr == "", "export %s .%s: %s" % (instrument, ext, r.stderr))
        # MIDI, as written and as abc2midi and LilyPond make it
        midis = {"mid": out["mid"]}
        r = run(["abc2midi", out["abc"], "-o", os.path.join(d, "abc.mid")])
        check(r.returncode == 0, "abc2midi: " + r.stdout)
        midis["abc"] = os.path.join(d, "abc.mid")
        r = run(["lilypond", "-s", "-o", os.path.join(d, "ly"), out["ly"]], cwd=d)
        check(r.returncode == 0 and r.stderr == "", "lilypond: " + r.stderr)
        midis["ly"] = next((os.path.join(d, f) for f in os.listdir(d) if f.startswith("ly.mid")), "")
        for what, path in midis.items():
            if not os.path.exists(path):
                check(False, "%s %s: no MIDI file" % (instrument, what))
                continue
            found, noted = programs(path)
            if program is None and what == "mid":
                check(found == [] and noted, "speaker MIDI: program changes %s" % found)
            elif program is None and what == "ly":
                check(found[-1:] == [80], "speaker LilyPond: programs %s, not the square lead" % found)
            elif program is not None:
                check(noted and found[-1:] == [program], "%s %s: programs %s, not %d" % (instrument, what, found,
                                                                                          program))
        for what in ("abc", "ly"):
            if os.path.exists(midis[what]):
                os.remove(midis[what])
        # MusicXML: valid, with the program counted from 1
        r = run(["xmllint", "--noout", "--nonet", "--schema", xsd, out["musicxml"]], env=env)
        check(r.returncode == 0, "schema: " + r.stderr)
        with open(out["musicxml"]) as f:
            x = f.read()
        want = 81 if program is None else program + 1
        check("<midi-program>%d</midi-program>" % want in x, "%s MusicXML: no midi-program %d" % (instrument, want))
        if program is not None:
            check("<instrument-name>Violin</instrument-name>" in x, "Violin MusicXML: no instrument name")
        # Imports name the instrument they read.
        for ext in ("mid", "musicxml", "abc"):
            r = run([mzk, "import", out[ext], os.path.join(d, "back.mzk")])
            said = re.findall(r"^Instrument: (.*)$", r.stdout, re.M)
            expected = [] if program is None and ext in ("mid", "abc") else [instrument]
            check(r.returncode == 0 and said == expected, "import %s .%s: says %s, not %s" % (instrument, ext, said,
                                                                                             expected))

    # Programs the list lacks come in as the nearest of it: the viola of the
    # MIDI file as the violin beside it, the contrabass as the cello, an
    # electric bass as the cello that stands in for the basses, a sawtooth
    # lead as the speaker.
    for program, expected in ((41, "Violin"), (43, "Cello"), (33, "Cello"), (81, "Speaker"), (0, "Piano")):
        path = os.path.join(d, "p.mid")
        m = mido.MidiFile(ticks_per_beat=480)
        t = mido.MidiTrack()
        t += [mido.Message("program_change", program=program, time=0), mido.Message("note_on", note=60, time=0),
              mido.Message("note_off", note=60, time=480)]
        m.tracks.append(t)
        m.save(path)
        r = run([mzk, "import", path, os.path.join(d, "back.mzk")])
        check(r.returncode == 0 and "Instrument: %s\n" % expected in r.stdout,
              "program %d imports as %s, not %s" % (program, r.stdout.strip(), expected))

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
