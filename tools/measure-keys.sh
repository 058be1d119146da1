#!/usr/bin/env bash
# Keystroke to changed screen in the real window under Xvfb, for a note
# typed at the end of melodies of 36 and of 60,000 items.
#   tools/measure-keys.sh [BUILD_DIR] [TRIALS]
set -eu
BUILD=$(readlink -f "${1:-build}")
TRIALS=${2:-30}
SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
XVFB=
trap '[ -n "$XVFB" ] && kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
g++ -O2 -std=c++20 -o "$WORK/measure-keys" "$SRC/tools/measure-keys.cpp" -lX11 -lXtst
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
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 171 199); do
        [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB=$!
        sleep 0.5
        if kill -0 "$XVFB" 2>/dev/null; then export DISPLAY=:$n; break; fi
        XVFB=
    done
fi
cd "$WORK"
# The editor's autosaved copies (left by the killed runs) go to a folder of their own.
export XDG_STATE_HOME=$WORK/state
export XDG_CONFIG_HOME=$WORK/config
echo "36 items:"
"$WORK/measure-keys" "$BUILD/bin/melodeck" SHORT.MZK "$TRIALS"
echo "60,000 items:"
"$WORK/measure-keys" "$BUILD/bin/melodeck" LONG.MZK "$TRIALS"
