#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the editor in a real window under Xvfb: idle CPU at the main loop
# and inside a tool with the pointer still, the time from start to the first
# instruction screen, and the time from a pointer move to the preview.
# Usage: tools/measure/measure-app.sh [build/bin/melodeck]
set -u
BIN=${1:-build/bin/melodeck}
BIN=$(readlink -f "$BIN")
. "$(dirname "$0")/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start 70 89 || { echo "Xvfb would not start" >&2; exit 1; }
WORK=$(mktemp -d)
cd "$WORK"
# the instruction screens come whatever the user's own settings say
export XDG_CONFIG_HOME=$WORK/config
ms() { echo $(( $(date +%s%N) / 1000000 )); }
cpu() { awk '{print $14 + $15}' /proc/$1/stat; }
TCK=$(getconf CLK_TCK)
busy() { # percent of one core used by pid $1 over $2 seconds
    local a b; a=$(cpu "$1"); sleep "$2"; b=$(cpu "$1")
    awk -v d=$((b - a)) -v t="$TCK" -v s="$2" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}
# Colour of window pixel (x, y), read from a fresh capture.
px() { import -window "$WIN" -crop 1x1+$1+$2 +repage txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }

t0=$(ms)
MELODECK_SCALE=1x1 MELODECK_MUTE=1 "$BIN" >/dev/null 2>&1 &
PID=$!
WIN=
until [ -n "$WIN" ]; do WIN=$(xdotool search --pid $PID 2>/dev/null | head -1); done
# The first screen's title is white text on row 1; wait until it shows.
until px 244 5 | grep -qiv '#000000'; do :; done
t1=$(ms)
echo "start to first instruction screen: $((t1 - t0)) ms (includes the capture tool's own latency)"

# Where the start-up time goes: the platform's trace points, measured from
# the moment the program is executed (monotonic clock, as the trace uses).
if command -v python3 >/dev/null; then
    MELODECK_SCALE=1x1 MELODECK_MUTE=1 MELODECK_TRACE_STARTUP=1 python3 -c '
import os, sys, time
sys.stderr.write("melodeck-startup %.3f exec\n" % (time.clock_gettime(time.CLOCK_MONOTONIC) * 1e3))
sys.stderr.flush()
os.execv(sys.argv[1], [sys.argv[1]])' "$BIN" >/dev/null 2>trace.txt &
    TPID=$!
    sleep 1.5
    kill $TPID 2>/dev/null
    wait $TPID 2>/dev/null
    echo "start-up trace (ms after exec):"
    awk '$1 == "melodeck-startup" { if (t == "") t = $2; $1 = ""; printf "  %7.1f %s\n", $2 - t, substr($0, index($0, $3)) }' trace.txt
fi

xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key Return; sleep 0.3; xdotool key Return; sleep 1
xdotool mousemove --window "$WIN" 400 320
sleep 1
echo "idle CPU at the main loop: $(busy $PID 5)% of one core"

xdotool mousemove --window "$WIN" 95 245 click 1
sleep 0.3
xdotool mousemove --window "$WIN" 300 110
sleep 1
echo "idle CPU inside the note tool, pointer still: $(busy $PID 5)% of one core"

# Pointer move to preview: the note head appears at the new place.
total=0; n=5
for i in $(seq 1 $n); do
    x=$((200 + 40 * i))
    before=$(px $((x - 4 + 2 + 5)) 105)
    t=$(ms)
    xdotool mousemove --window "$WIN" $x 102
    until [ "$(px $((x - 4 + 2 + 5)) 105)" != "$before" ]; do :; done
    d=$(( $(ms) - t )); total=$((total + d))
    xdotool mousemove --window "$WIN" 400 320; sleep 0.2
done
echo "pointer move to preview on the window: $((total / n)) ms on average over $n moves (includes capture latency)"
# Capture latency alone, for reference.
t=$(ms); for i in 1 2 3 4 5; do px 1 1 >/dev/null; done
echo "one window capture takes about $(( ($(ms) - t) / 5 )) ms"
kill $PID 2>/dev/null
rm -rf "$WORK"
