#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ABC read and written as ABC programs read and write it.

Usage: abc_programs_test.py MZK

Every tune of the table is imported, and the melody must sound as abc2midi
plays the file (the top note of a chord, the first voice), with the import's
notes on the error output as given.  The melodies written back as ABC are
read by abcm2ps, which must beam the notes of each beat group.
"""
import os
import re
import subprocess
import sys
import tempfile

import mido

mzk = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def melody_of(path):
    """(start, key, length) of the top note at every start of the first track
    that has notes; times in quarters to the nearest 64th, as abc2midi puts
    the notes of a chord a little apart."""
    m = mido.MidiFile(path)
    for track in m.tracks:
        now, on, notes = 0, {}, []
        for msg in track:
            now += msg.time
            if msg.type == "note_on" and msg.velocity > 0 and msg.channel != 9:
                on[msg.note] = now
            elif msg.type in ("note_off", "note_on") and msg.note in on:
                start = on.pop(msg.note)
                q = m.ticks_per_beat
                notes.append((round(start / q * 16), msg.note, round((now - start) / q * 16)))
        if notes:
            top = {}
            for s, k, l in notes:
                if s not in top or k > top[s][0]:
                    top[s] = (k, l)
            return [(s, k, l) for s, (k, l) in sorted(top.items())]
    return []


def words_of(path):
    """(start, text) of every syllable of the file's words, times in
    quarters to the nearest 64th: abc2midi's karaoke text, our lyric events,
    without the signs that join or part them (hyphens, spaces, line marks)."""
    m = mido.MidiFile(path)
    out = []
    for track in m.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type not in ("text", "lyrics") or msg.text.startswith("@") or msg.text.endswith("track"):
                continue
            t = "".join(c for c in msg.text if c not in "/\\- ")
            if t:
                out.append((round(now / m.ticks_per_beat * 16), t))
    return out


HEAD = "X:1\nT:Case\nM:4/4\nL:1/8\n"

# (what, the fields and the notes after the header's M: and L:, what the
# import says)
CASES = [
    ("a mode and an accidental of its own", "K:Dphr ^F\nD E F G A B c d | f e d c B A G F |\n",
     "Written as accidentals: 1 key signature.\nWritten as major: 1 modal key.\n"),
    ("an explicit key, an octave apart", "K:D exp _B _e ^f\nB e f c B e f c | b e' F, c' B E F C |\n",
     "Written as accidentals: 1 key signature.\n"),
    ("accidentals that make a key of the melody", "K:C ^f\nF G f g F2 G2 | =F4 F4 |\n", ""),
    ("chords as long as their first note", "K:C\n[C2G] A [E2c] B3 | [G,4C] [CE]2 z2 |\n",
     "Left out: 4 chord notes.\n"),
    ("a voice overlay in two bars", "K:C\nc2 d2 e4 & E2 F2 G4 | g8 & G8 |\n",
     "Left out: 4 values of voice overlays.\n"),
    ("keys that state a clef alone", "K:G\nF2 [K:bass] F2 [K:alto] F2 G2 |\nK:tenor\nF4 f4 |\n", ""),
    ("free text and decorations inside chords",
     "K:C\nC2 E2 G2 c2 |\n%%begintext\nA tune to dance to.\nPlay each bar twice.\n%%endtext\n"
     "[!head-x!B]2 [!accent!Ec]2 d4 |\n", "Left out: 1 chord note, 2 lines of text.\n"),
    ("inline fields between tied notes", "K:C\nc4 e4- | [M:4/4] e4 e4- | [K:C] e8 |\n", ""),
    ("triplets of eighths, quarters and sixteenths, with rests and dots",
     "K:D\n(3ABc (3d2c2B2 (3A/B/c/ z | (3A3/B/c (3zde f4 |\n", ""),
    ("a quintuplet and a duplet in compound time, chord symbols and words",
     "M:6/8\nK:Em\n\"Em\"(5EFGAB \"B7\"(2Bc |\"Em\" e6 |\nw: la la la la la lo-ve |\n", ""),
    ("a reel with repeats and two endings",
     "K:D\n|:\"D\"A2FA dAFA|\"G\"B2GB dBGB|1\"A\"cBce a2ge:|2\"A\"cBce \"D\"d4||\n", ""),
    ("a jig with an upbeat, repeats both ways and an ending of two passes",
     "M:6/8\nK:G\nD|:GAG GAB|[1,2ABA ABd:|[3 g3 g2e|]\n|:dBG dBG::ecA ecA:|\n", ""),
]

# (what, the fields and notes after the header's M: and L:, words and all)
# whose words go under the notes as abc2midi sets them
WORDS = [
    ("hyphens, a skipped note, a held syllable over a tie, a bar, a rest",
     "M:3/4\nL:1/4\nK:C\nC D E|F2 z|G3-|G A B|\nw: Hal-le-lu * jah_ | A~men\n"),
    ("a hyphen standing alone and words on two lines of music",
     "K:G\nG2 A2 B2 c2|d4 z4|\nw: far - a-way and\nB2 A2 G4|\nw: back a-gain\n"),
]

# (time, notes written apart, beams abcm2ps draws once they are joined: a
# group of sixteenths has two)
BEAMS = [
    ("4/4", "C D E F G A B c", 4),
    ("6/8", "C D E F G A", 2),
    ("2/4", "C/ D/ E/ F/ G A", 3),
]


def beams(svg_text):
    # A beam is a filled band: a move, a slanted line, a short rise and back.
    return len(re.findall(r'class="fill"\s+d="M[\d.]+ [\d.]+l[-\d.]+ [-\d.]+v[-\d.]+l', svg_text))


with tempfile.TemporaryDirectory() as d:
    for n, (what, body, said) in enumerate(CASES):
        src = os.path.join(d, "case%d.abc" % n)
        with open(src, "w") as f:
            f.write(HEAD + body)
        r = run(["abc2midi", src, "-o", os.path.join(d, "ref.mid")])
        check(r.returncode == 0 and "rror" not in r.stdout + r.stderr, what + ": abc2midi: " + r.stdout)
        r = run([mzk, "import", src, os.path.join(d, "t.mzk")])
        check(r.returncode == 0, what + ": import")
        check(r.stderr == said, what + ": the import says %r, not %r" % (r.stderr, said))
        r = run([mzk, "export", os.path.join(d, "t.mzk"), os.path.join(d, "t.mid")])
        check(r.returncode == 0, what + ": export")
        theirs, mine = melody_of(os.path.join(d, "ref.mid")), melody_of(os.path.join(d, "t.mid"))
        check(theirs == mine, what + ": sounds as abc2midi plays it:\n%s\n%s" % (theirs, mine))

    for n, (what, body) in enumerate(WORDS):
        src = os.path.join(d, "words%d.abc" % n)
        with open(src, "w") as f:
            f.write(HEAD + body)
        r = run(["abc2midi", src, "-o", os.path.join(d, "ref.mid")])
        check(r.returncode == 0 and "rror" not in r.stdout + r.stderr, what + ": abc2midi: " + r.stdout)
        r = run([mzk, "import", src, os.path.join(d, "t.mzk")])
        check(r.returncode == 0, what + ": import")
        r = run([mzk, "export", os.path.join(d, "t.mzk"), os.path.join(d, "t.mid")])
        check(r.returncode == 0, what + ": export")
        theirs, mine = words_of(os.path.join(d, "ref.mid")), words_of(os.path.join(d, "t.mid"))
        check(theirs and theirs == mine, what + ": words as abc2midi sets them:\n%s\n%s" % (theirs, mine))

    for n, (time, notes, want) in enumerate(BEAMS):
        src = os.path.join(d, "apart%d.abc" % n)
        with open(src, "w") as f:
            f.write("X:1\nT:Beams\nM:%s\nL:1/8\nK:C\n%s |\n" % (time, notes))
        run([mzk, "import", src, os.path.join(d, "b.mzk")])
        out = os.path.join(d, "joined%d.abc" % n)
        r = run([mzk, "export", os.path.join(d, "b.mzk"), out])
        check(r.returncode == 0, time + ": export")
        r = run(["abcm2ps", "-g", out, "-O", os.path.join(d, "b%d.svg" % n)])
        check(r.returncode == 0 and "rror" not in r.stdout + r.stderr, time + ": abcm2ps: " + r.stderr)
        with open(os.path.join(d, "b%d001.svg" % n)) as f:
            got = beams(f.read())
        check(got == want, "%s %s: %d beams, not %d" % (time, notes, got, want))

if failures:
    sys.exit(1)
print("ok")
