# SPDX-License-Identifier: GPL-3.0-or-later
"""Measuring a rendered melody with an FFT: the pitch of every tone, the
strongest component that is no harmonic of it (aliasing), silence in the
rests, and the joins between tones (a dip in level, or a click: energy in
the band above the tones' top harmonic).

Used by the sound tests and by tools/measure/measure-paper-sound.sh; run with Debian's
/usr/bin/python3, which has numpy."""

import wave

import numpy as np

RATE = 48000
TOP = 20000.0          # the synthesis keeps every harmonic below this
CLICK_BAND = 21000.0   # a click shows as energy above this


# A tune file's records: a note is its value (0 whole .. 7 128th), dots,
# letter and octave.
def note(te, dots, pitch, octave):
    return bytes([2, te, dots, pitch, octave])


def rest(te, dots=0):
    return bytes([1, te, dots])


# At 120 beats a minute in 4/4 a whole note lasts 2000 ms.  Letters: C=1 .. B=7.
C, D, E, F, G, A, B = range(1, 8)
fixture_tune = (note(2, 0, A, 4)                 # A4 quarter, 500 ms
                + note(3, 0, E, 5) + bytes([8])  # E5 eighth tied to
                + note(2, 0, E, 5)               #    a quarter: one note of 750 ms
                + rest(3)                        # 250 ms of silence
                + note(2, 1, C, 5)               # C5 dotted quarter, 750 ms
                + bytes([6, 0])                  # bar line
                + note(1, 0, G, 4)               # G4 half, 1000 ms
                + note(3, 0, G, 4)               # G4 eighth again: a second attack
                + note(4, 0, B, 5)               # B5 sixteenth, 125 ms
                + rest(2)                        # 500 ms of silence
                + note(0, 0, C, 4)               # C4 whole, 2000 ms
                + bytes([0]))


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, path
        assert w.getframerate() == RATE, path
        data = w.readframes(w.getnframes())
    return np.frombuffer(data, dtype="<i2").astype(np.float64) / 32768.0


def blackman_harris(n):
    k = np.arange(n) / (n - 1)
    return (0.35875 - 0.48829 * np.cos(2 * np.pi * k) + 0.14128 * np.cos(4 * np.pi * k)
            - 0.01168 * np.cos(6 * np.pi * k))


def spectrum(x):
    """Amplitude spectrum (Blackman-Harris window, sidelobes below -92 dB)
    and the width of one bin in Hz."""
    n = len(x)
    pad = 1 << int(np.ceil(np.log2(n)) + 1)
    mag = np.abs(np.fft.rfft(x * blackman_harris(n), pad))
    return mag, RATE / pad, n


def tone_figures(x, hz_expected):
    """(fundamental in Hz, strongest non-harmonic component in dB below the
    fundamental) of a steady stretch of one tone.  Without an expected pitch
    the strongest component is taken for the fundamental (it is, in a
    square wave)."""
    mag, bin_hz, n = spectrum(x)
    if hz_expected is None:
        lo, hi = int(20 / bin_hz), len(mag) - 1
    else:
        lo, hi = int(hz_expected * 0.9 / bin_hz), int(hz_expected * 1.1 / bin_hz) + 1
    k = lo + int(np.argmax(mag[lo:hi]))
    # parabolic refinement of the peak
    a, b, c = np.log(mag[k - 1:k + 2] + 1e-30)
    k_exact = k + 0.5 * (a - c) / (a - 2 * b + c)
    f0 = k_exact * bin_hz
    peak = mag[k]
    # the window's main lobe is 4 bins of the unpadded length on either side
    lobe = 5 * RATE / n
    freqs = np.arange(len(mag)) * bin_hz
    harmonic = np.zeros(len(mag), dtype=bool)
    harmonic |= freqs < lobe        # the level's own slow changes
    for h in range(1, int(RATE / 2 / f0) + 2):
        harmonic |= np.abs(freqs - h * f0) < lobe
    rest = mag[~harmonic]
    worst = rest.max() if len(rest) else 0.0
    return f0, 20 * np.log10(max(worst, 1e-12) / peak)


def high_band(x):
    """x with everything below CLICK_BAND taken out."""
    X = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1 / RATE)
    X[f < CLICK_BAND] = 0
    return np.fft.irfft(X, len(x))


def join_figures(x, at, amplitude):
    """(dip, click) at the join on sample at: the lowest 1 ms level within
    5 ms of it against the tones' steady level, and the peak above
    CLICK_BAND within 2 ms of it against the wave's amplitude, both in dB."""
    ms = RATE // 1000
    steady = np.sqrt(np.mean(np.concatenate([x[at - 25 * ms:at - 15 * ms], x[at + 15 * ms:at + 25 * ms]]) ** 2))
    lows = [np.sqrt(np.mean(x[s:s + ms] ** 2)) for s in range(at - 5 * ms, at + 4 * ms, ms // 4)]
    dip = 20 * np.log10(max(min(lows), 1e-12) / steady)
    seg = x[at - 10 * ms:at + 10 * ms]
    hb = high_band(seg)[8 * ms:12 * ms]
    click = 20 * np.log10(max(np.abs(hb).max(), 1e-12) / amplitude)
    return dip, click


def quiet_level(x, amplitude):
    """The peak above CLICK_BAND in a steady stretch, in dB against the
    amplitude: what a join is compared with."""
    hb = high_band(x)
    m = len(x) // 4
    return 20 * np.log10(max(np.abs(hb[m:-m]).max(), 1e-12) / amplitude)


def levels(x, at, to):
    """The 1 ms RMS level every quarter of a millisecond from sample at to
    sample to: (start sample, level) pairs."""
    ms = RATE // 1000
    return [(s, np.sqrt(np.mean(x[s:s + ms] ** 2))) for s in range(at, to - ms + 1, ms // 4)]


def onsets(x, steady):
    """The attacks: where the level rises from silence (40 dB below steady)
    to within 6 dB of steady, as sample positions."""
    found, silent = [], True
    for s, v in levels(x, 0, len(x)):
        if silent and v > steady * 0.5:
            found.append(s)
            silent = False
        elif not silent and v < steady * 0.01:
            silent = True
    return found


def parting_figures(x, at, amplitude):
    """(silence, click) where a tone parts from the next one of the same
    pitch starting on sample at: the milliseconds within 12 ms before it in
    which the level is 40 dB below the amplitude, and the peak above
    CLICK_BAND from 14 ms before to 6 ms after it, in dB against the
    amplitude."""
    ms = RATE // 1000
    quiet = sum(1 for _, v in levels(x, at - 12 * ms, at + ms) if v < amplitude * 0.01) / 4.0
    seg = x[at - 24 * ms:at + 16 * ms]
    hb = high_band(seg)[10 * ms:30 * ms]
    click = 20 * np.log10(max(np.abs(hb).max(), 1e-12) / amplitude)
    return quiet, click
