#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keystroke to changed screen in the real window under Xvfb, for a note
# typed at the end of melodies of 36 and of 60,000 items.
#   tools/measure/measure-keys.sh [BUILD_DIR] [TRIALS]
set -eu
BUILD=$(readlink -f "${1:-build}")
TRIALS=${2:-30}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/xvfb.sh"
WORK=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$WORK"' EXIT
g++ -O2 -std=c++20 -o "$WORK/measure-keys" "$HERE/measure-keys.cpp" -lX11 -lXtst
# Bars of four quarter notes C4 to G4 and a plain bar line: ITEMS items.
tune() { /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
items, out = int(sys.argv[1]), sys.argv[2]
b = bytearray()
n = 0
while n < items:
    for i in range(4):
        b += bytes([2, 2, 0, 1 + (n + i) % 5, 4])
    b += bytes([6, 0])
    n += 5
b.append(0)
open(out, "wb").write(b)
PY
}
tune 36 "$WORK/SHORT.MZK"
tune 60000 "$WORK/LONG.MZK"
xvfb_start 171 199 || { echo "Xvfb would not start" >&2; exit 1; }
cd "$WORK"
# The editor's autosaved copies (left by the killed runs) go to a folder of their own.
export XDG_STATE_HOME=$WORK/state
export XDG_CONFIG_HOME=$WORK/config
echo "36 items:"
"$WORK/measure-keys" "$BUILD/bin/melodeck" SHORT.MZK "$TRIALS"
echo "60,000 items:"
"$WORK/measure-keys" "$BUILD/bin/melodeck" LONG.MZK "$TRIALS"
