# SPDX-License-Identifier: GPL-3.0-or-later
"""The notation in MIDI exports, as mido reads the files: the division, the
tick, key and length of every note in the order the music is played
(repeats and endings taken), the pickup's time signature, lyric and text
events on their notes, and the key signature's mode.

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
        told = [l for l in r.stderr.splitlines() if "pickup written as the end of a bar" not in l]
        check(not told, "%r: the export says it left something out: %s" % (melody, told))
        tpq, notes, metas = read(mid)
        check(tpq == division, "%r: %d ticks a quarter, not %d" % (melody, tpq, division))
        check(notes == want_notes, "%r: notes\n  %s\nnot\n  %s" % (melody, notes, want_notes))
        for kind, want in want_metas.items():
            got = of(metas, kind)
            check(got == want, "%r: %s events %s, not %s" % (melody, kind, got, want))

    # The lyric and the text of a value come before its note, so that a
    # reader that takes events in order has them when the note begins.
    m = mido.MidiFile(os.path.join(d, "t3.mid"))
    order = [msg.type for msg in m.tracks[1] if msg.type in ("text", "lyrics", "note_on")][:3]
    check(order == ["text", "lyrics", "note_on"], "the first note's events come as %s" % order)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("MIDI notation: all checks passed")
