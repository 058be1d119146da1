#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process time to print a 500-bar tune to a file with the headless
# editor: the same script is run with and without the Print... command, and
# the difference is the printing.  Usage: tools/measure/print_headless.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build}")/bin/melodeck-headless
[ -x "$bin" ] || { echo "no $bin: build melodeck-headless first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# BENCH.MZK: 500 bars of four quarter notes and a plain bar line.
python3 "$here/tunes.py" bars BENCH.MZK

open_tune='key Enter
key Enter
move 44 5
down
move 46 15
up
key Ctrl+Y
type BENCH
key Enter
wait 100
'
print_tune='move 44 5
down
move 46 55
up
type Benchmark tune
key Enter
'
# Printing polls the keyboard once a band; the wait keeps the quitting
# keys from arriving while it prints.
quit='wait 3000
move 44 5
down
move 46 65
up
key y
'
printf '%s%s' "$open_tune" "$quit" > open.txt
printf '%s%s%s' "$open_tune" "$print_tune" "$quit" > print.txt

now() { date +%s.%N; }
run() { # script, runs
    best=
    for i in 1 2 3 4 5; do
        t0=$(now); "$bin" --printer out.prn "$1" >/dev/null; t1=$(now)
        t=$(echo "$t1 - $t0" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
rm -f out.prn
a=$(run open.txt)
b=$(run print.txt)
size=$(stat -c %s out.prn)
echo "open only:        ${a} s (best of 5)"
echo "open and print:   ${b} s (best of 5), printer file ${size} bytes"
echo "printing:         $(echo "$b - $a" | bc) s"
