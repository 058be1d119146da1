# SPDX-License-Identifier: GPL-3.0-or-later
"""Sound files of the music as it is played, checked from outside: a jig
with a pickup, a repeat and two endings plays its bars in their order (the
pitch of every tone by FFT, the file's length by soxi), ties over the
jumps hold only into the same sound, and a triplet's three notes
take the time of two eighths (the attacks by an onset detector).

Usage: /usr/bin/python3 played_order_sound_test.py MZK_BINARY TUNE_OF_TEXT"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_check as sc  # noqa: E402

mzk, tune_of_text = sys.argv[1:3]
failures = []
ms = sc.RATE // 1000


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def render(d, name, melody, tempo):
    tune, wav = os.path.join(d, name + ".MZK"), os.path.join(d, name + ".wav")
    subprocess.run([tune_of_text, tune, melody], check=True)
    r = subprocess.run([mzk, "wav", tune, wav, "--tempo", str(tempo)], capture_output=True, text=True)
    check(r.returncode == 0, "mzk wav %r: %s" % (melody, r.stderr))
    samples = subprocess.run(["soxi", "-s", wav], capture_output=True, text=True).stdout.strip()
    return sc.read_wav(wav), int(samples or 0)


def tones_heard(x, tones):
    """The pitch measured in each (start ms, length ms) stretch."""
    return [round(sc.tone_figures(x[(s + 5) * ms:(s + n - 8) * ms], None)[0]) for s, n in tones]


D4, G4, A4, B4, C5, D5 = 294, 392, 440, 494, 523, 587

with tempfile.TemporaryDirectory() as d:
    # 6/8 at 240 eighths a minute: an eighth lasts 250 ms.
    cases = [
        ("6/8 D4e |p[ G4q. A4q. | E1/1 B4q. A4q D4e |] E2/1 B4q. G4q. |",
         [(D4, 250), (G4, 750), (A4, 750), (B4, 750), (A4, 500), (D4, 250),
          (G4, 750), (A4, 750), (B4, 750), (G4, 750)]),
        # three endings, the first two sharing one
        ("6/8 |[ G4q. | E12/1 A4q. |] E3/1 B4q. |",
         [(G4, 750), (A4, 750), (G4, 750), (A4, 750), (G4, 750), (B4, 750)]),
    ]
    for n, (melody, want) in enumerate(cases):
        x, samples = render(d, "jig%d" % n, melody, 240)
        total = sum(length for _, length in want)
        check(samples == total * ms, "%r: %d samples, not %d" % (melody, samples, total * ms))
        stretches, at = [], 0
        for _, length in want:
            stretches.append((at, length))
            at += length
        heard = tones_heard(x, stretches)
        check(all(abs(h - hz) < hz * 0.003 for h, (hz, _) in zip(heard, want)),
              "%r plays %s Hz, not %s" % (melody, heard, [hz for hz, _ in want]))

    # Ties over the jumps, at 120 quarters a minute (a half lasts 1 s).  The
    # end of the first ending is tied into the second, and so is the
    # repeat's first note: the second time it holds into the second ending.
    x, samples = render(d, "tied", "|[ D5h ~ | E1/1 D5h ~ |] E2/1 D5h | C5h", 120)
    check(samples == 5000 * ms, "the tied melody has %d samples" % samples)
    amplitude = float(abs(x).max()) / 1.18
    heard = [o / ms for o in sc.onsets(x, amplitude)]
    check(len(heard) == 2 and heard[0] < 4 and abs(heard[1] - 2000) < 4,
          "the tied melody has attacks at %s ms, not at 0 and 2000" % heard)
    # A note tied on to the first ending, which the second time passes over,
    # does not hold into the second ending's other pitch.
    x, samples = render(d, "untied", "|[ E5h ~ | E1/1 E5h C5h ~ |] E2/1 C5h |", 120)
    pitches = tones_heard(x, [(0, 2000), (2000, 1000), (3000, 1000), (4000, 1000)])
    check(all(abs(h - hz) < hz * 0.003 for h, hz in zip(pitches, [659, C5, 659, C5])),
          "the melody tied into its endings plays %s Hz" % pitches)

    # Three eighths in the time of two: attacks every 1/3 of a 500 ms
    # quarter, the quarter after them on the beat.
    x, samples = render(d, "triplet", "Rq T3:2e D5e D5e D5e D5q Rq", 120)
    check(samples == 2000 * ms, "the triplet's melody has %d samples, not %d" % (samples, 2000 * ms))
    amplitude = float(abs(x).max()) / 1.18
    heard = [o / ms for o in sc.onsets(x, amplitude)]
    want = [500, 500 + 500 / 3, 500 + 1000 / 3, 1000]
    check(len(heard) == len(want) and all(abs(h - a) < 4 for h, a in zip(heard, want)),
          "the triplet's attacks are heard at %s ms, not %s" % (["%.1f" % h for h in heard], want))
    for s, n in ((500, 166), (667, 166), (833, 167)):
        f0 = sc.tone_figures(x[(s + 3) * ms:(s + n - 10) * ms], D5)[0]
        check(abs(f0 - D5) < D5 * 0.003, "the triplet's note at %d ms is %.1f Hz" % (s, f0))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("played order in sound files: all checks passed")
