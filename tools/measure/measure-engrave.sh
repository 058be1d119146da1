#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the engraved score, whole process: mzk engrave of a 500-bar
# tune (eighths, sixteenths, accidentals, dots, ties, rests) to PDF, SVG and
# PNG (best of 5 each), the page count and the sizes; then the music
# typesetter's time for the same tune through its LilyPond export, once.
# Usage: tools/measure/measure-engrave.sh [BUILD_DIR]
set -e
mzk=$(realpath "${1:-build}")/bin/mzk
[ -x "$mzk" ] || { echo "no $mzk: build mzk first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

/usr/bin/python3 - <<'PY'
import random
random.seed(5)
bars = ["DEFG ABcd", "e2 f2 g4", "a>b c'/d'/e'/f'/ g3 a", "^c =c _B A G2 F2", "d4 z4",
        "e/f/g/a/ bc' d'2 e'2", "A4- A4", "G,A,B,C D2 E2", "f2 e2 d2 c2", "B,4 z2 D2"]
out = "X:1\nT:Long\nM:4/4\nL:1/8\nK:G\n"
for i in range(500):
    out += random.choice(bars) + (" |\n" if i % 4 == 3 else " | ")
open("long.abc", "w").write(out + "\n")
PY
"$mzk" import long.abc LONG.MZK

best() {   # best of 5 wall-clock times of a command, in ms
    b=
    for i in 1 2 3 4 5; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1
        e=$(date +%s%N)
        t=$(( (e - s) / 1000000 ))
        [ -z "$b" ] || [ "$t" -lt "$b" ] && b=$t
    done
    echo "$b"
}

echo "mzk engrave, 500 bars (best of 5):"
for f in pdf svg png; do
    rm -f long*.$f
    t=$(best "$mzk" engrave LONG.MZK long.$f --title Long)
    n=$(ls long*.$f | wc -l)
    size=$(cat long*.$f | wc -c)
    [ "$f" = pdf ] && n=$(pdfinfo long.pdf | awk '/^Pages:/ {print $2}')
    echo "  $f: $t ms, $n pages, $size bytes"
done
if command -v lilypond >/dev/null; then
    "$mzk" export LONG.MZK long.ly
    s=$(date +%s%N)
    lilypond -o ly long.ly >/dev/null 2>&1
    e=$(date +%s%N)
    echo "lilypond of the export: $(( (e - s) / 1000000 )) ms, $(pdfinfo ly.pdf | awk '/^Pages:/ {print $2}') pages"
fi
