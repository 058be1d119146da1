# SPDX-License-Identifier: GPL-3.0-or-later
"""mzk wav, checked from outside: the length of the files to the sample
(soxi, sox), the FLAC file sound (flac -t) and the same as the WAV file, and
an FFT of every tone: its pitch, no component that is not a harmonic of it
within 60 dB, rests silent, joins without a dip or a click.

Usage: /usr/bin/python3 sound_test.py MZK_BINARY"""

import os
import resource
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_check as sc  # noqa: E402

mzk = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


tune = sc.fixture_tune
note, C = sc.note, sc.C
# (start ms, length ms, Hz as the speaker plays it; 0 for silence)
tones = [(0, 500, 440), (500, 750, 659), (1250, 250, 0), (1500, 750, 523), (2250, 1000, 392),
         (3250, 250, 392), (3500, 125, 988), (3625, 500, 0), (4125, 2000, 262)]
total_ms = 6125
ms = sc.RATE // 1000

with tempfile.TemporaryDirectory() as d:
    tune_file = os.path.join(d, "T.MZK")
    with open(tune_file, "wb") as f:
        f.write(tune)
    wav, flac = os.path.join(d, "t.wav"), os.path.join(d, "t.FLAC")
    for out in (wav, flac):
        r = subprocess.run([mzk, "wav", tune_file, out, "--tempo", "120"], capture_output=True, text=True)
        check(r.returncode == 0, "mzk wav %s: %s" % (out, r.stderr))
        samples = subprocess.run(["soxi", "-s", out], capture_output=True, text=True).stdout.strip()
        check(samples == str(total_ms * ms), "%s has %s samples, not %d" % (out, samples, total_ms * ms))
        seconds = subprocess.run(["sox", "--i", "-D", out], capture_output=True, text=True).stdout.strip()
        check(abs(float(seconds or 0) - total_ms / 1000) < 1e-9, "%s lasts %s s" % (out, seconds))
        info = subprocess.run(["soxi", out], capture_output=True, text=True).stdout
        check("Sample Rate    : 48000" in info and "Channels       : 1" in info and "Precision      : 16-bit" in info,
              "%s is not 48 kHz 16-bit mono:\n%s" % (out, info))
    r = subprocess.run(["flac", "-t", "-s", flac], capture_output=True, text=True)
    check(r.returncode == 0, "flac -t: " + r.stderr)
    decoded = os.path.join(d, "back.wav")
    subprocess.run(["sox", flac, decoded], check=True)
    x = sc.read_wav(wav)
    check((sc.read_wav(decoded) == x).all(), "the FLAC file does not hold the WAV file's samples")

    # The tempo is the melody's: at 60 everything lasts twice as long.
    slow = os.path.join(d, "slow.wav")
    subprocess.run([mzk, "wav", tune_file, slow, "--tempo", "60"], check=True)
    n = subprocess.run(["soxi", "-s", slow], capture_output=True, text=True).stdout.strip()
    check(n == str(2 * total_ms * ms), "at tempo 60: %s samples" % n)

    amplitude = float(abs(x).max()) / 1.18   # the plateaus, below the overshoot at the edges
    for i, (start, length, hz) in enumerate(tones):
        a, b = start * ms, (start + length) * ms
        if hz == 0:
            check((x[a:b] == 0).all(), "the rest at %d ms is not silent" % start)
            continue
        repeated = i + 1 < len(tones) and tones[i + 1][2] == hz   # the same pitch again, no tie
        seg = x[a + 5 * ms:b - (10 if repeated else 5) * ms]
        f0, alias = sc.tone_figures(seg, hz)
        check(abs(f0 - hz) < hz * 0.002, "the tone at %d ms is %.1f Hz, not %d" % (start, f0, hz))
        check(alias <= -60, "the tone at %d ms has a component %.1f dB below it that is no harmonic" % (start, alias))
        # a tone before a silence has faded out by its end
        if i + 1 == len(tones) or tones[i + 1][2] == 0:
            check(abs(x[b - 1]) < amplitude * 0.01, "the tone at %d ms does not fade out by its end" % start)
        # a tone before the same pitch again has faded out 5 ms before it
        if repeated:
            check(abs(x[b - 5 * ms]) < amplitude * 0.01, "the tone at %d ms goes on into the same pitch" % start)
        # the join with the tone before it: the same pitch is parted from it
        # by a silence and no click, another goes straight on into it
        if i > 0 and tones[i - 1][2] == hz:
            quiet, click = sc.parting_figures(x, a, amplitude)
            print("repeated %d Hz at %d ms: %.2f ms of silence before it, %.1f dB above %d Hz"
                  % (hz, start, quiet, click, sc.CLICK_BAND))
            check(quiet >= 3, "the repeated tone at %d ms has only %.2f ms of silence before it" % (start, quiet))
            check(click < -44, "the parting at %d ms clicks (%.1f dB above %d Hz)" % (start, click, sc.CLICK_BAND))
        elif i > 0 and tones[i - 1][2] != 0:
            dip, click = sc.join_figures(x, a, amplitude)
            check(dip > -3, "the join at %d ms dips by %.1f dB" % (start, dip))
            check(click < -44, "the join at %d ms clicks (%.1f dB above %d Hz)" % (start, click, sc.CLICK_BAND))

    # Every note is heard as one: an attack at each tone that follows a
    # silence or the same pitch, none inside the tied E5 or where one pitch
    # goes straight on into another.
    heard = [o / ms for o in sc.onsets(x, amplitude)]
    attacks = [t[0] for i, t in enumerate(tones) if t[2] and (i == 0 or tones[i - 1][2] in (0, t[2]))]
    check(len(heard) == len(attacks) and all(abs(h - a) < 4 for h, a in zip(heard, attacks)),
          "attacks heard at %s ms, not at %s" % (["%.1f" % h for h in heard], attacks))

    # Damaged input and bad arguments.
    for args, status in (([tune_file, os.path.join(d, "t.mp3")], 2),
                         ([os.path.join(d, "none.mzk"), wav], 1),
                         ([tune_file, os.path.join(d, "no", "t.wav")], 1),
                         ([tune_file, wav, "--tempo", "0"], 2),
                         ([tune_file, wav, "--tempo", "12x"], 2)):
        r = subprocess.run([mzk, "wav"] + args, capture_output=True, text=True)
        check(r.returncode == status, "mzk wav %s gives %d" % (" ".join(args), r.returncode))

    # A sound file longer than the memory (an 11 KB tune at tempo 1 lasts
    # days) is written as a stream; here the file may not grow beyond 16 MB,
    # so the writing fails: the old file stays, and no temporary file.
    long_tune = os.path.join(d, "LONG.MZK")
    with open(long_tune, "wb") as f:
        f.write(note(0, 0, C, 4) * 2200 + bytes([0]))
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16 << 20, 16 << 20))
    for name in ("long.wav", "long.flac"):
        out = os.path.join(d, "full", name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "wb") as f:
            f.write(b"old")
        r = subprocess.run([mzk, "wav", long_tune, out, "--tempo", "1"], capture_output=True, text=True,
                           preexec_fn=small_files)
        check((r.returncode, r.stderr) == (1, "Unable to save file.\n"),
              "mzk wav of a tune lasting days gives %d %r" % (r.returncode, r.stderr))
        with open(out, "rb") as f:
            check(f.read() == b"old", "%s was touched by the failed save" % name)
        check(os.listdir(os.path.dirname(out)) == [name], "left in the folder: %s" % os.listdir(os.path.dirname(out)))
        os.remove(out)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("sound files: all checks passed")
