# SPDX-License-Identifier: GPL-3.0-or-later
"""mzk wav --instrument, checked from outside: for two instruments, every
note of a fixture sounds its pitch (FFT) for its length and the rests are
quiet; a tied run is one attack and a repeated note two (an onset detector
on the envelope); the file is 48 kHz 16-bit mono and lasts the melody plus
the last note's release; and the samples match FluidSynth's own command
line rendering the MIDI file that mzk export writes for the same tune, with
the same sound font and settings (normalised cross-correlation after
aligning the starts).

Usage: /usr/bin/python3 instrument_test.py MZK_BINARY"""

import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_check as sc  # noqa: E402

mzk = sys.argv[1]
font = os.environ.get("MELODECK_SOUNDFONT", "/usr/share/sounds/sf2/default-GM.sf2")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


tune = sc.fixture_tune
# (start ms, length ms, Hz in equal temperament; 0 for a rest)
tones = [(0, 500, 440.0), (500, 750, 659.255), (1250, 250, 0), (1500, 750, 523.251), (2250, 1000, 391.995),
         (3250, 250, 391.995), (3500, 125, 987.767), (3625, 500, 0), (4125, 2000, 261.626)]
total_ms = 6125
ms = sc.RATE // 1000
# The settings FluidSynth's command line is given: those of the editor.
fluid_settings = ["-r", "48000", "-g", "2", "-o", "synth.reverb.active=1", "-o", "synth.chorus.active=1",
                  "-o", "synth.reverb.room-size=0.2", "-o", "synth.reverb.damp=0", "-o", "synth.reverb.width=0.5",
                  "-o", "synth.reverb.level=0.9", "-o", "synth.chorus.nr=3", "-o", "synth.chorus.level=2",
                  "-o", "synth.chorus.speed=0.3", "-o", "synth.chorus.depth=8"]


def envelope_db(x, hop_ms=5, win_ms=10):
    """RMS level in dB every hop_ms over win_ms."""
    hop, win = hop_ms * ms, win_ms * ms
    frames = [x[i:i + win] for i in range(0, len(x) - win, hop)]
    return np.array([20 * np.log10(np.sqrt(np.mean(f * f)) + 1e-9) for f in frames])


def band(x, hz):
    """x through a Gaussian band of 3 % around hz (which rings for a few
    ms only): the sound of one pitch."""
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / sc.RATE)
    spec *= np.exp(-0.5 * ((f - hz) / (hz * 0.03)) ** 2)
    return np.fft.irfft(spec, len(x))


def onsets(x, lo_ms, hi_ms):
    """Times (ms) between lo_ms and hi_ms where each rise of the level
    reaches half the amplitude it rises to: a rise is a run of 5 ms steps
    each 1 dB or more above the level 20 ms before, 3 dB or more in all, to
    within 25 dB of the loudest moment there."""
    db = envelope_db(x)
    lo, hi = max(4, lo_ms // 5), min(len(db), hi_ms // 5)
    top = db[lo:hi].max()
    found = []
    i = lo
    while i < hi:
        if db[i] - db[i - 4] < 1:
            i += 1
            continue
        j = i
        while j + 1 < hi and db[j + 1] - db[j - 3] >= 1:
            j += 1
        if db[j] - db[i - 4] >= 3 and db[j] > top - 25:
            half = next(k for k in range(i - 4, j + 1) if db[k] >= db[j] - 6)
            found.append(half * 5)
        i = j + 1
    return found


def harmonic_of(f, f0, tol=0.02):
    k = round(f / f0)
    return k >= 1 and abs(f - k * f0) <= tol * k * f0


def strongest(x, lo, hi):
    mag, bin_hz, _ = sc.spectrum(x)
    a, b = int(lo / bin_hz), int(hi / bin_hz)
    k = a + int(np.argmax(mag[a:b]))
    return k * bin_hz, mag[k]


def rms_db(x):
    return 20 * np.log10(np.sqrt(np.mean(x * x)) + 1e-9)


with tempfile.TemporaryDirectory() as d:
    tune_file = os.path.join(d, "T.MZK")
    with open(tune_file, "wb") as f:
        f.write(tune)

    for instrument in ("Flute", "Piano"):
        out = os.path.join(d, instrument + ".wav")
        r = subprocess.run([mzk, "wav", tune_file, out, "--tempo", "120", "--instrument", instrument],
                           capture_output=True, text=True)
        check(r.returncode == 0, "mzk wav --instrument %s: %s" % (instrument, r.stderr))
        if r.returncode:
            continue
        info = subprocess.run(["soxi", out], capture_output=True, text=True).stdout
        check("Sample Rate    : 48000" in info and "Channels       : 1" in info and "Precision      : 16-bit" in info,
              "%s is not 48 kHz 16-bit mono:\n%s" % (instrument, info))
        x = sc.read_wav(out)
        # The melody, then the release of its last note, to silence.
        check(total_ms * ms < len(x) < (total_ms + 10000) * ms,
              "%s: %d samples for a melody of %d" % (instrument, len(x), total_ms * ms))
        check(rms_db(x[-50 * ms:]) < -60, "%s: the file ends at %.1f dB, not silent" % (instrument,
                                                                                 rms_db(x[-50 * ms:])))
        check(rms_db(x[(total_ms + 300) * ms:]) < rms_db(x[(total_ms - 300) * ms:total_ms * ms]) - 10,
              "%s: no release after the last note" % instrument)
        # Every note its pitch, for its length; every rest quiet at its end.
        before = None
        for start, length, hz in tones:
            if hz == 0:
                tail = x[(start + length - 100) * ms:(start + length) * ms]
                check(rms_db(tail) < before - 20, "%s: the rest at %d ms is at %.1f dB, the note before at %.1f" %
                      (instrument, start, rms_db(tail), before))
                continue
            a = start + min(80, length // 3)
            b = start + length - min(40, length // 6)
            seg = x[a * ms:b * ms]
            f0, _ = strongest(seg, hz * 0.75, hz * 1.3)
            check(abs(f0 - hz) < hz * 0.01, "%s: the note at %d ms sounds %.1f Hz, not %.1f" % (instrument, start,
                                                                                           f0, hz))
            top, _ = strongest(seg, 80, 6000)
            check(harmonic_of(top, hz), "%s: the note at %d ms is strongest at %.1f Hz, no harmonic of %.1f" %
                  (instrument, start, top, hz))
            levels = envelope_db(x[(start + 30) * ms:(start + length - 10) * ms], 20, 20)
            peak = levels.max()
            check(levels.min() > peak - 35, "%s: the note at %d ms drops out (%.1f dB under its peak)" %
                  (instrument, start, peak - levels.min()))
            before = peak
        # The attacks of each pitch, on the envelope of that pitch alone,
        # while notes of it sound: one for the tied E5 at 500 ms (none at
        # 750), two for the repeated G4 at 2250 and 3250 ms.
        for hz in sorted(set(t[2] for t in tones if t[2])):
            starts = [t[0] for t in tones if t[2] == hz]
            lo, hi = starts[0] - 100, max(t[0] + t[1] for t in tones if t[2] == hz)
            found = onsets(band(x, hz), lo, hi)
            ok = len(found) == len(starts) and all(-30 <= t - e <= 70 for t, e in zip(found, starts))
            # (a flute takes up to 60 ms to reach half its level)
            check(ok, "%s: %.0f Hz starts at %s ms, not at %s" % (instrument, hz, found, starts))

    # The same notes as FluidSynth plays the exported MIDI file.
    mid = os.path.join(d, "T.mid")
    ours = os.path.join(d, "Flute.wav")
    theirs = os.path.join(d, "fluid.wav")
    subprocess.run([mzk, "export", tune_file, mid, "--tempo", "120", "--instrument", "Flute"], check=True)
    r = subprocess.run(["fluidsynth", "-n", "-i", "-q", "-F", theirs, "-T", "wav", "-O", "s16"] + fluid_settings +
                       [font, mid], capture_output=True, text=True)
    check(r.returncode == 0 and os.path.exists(theirs), "fluidsynth -F: " + r.stderr)
    if os.path.exists(theirs) and os.path.exists(ours):
        with wave.open(theirs, "rb") as w:
            ch = w.getnchannels()
            y = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        y = y.reshape(-1, ch).mean(axis=1)
        x = sc.read_wav(ours)

        def start(v):
            return int(np.argmax(np.abs(v) > 1e-3))

        # The starts found by a level, then to the sample by the best of
        # the shifts of a few samples around them.
        def ncc_at(shift):
            a, b = x[start(x):], y[max(0, start(y) + shift):]
            n = min(len(a), len(b), total_ms * ms)
            a, b = a[:n], b[:n]
            return float(np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b)))

        ncc = max(ncc_at(k) for k in range(-8, 9))
        print("normalised cross-correlation with fluidsynth -F: %.6f" % ncc)
        check(ncc > 0.99, "the Flute file matches fluidsynth -F only to %.4f" % ncc)

    # The speaker by name is the speaker; an unknown name, or no sound font,
    # is said and writes nothing.
    plain, named = os.path.join(d, "plain.wav"), os.path.join(d, "named.wav")
    subprocess.run([mzk, "wav", tune_file, plain], check=True)
    subprocess.run([mzk, "wav", tune_file, named, "--instrument", "speaker"], check=True)
    with open(plain, "rb") as a, open(named, "rb") as b:
        check(a.read() == b.read(), "--instrument Speaker is not the speaker")
    none = os.path.join(d, "none.wav")
    r = subprocess.run([mzk, "wav", tune_file, none, "--instrument", "Fiddle"], capture_output=True, text=True)
    check(r.returncode == 2 and "no instrument is called 'Fiddle'" in r.stderr and not os.path.exists(none),
          "an unknown instrument: %d %s" % (r.returncode, r.stderr))
    r = subprocess.run([mzk, "wav", tune_file, none, "--instrument", "Flute"], capture_output=True, text=True,
                       env=dict(os.environ, MELODECK_SOUNDFONT=os.path.join(d, "missing.sf2")))
    check(r.returncode == 1 and r.stderr == "No instrument sounds are installed.\n" and not os.path.exists(none),
          "no sound font: %d %s" % (r.returncode, r.stderr))

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
