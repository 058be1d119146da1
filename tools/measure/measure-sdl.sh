#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the window backend under a virtual X server.
#
#   tools/measure/measure-sdl.sh [build-dir] [changes] [idle-seconds]
#       frame latency, pointer latency and idle CPU of the backend itself;
#       the build directory must hold the built libmdk_platform.a and
#       libmdk_platform_sdl.a (found anywhere below it).
#   tools/measure/measure-sdl.sh --editor [build-dir] [starts] [idle-seconds]
#       the editor (bin/melodeck of the build directory): time from starting
#       the process to its first instruction screen on the window, and the
#       processor time it uses while it waits at the main screen and inside
#       an editing tool with the pointer still.
#   tools/measure/measure-sdl.sh --press [build-dir] [presses] [idle-seconds]
#       the editor's response to a press on the staff, on a melody of 36
#       items and on one of 60,000: the quarter-note tool is taken and the
#       staff pressed again and again (each press places a note, the melody
#       is barred again and the window redrawn); the time from the injected
#       press to the first changed pixel of the window, then the processor
#       time while the tool waits with the pointer still.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/xvfb.sh"
mode=backend
if [ "${1:-}" = "--editor" ] || [ "${1:-}" = "--press" ]; then
  mode=${1#--}
  shift
fi
build=$(cd "${1:-$root/build}" && pwd)
trials=${2:-100}
idle=${3:-10}
lib=$(find "$build" -name libmdk_platform.a | head -1)
libsdl=$(find "$build" -name libmdk_platform_sdl.a | head -1)
libverify=$(find "$build" -name libmdk_verify.a | head -1)
if [ -z "$lib" ] || [ -z "$libsdl" ] || [ -z "$libverify" ]; then
  echo "build mdk_platform, mdk_platform_sdl and mdk_verify in $build first" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${app:-}" ] && kill "$app" 2>/dev/null; xvfb_stop' EXIT
c++ -std=c++20 -O2 -I"$root" "$here/measure-sdl.cpp" "$libsdl" "$lib" "$libverify" \
  $(pkg-config --cflags --libs sdl2 x11 xext xtst libpng zlib) -lpthread -o "$out/measure-sdl"
# a server of its own, even under a desktop
unset DISPLAY
xvfb_start 200 229 1280x1024x24 || { echo "Xvfb would not start" >&2; exit 1; }

if [ "$mode" = backend ]; then
  MELODECK_MUTE=${MELODECK_MUTE:-1} "$out/measure-sdl" "$trials" "$idle"
  exit 0
fi

# ---- the editor ----
# the editor keeps its autosaved copies under the run's own folder, so that
# no copy is left behind for a later start to offer
export XDG_STATE_HOME=$out/state
export XDG_CONFIG_HOME=$out/config
editor=$build/bin/melodeck
[ -x "$editor" ] || { echo "build the melodeck target in $build first" >&2; exit 1; }
[ "$mode" = press ] || "$out/measure-sdl" startup "$editor" "$trials"

# processor time of every thread of the process, in nanoseconds
cpu_ns() {
  local t=0 v
  for f in /proc/$1/task/*/schedstat; do
    read -r v _ < "$f" || v=0
    t=$((t + v))
  done
  echo $t
}
measure() {   # label
  local c0 c1 t0 t1
  c0=$(cpu_ns "$app"); t0=$(date +%s%N)
  sleep "$idle"
  c1=$(cpu_ns "$app"); t1=$(date +%s%N)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v l="$1" 'BEGIN { printf "CPU %s: %.2f%% of one core over %.1f s\n", l, 100 * c / t, t / 1e9 }'
}

# starts the editor in the current folder, passes its instruction screens
start_editor() {
  MELODECK_SCALE=1x1 MELODECK_MUTE=1 "$editor" >/dev/null 2>&1 &
  app=$!
  win=
  for _ in $(seq 1 50); do
    win=$(xdotool search --pid "$app" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "the editor showed no window" >&2; exit 1; }
  sleep 0.5
  xdotool key --window "$win" Return; sleep 0.5
  xdotool key --window "$win" Return; sleep 1
}

if [ "$mode" = press ]; then
  for items in 36 60000; do
    mkdir -p "$out/t$items"
    cd "$out/t$items"
    # a state folder of its own: the copy the last editor left when it was
    # stopped is not offered to this one
    export XDG_STATE_HOME=$out/t$items/state
    export XDG_CONFIG_HOME=$out/t$items/config
    # a time signature, then bars of four quarter notes and a bar line,
    # stored as the default tune file
    /usr/bin/python3 -c '
import sys
n = int(sys.argv[1])
b = bytearray([3, 4, 4])
pitches = [(5, 4), (1, 5), (3, 5), (4, 5)]
items = 1
while items + 5 <= n:
    for p, o in pitches:
        b += bytes([2, 2, 0, p, o])
    b += bytes([6, 0])
    items += 5
for p, o in pitches[:n - items]:
    b += bytes([2, 2, 0, p, o])
b.append(0)
open("TUNE00.MZK", "wb").write(b)' "$items"
    start_editor
    # File, Open..., the default name
    xdotool mousemove --window "$win" 44 5 mousedown 1 sleep 0.2 mousemove --window "$win" 46 15 sleep 0.2 mouseup 1
    sleep 0.5
    xdotool key --window "$win" Return; sleep 2
    # the quarter-note tool, the pointer over the middle of the staff
    xdotool mousemove --window "$win" 95 245 click 1; sleep 0.3
    echo "melody of $items items:"
    "$out/measure-sdl" press "$win" 300 86 "$trials"
    xdotool mousemove --window "$win" 300 100; sleep 1
    measure "inside the note tool after the presses"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
  done
  exit 0
fi

cd "$out"
start_editor
xdotool mousemove --window "$win" 600 40; sleep 1
measure "at the main screen"
# the quarter-note tool, then the pointer held still over the staff
xdotool mousemove --window "$win" 80 245 click 1; sleep 0.3
xdotool mousemove --window "$win" 300 100; sleep 1
measure "inside the note tool"
# the pointer swept to and fro over the staff inside the tool (about 50
# moves a second): the cost of following it with the preview
( end=$(( $(date +%s) + idle + 1 )); x=100
  while [ "$(date +%s)" -lt "$end" ]; do
    xdotool mousemove --window "$win" $x 100; sleep 0.02
    x=$(( x >= 500 ? 100 : x + 7 ))
  done ) &
sweep=$!
sleep 0.5
measure "while the pointer moves in the note tool"
wait "$sweep" 2>/dev/null || true
