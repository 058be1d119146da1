# SPDX-License-Identifier: GPL-3.0-or-later
"""The notation in MIDI exports, as mido reads the files: the division, the
tick, key and length of every note in the order the music is played
(repeats and endings taken), the pickup's time signature, lyric and text
events on their notes, and the key signature's mode.  And the other way:
files that mido and abc2midi write, with triplets and other tuplets in
their timing, lyrics, chord texts, a minor key and a pickup, as mzk import
reads them (shown by mzk dump).  And our MIDI export against abc2midi's
playing of our ABC export of the same tunes.

Usage: /usr/bin/python3 midi_notation_test.py MZK_BINARY TUNE_OF_TEXT"""

import os
import subprocess
import sys
import tempfile

import mido

mzk, tune_of_text = sys.argv[1:3]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def read(path):
    """(division, notes, metas): notes as (tick, key, length) from balanced
    note-on/off pairs (a note left sounding is a failure), metas as
    (tick, type, value) in file order."""
    m = mido.MidiFile(path)
    notes, metas = [], []
    for track in m.tracks:
        now, on = 0, {}
        for msg in track:
            now += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                check(msg.note not in on, "%s: note %d begins again while it sounds" % (path, msg.note))
                on[msg.note] = now
            elif msg.type in ("note_off", "note_on"):
                check(msg.note in on, "%s: note %d ends without having begun" % (path, msg.note))
                start = on.pop(msg.note, now)
                notes.append((start, msg.note, now - start))
            elif msg.type == "time_signature":
                metas.append((now, "time", "%d/%d" % (msg.numerator, msg.denominator)))
            elif msg.type == "key_signature":
                metas.append((now, "key", msg.key))
            elif msg.type == "lyrics":
                metas.append((now, "lyric", msg.text))
            elif msg.type == "text":
                metas.append((now, "text", msg.text))
        check(not on, "%s: notes never let go: %s" % (path, on))
    return m.ticks_per_beat, sorted(notes), metas


def of(metas, kind):
    return [(t, v) for t, k, v in metas if k == kind]


Q = 4096          # a quarter without tuplets
TQ = 20160        # a quarter in a melody with a tuplet

# (melody, division, notes as (tick, key, length), metas expected by kind)
cases = [
    # A jig in G: an eighth's pickup, a repeat with first and second endings.
    ("6/8 k1 D4e |p[ G4q. A4q. | E1/1 B4q. A4q D4e |] E2/1 B4q. G4q. |", Q,
     [(0, 62, Q // 2), (Q // 2, 67, 3 * Q // 2), (2 * Q, 69, 3 * Q // 2),
      (7 * Q // 2, 71, 3 * Q // 2), (5 * Q, 69, Q), (6 * Q, 62, Q // 2),
      (13 * Q // 2, 67, 3 * Q // 2), (8 * Q, 69, 3 * Q // 2), (19 * Q // 2, 71, 3 * Q // 2), (11 * Q, 67, 3 * Q // 2)],
     {"time": [(0, "1/8"), (Q // 2, "6/8")], "key": [(0, "G")], "lyric": [], "text": []}),
    # A repeat from the head, whose last bar is short by the pickup: the
    # time signature played again is not restated, so the bars run on.
    ("6/8 D4e |p G4q. A4q. | B4q. A4q |]", Q,
     [(0, 62, Q // 2), (Q // 2, 67, 3 * Q // 2), (2 * Q, 69, 3 * Q // 2), (7 * Q // 2, 71, 3 * Q // 2), (5 * Q, 69, Q),
      (6 * Q, 62, Q // 2), (13 * Q // 2, 67, 3 * Q // 2), (8 * Q, 69, 3 * Q // 2), (19 * Q // 2, 71, 3 * Q // 2),
      (11 * Q, 69, Q)],
     {"time": [(0, "1/8"), (Q // 2, "6/8")]}),
    # A key change inside a repeat is stated again where the repeat goes
    # back to the key before it.
    ("|[ k2 D5q | k0 C5q |] E5q", Q,
     [(0, 74, Q), (Q, 72, Q), (2 * Q, 74, Q), (3 * Q, 72, Q), (4 * Q, 76, Q)],
     {"key": [(0, "D"), (Q, "C"), (2 * Q, "D"), (3 * Q, "C")]}),
    # A repeat from the head, without a start sign: the pickup of 4/4 in
    # a melody without a time signature; the last bar short by it.
    ("C5q |p D5w | E5h. |]", Q,
     [(0, 72, Q), (Q, 74, 4 * Q), (5 * Q, 76, 3 * Q), (8 * Q, 72, Q), (9 * Q, 74, 4 * Q), (13 * Q, 76, 3 * Q)],
     {"time": [(0, "1/4"), (Q, "4/4")]}),
    # Triplets of eighths, quarters and sixteenths, with a dot and a rest
    # inside: every member on its exact tick.
    ("T3:2e C5e D5e E5e C5q T3:2q D5q E5q F5q | T3:2s G5s A5s B5s T3:2e C5e. D5s Re C5h", TQ,
     [(0, 72, TQ // 3), (TQ // 3, 74, TQ // 3), (2 * TQ // 3, 76, TQ // 3), (TQ, 72, TQ),
      (2 * TQ, 74, 2 * TQ // 3), (8 * TQ // 3, 76, 2 * TQ // 3), (10 * TQ // 3, 77, 2 * TQ // 3),
      (4 * TQ, 79, TQ // 6), (25 * TQ // 6, 81, TQ // 6), (26 * TQ // 6, 83, TQ // 6),
      (9 * TQ // 2, 72, TQ // 2), (5 * TQ, 74, TQ // 6), (11 * TQ // 2, 72, 2 * TQ)],
     {"time": []}),
    # Lyrics on their notes, a hyphen kept as a trailing "-"; chord symbols
    # as text events; G minor.
    ('k-2m "Gm" L-:Hal G4q L:le "D7" #F4 F4q L_:lu G4h "C/E" Rq', Q,
     [(0, 67, Q), (Q, 66, Q), (2 * Q, 67, 2 * Q)],
     {"key": [(0, "Gm")], "lyric": [(0, "Hal-"), (Q, "le"), (2 * Q, "lu")],
      "text": [(0, "Gm"), (Q, "D7"), (4 * Q, "C/E")]}),
    # Lyrics are sung again on the repeat.
    ("|[ L:la C5q |] L:lo D5q", Q,
     [(0, 72, Q), (Q, 72, Q), (2 * Q, 74, Q)],
     {"lyric": [(0, "la"), (Q, "la"), (2 * Q, "lo")]}),
    # A tie into the second ending holds there, not where the repeat goes
    # back: each note ends before the next begins.
    ("|[ C5h | E1/1 D5h ~ |] E2/1 D5h |", Q,
     [(0, 72, 2 * Q), (2 * Q, 74, 2 * Q), (4 * Q, 72, 2 * Q), (6 * Q, 74, 2 * Q)], {}),
    # ... and a tie to a value the second time passes over lets its note go,
    # whether the next is another pitch or tied from one.
    ("|[ C5h ~ | E1/1 C5h |] E2/1 D5h |", Q,
     [(0, 72, 4 * Q), (4 * Q, 72, 2 * Q), (6 * Q, 74, 2 * Q)], {}),
    ("|[ E5h ~ | E1/1 E5h C5h ~ |] E2/1 C5h |", Q,
     [(0, 76, 4 * Q), (4 * Q, 72, 2 * Q), (6 * Q, 76, 2 * Q), (8 * Q, 72, 2 * Q)], {}),
    # A pickup no time signature holds (one member of a triplet) ends a bar
    # that starts with silence, so that the first downbeat is a bar's.
    ("2/4 T3:2e G4e |p C5q D5q |", TQ,
     [(5 * TQ // 3, 67, TQ // 3), (2 * TQ, 72, TQ), (3 * TQ, 74, TQ)],
     {"time": [(0, "2/4")]}),
    # A melody of plain values keeps today's division and no other events.
    ("k-3 3/4 C5q. D5e E5q | F5h.", Q,
     [(0, 72, 3 * Q // 2), (3 * Q // 2, 74, Q // 2), (2 * Q, 75, Q), (3 * Q, 77, 3 * Q)],
     {"time": [(0, "3/4")], "key": [(0, "Eb")], "lyric": [], "text": []}),
]

with tempfile.TemporaryDirectory() as d:
    for i, (melody, division, want_notes, want_metas) in enumerate(cases):
        tune, mid = os.path.join(d, "T%d.MZK" % i), os.path.join(d, "t%d.mid" % i)
        subprocess.run([tune_of_text, tune, melody], check=True)
        r = subprocess.run([mzk, "export", tune, mid], capture_output=True, text=True)
        check(r.returncode == 0, "%r: mzk export gives %d %s" % (melody, r.returncode, r.stderr))
        # only what MIDI cannot hold is said: the pickup written otherwise,
        # the extender after a syllable
        told = [l for l in r.stderr.splitlines()
                if l not in ("pickup written as the end of a bar that starts with silence", "1 lyric extender left out")]
        check(not told, "%r: the export says it left something out: %s" % (melody, told))
        check(("L_:" in melody) == ("1 lyric extender left out" in r.stderr),
              "%r: the extender is told as %r" % (melody, r.stderr))
        tpq, notes, metas = read(mid)
        check(tpq == division, "%r: %d ticks a quarter, not %d" % (melody, tpq, division))
        check(notes == want_notes, "%r: notes\n  %s\nnot\n  %s" % (melody, notes, want_notes))
        for kind, want in want_metas.items():
            got = of(metas, kind)
            check(got == want, "%r: %s events %s, not %s" % (melody, kind, got, want))

    # The lyric and the text of a value come before its note, so that a
    # reader that takes events in order has them when the note begins.
    lyrics_case = [i for i, c in enumerate(cases) if c[0].startswith("k-2m")][0]
    m = mido.MidiFile(os.path.join(d, "t%d.mid" % lyrics_case))
    order = [msg.type for msg in m.tracks[1] if msg.type in ("text", "lyrics", "note_on")][:3]
    check(order == ["text", "lyrics", "note_on"], "the first note's events come as %s" % order)



def dump(path):
    r = subprocess.run([mzk, "dump", path], capture_output=True, text=True)
    check(r.returncode == 0, "mzk dump %s: %s" % (path, r.stderr))
    return r.stdout.splitlines()


def smf(path, events, tpq=480, head=()):
    """A type 1 file: a tempo track of head's meta messages at tick 0 and
    after, and a melody track of events (tick, message), written by mido."""
    m = mido.MidiFile(ticks_per_beat=tpq)
    for evs in (list(head), list(events)):
        t = mido.MidiTrack()
        now = 0
        for tick, msg in sorted(evs, key=lambda e: e[0]):
            t.append(msg.copy(time=tick - now))
            now = tick
        m.tracks.append(t)
    m.save(path)


def notes(*spec, gap=0):
    """Note events from (key or None for a rest, ticks) in a row; each note
    let go gap ticks early."""
    out, now = [], 0
    for key, length in spec:
        if key is not None:
            out.append((now, mido.Message("note_on", note=key, velocity=80)))
            out.append((now + length - gap, mido.Message("note_off", note=key, velocity=0)))
        now += length
    return out


def meta(tick, kind, **kw):
    return (tick, mido.MetaMessage(kind, **kw))


def body(lines):
    """The dump's items after the key and time at the head."""
    return [l for l in lines if not l.startswith(("key ", "time "))] if lines[:1] else lines


with tempfile.TemporaryDirectory() as d:
    # Each file as mido writes it, and the items mzk import makes of it
    # (from the first value on), and what it says it rounded.
    E, Q, S = 160, 320, 80   # triplet members at 480 ticks a quarter: eighth, quarter, sixteenth
    cases = [
        ("triplets of eighths, quarters and sixteenths, a rest inside",
         notes((60, E), (62, E), (64, E), (65, 480), (67, Q), (None, Q), (71, Q), (72, S), (74, S), (76, S),
               (77, 240), (79, 960)),
         [], ["tuplet 3:2 eighth", "note eighth 0 C4", "note eighth 0 D4", "note eighth 0 E4", "note quarter 0 F4",
              "tuplet 3:2 quarter", "note quarter 0 G4", "rest quarter 0", "note quarter 0 B4", "bar 0",
              "tuplet 3:2 sixteenth", "note sixteenth 0 C5", "note sixteenth 0 D5", "note sixteenth 0 E5",
              "note eighth 0 F5", "note half 0 G5"], ""),
        ("a triplet of a quarter and an eighth, played a little short",
         notes((60, 2 * E), (62, E), (64, 480), gap=10) + notes((None, 960), (65, 960)),   # F4 after 960 ticks
         [], ["tuplet 3:2 eighth", "note quarter 0 C4", "note eighth 0 D4", "note quarter 0 E4", "note half 0 F4",
              "bar 0"], ""),
        ("five sixteenths in the time of four",
         notes((60, 96), (62, 96), (64, 96), (65, 96), (67, 96), (69, 480), (71, 960)),
         [], ["tuplet 5:4 sixteenth"] + ["note sixteenth 0 %s" % n for n in ("C4", "D4", "E4", "F4", "G4")] +
             ["note quarter 0 A4", "note half 0 B4", "bar 0"], ""),
        ("lengths of no tuplet are rounded, as before",
         notes((60, 100), (62, 1820)),
         [], None, "Rounded: 2 lengths."),
        ("lyrics on their notes, a hyphen and a line end; chord texts; D minor",
         notes((62, 480), (65, 480), (69, 960)) +
         [meta(0, "lyrics", text="Hal-"), meta(480, "lyrics", text="lo\r"), meta(960, "lyrics", text=" there "),
          meta(0, "text", text="Dm"), meta(480, "text", text="Verse"), meta(960, "text", text="A7")],
         [meta(0, "key_signature", key="Dm")],
         ["chord Dm", "lyric Hal hyphen", "note quarter 0 D4", "lyric lo", "note quarter 0 F4", "chord A7",
          "lyric there", "note half 0 A4", "bar 0"], ""),
        ("a pickup: a short first bar in a time of its own",
         notes((62, 240), (67, 720), (69, 720), (71, 720), (67, 480)),
         [meta(0, "time_signature", numerator=1, denominator=8), meta(240, "time_signature", numerator=6, denominator=8)],
         ["note eighth 0 D4", "bar 0 pickup", "note quarter 1 G4", "note quarter 1 A4", "bar 0", "note quarter 1 B4",
          "note quarter 0 G4"], ""),
    ]
    for i, (what, events, head, want, told) in enumerate(cases):
        mid, tune = os.path.join(d, "in%d.mid" % i), os.path.join(d, "IN%d.MZK" % i)
        smf(mid, events, head=head)
        r = subprocess.run([mzk, "import", mid, tune], capture_output=True, text=True)
        check(r.returncode == 0, "%s: mzk import gives %d %s" % (what, r.returncode, r.stderr))
        check(r.stderr.strip() == told, "%s: the import says %r, not %r" % (what, r.stderr.strip(), told))
        if want is None:
            continue
        got = body(dump(tune))
        check(got == want, "%s: read as\n  %s\nnot\n  %s" % (what, got, want))
    check(dump(os.path.join(d, "IN4.MZK"))[0] == "key -1 minor", "D minor read as %s" % dump(os.path.join(d, "IN4.MZK"))[:1])
    check(dump(os.path.join(d, "IN5.MZK"))[1] == "time 6/8", "the pickup's melody is in %s" % dump(os.path.join(d, "IN5.MZK"))[:2])

    # abc2midi's triplets (each note a tick late and a tick short): read as
    # the triplets they are.
    abc = os.path.join(d, "t.abc")
    with open(abc, "w") as f:
        f.write("X:1\nT:t\nM:4/4\nL:1/8\nK:G\n(3GAB c2 (3def g2 | (3:2:3G2A2B2 d4 |]\n")
    r = subprocess.run(["abc2midi", abc, "-o", os.path.join(d, "abc.mid")], capture_output=True, text=True)
    check(r.returncode == 0, "abc2midi: " + r.stdout + r.stderr)
    tune = os.path.join(d, "ABC.MZK")
    r = subprocess.run([mzk, "import", os.path.join(d, "abc.mid"), tune], capture_output=True, text=True)
    check(r.returncode == 0 and r.stderr == "", "import of abc2midi's file: %s" % r.stderr)
    got = [l for l in dump(tune) if l.startswith(("tuplet", "note"))]
    want = (["tuplet 3:2 eighth", "note eighth 0 G4", "note eighth 0 A4", "note eighth 0 B4", "note quarter 0 C5",
             "tuplet 3:2 eighth", "note eighth 0 D5", "note eighth 0 E5", "note eighth 0 F5", "note quarter 0 G5",
             "tuplet 3:2 quarter", "note quarter 0 G4", "note quarter 0 A4", "note quarter 0 B4", "note half 0 D5"])
    check(got == want, "abc2midi's triplets read as\n  %s" % got)

    # Our own export comes back with its notation (the repeat played out).
    tune, mid, back = os.path.join(d, "OWN.MZK"), os.path.join(d, "own.mid"), os.path.join(d, "BACK.MZK")
    own = '6/8 k-1m "Dm" L-:Hal D4e |p L:lo F4q. T3:2e A4e G4e F4e E4e | "A7" E4h. |'
    subprocess.run([tune_of_text, tune, own], check=True)
    subprocess.run([mzk, "export", tune, mid], check=True, capture_output=True)
    r = subprocess.run([mzk, "import", mid, back], capture_output=True, text=True)
    check(r.returncode == 0 and r.stderr == "", "import of our export: %s" % r.stderr)
    got, want = dump(back), dump(tune)
    check(sorted(got[:2]) == sorted(want[:2]) and body(got) == body(want),
          "our export comes back as\n  %s\nnot\n  %s" % (got, want))


# The same tunes as abc2midi plays our ABC export of them: repeats, endings,
# pickups and tuplets in the same order and time as in our MIDI export.
with tempfile.TemporaryDirectory() as d:
    def timed(path):
        """(start, key, length) in quarters, to the nearest 96th (abc2midi
        starts its notes a tick late and lets them go early)."""
        m = mido.MidiFile(path)
        out = []
        for track in m.tracks:
            now, on = 0, {}
            for msg in track:
                now += msg.time
                if msg.type == "note_on" and msg.velocity > 0 and msg.channel == 0:
                    on[msg.note] = now
                elif msg.type in ("note_off", "note_on") and msg.note in on:
                    start = on.pop(msg.note)
                    q = m.ticks_per_beat
                    out.append((round(start * 96 / q), msg.note, round((now - start) * 96 / q)))
        return sorted(out)

    for i, melody in enumerate([
            "6/8 k1 D4e |p[ G4q. A4q. | E1/1 B4q. A4q D4e |] E2/1 B4q. G4q. |",
            "3/4 |[ C5q T3:2e D5e E5e F5e G5q | E12/1 A5h. |] E3/1 B5h. |",
            "2/4 C5e |p[ T3:2s D5s E5s F5s G5e A5q | B5q. C5e |] C6h |"]):
        tune, ours, abc = (os.path.join(d, "x%d.%s" % (i, x)) for x in ("MZK", "mid", "abc"))
        subprocess.run([tune_of_text, tune, melody], check=True)
        for out in (ours, abc):
            subprocess.run([mzk, "export", tune, out], check=True, capture_output=True)
        theirs = os.path.join(d, "x%d.abc.mid" % i)
        r = subprocess.run(["abc2midi", abc, "-o", theirs], capture_output=True, text=True)
        check(r.returncode == 0, "abc2midi of %r: %s" % (melody, r.stdout + r.stderr))
        a, b = timed(ours), timed(theirs)
        close = len(a) == len(b) and all(k == kk and abs(s - ss) <= 1 and abs(n - nn) <= 2
                                         for (s, k, n), (ss, kk, nn) in zip(a, b))
        check(close, "%r: our MIDI plays\n  %s\nabc2midi plays our ABC as\n  %s" % (melody, a, b))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("MIDI notation: all checks passed")
