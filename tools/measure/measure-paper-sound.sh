#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the printed pages and the sound files, whole process:
#   mzk print of a 500-bar tune to PDF, PNG and the printer's bytes,
#   mzk wav of a three-minute tune to WAV and FLAC (best of 5 each),
#   mzk wav of three minutes and of three hours of whole notes to WAV and
#   FLAC: the time and the peak memory (maximum resident set, once each),
# then an FFT of the three-minute tune and of a scale of whole notes from
# C2 to B7: the strongest component that is no harmonic of its tone, and the
# joins between tones (lowest level near a join, energy above 21 kHz, where
# the tones have none).  Usage: tools/measure/measure-paper-sound.sh [BUILD_DIR]
# The files go to a temporary folder on the disk (TMPDIR): a sound file is
# written through the safe save, whose fsync is part of the figure.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
mzk=$(realpath "${1:-build}")/bin/mzk
[ -x "$mzk" ] || { echo "no $mzk: build mzk first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# BENCH.MZK: 500 bars of four quarter notes and a plain bar line.
/usr/bin/python3 "$here/tools/measure/tunes.py" bars BENCH.MZK
/usr/bin/python3 - <<'PY'
import random
# THREE.MZK: 135 bars of quarter notes at random pitches, 179.82 s at 180.
random.seed(3)
out = bytearray()
for b in range(135):
    for q in range(4):
        out += bytes([2, 2, 0, random.randint(1, 7), random.choice([4, 5])])
    out += bytes([6, 0])
open("THREE.MZK", "wb").write(out + bytes([0]))
# SCALE.MZK: whole notes C2 to B7.
out = bytearray()
for o in range(2, 8):
    for p in range(1, 8):
        out += bytes([2, 0, 0, p, o])
open("SCALE.MZK", "wb").write(out + bytes([0]))
PY

best() { # command...: the best wall time of 5 runs, in ms
    b=
    for i in 1 2 3 4 5; do
        t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
        t=$(( (t1 - t0) / 1000000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
echo "mzk print, 500 bars, to PDF:         $(best "$mzk" print BENCH.MZK out.pdf --title "Benchmark tune") ms ($(pdfinfo out.pdf | awk '/^Pages/ {print $2}') pages)"
echo "mzk print, 500 bars, to PNG:         $(best "$mzk" print BENCH.MZK out.png --title "Benchmark tune") ms ($(ls out*.png | wc -l) files)"
echo "mzk print, 500 bars, to bytes:       $(best "$mzk" print BENCH.MZK out.prn --title "Benchmark tune") ms ($(stat -c %s out.prn) bytes)"
echo "mzk wav, three minutes, to WAV:      $(best "$mzk" wav THREE.MZK out.wav) ms ($(soxi -s out.wav) samples)"
echo "mzk wav, three minutes, to FLAC:     $(best "$mzk" wav THREE.MZK out.flac) ms ($(stat -c %s out.flac) bytes)"
for len in 3min:135 3h:8100; do
    /usr/bin/python3 -c "import sys; n=int(sys.argv[1]); open('LEN.MZK','wb').write(b''.join(bytes([2,0,0,1+i%7,4+(i//7)%2]) for i in range(n))+bytes([0]))" "${len#*:}"
    for ext in wav flac; do
        /usr/bin/time -f "%e %M" -o used "$mzk" wav LEN.MZK "long.$ext"
        read -r secs kb < used
        echo "mzk wav, ${len%%:*} of whole notes, to $(echo $ext | tr a-z A-Z): ${secs} s, peak ${kb} KB ($(stat -c %s "long.$ext") bytes)"
        rm -f "long.$ext"
    done
done
"$mzk" wav SCALE.MZK scale.wav

/usr/bin/python3 - "$here/tests/playback" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import sound_check as sc

def figures(name, path, step_ms):
    x = sc.read_wav(path)
    ms = sc.RATE // 1000
    amplitude = 0.25
    n = len(x) // (step_ms * ms)
    worst, at_hz, dips, clicks, quiet = -999.0, 0.0, [], [], -999.0
    parted, silences = [], []
    prev = None
    for i in range(n):
        s = i * step_ms * ms
        seg = x[s + 5 * ms:s + (step_ms - 10) * ms]
        f0, alias = sc.tone_figures(seg, None)
        if alias > worst:
            worst, at_hz = alias, f0
        quiet = max(quiet, sc.quiet_level(seg, amplitude))
        if i > 0 and abs(f0 - prev) < f0 * 0.01:
            # the same pitch again: parted, heard as a new note
            q, c = sc.parting_figures(x, s, amplitude)
            silences.append(q)
            parted.append(c)
        elif i > 0:
            d, c = sc.join_figures(x, s, amplitude)
            dips.append(d)
            clicks.append(c)
        prev = f0
    print("%s: %d tones; strongest non-harmonic component %.1f dB below the fundamental (at %.0f Hz)"
          % (name, n, -worst, at_hz))
    print("%s: %d joins; lowest level near a join %.2f dB, %d below -3 dB; above 21 kHz: joins %.1f dB, steady tones %.1f dB"
          % (name, len(dips), min(dips), sum(d < -3 for d in dips), max(clicks), quiet))
    if parted:
        print("%s: %d repeated notes; silence before each %.2f to %.2f ms; above 21 kHz at most %.1f dB"
              % (name, len(parted), min(silences), max(silences), max(parted)))

figures("three-minute tune", "out.wav", 333)
figures("scale C2-B7", "scale.wav", 1333)
PY
