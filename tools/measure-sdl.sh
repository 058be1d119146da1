#!/usr/bin/env bash
# Frame latency and idle CPU of the window backend under a virtual X server.
# Usage: tools/measure-sdl.sh [build-dir] [changes] [idle-seconds]
# The build directory must hold the built libmdk_platform.a and
# libmdk_platform_sdl.a (found anywhere below it).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
trials=${2:-100}
idle=${3:-10}
lib=$(find "$build" -name libmdk_platform.a | head -1)
libsdl=$(find "$build" -name libmdk_platform_sdl.a | head -1)
if [ -z "$lib" ] || [ -z "$libsdl" ]; then
  echo "build mdk_platform and mdk_platform_sdl in $build first" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null || true' EXIT
c++ -std=c++20 -O2 -I"$root" "$root/tools/measure-sdl.cpp" "$libsdl" "$lib" \
  $(pkg-config --cflags --libs sdl2 x11 libpng zlib) -lpthread -o "$out/measure-sdl"
disp=:$(( 90 + RANDOM % 9 ))
Xvfb "$disp" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xpid=$!
sleep 1
DISPLAY=$disp MELODECK_MUTE=${MELODECK_MUTE:-1} "$out/measure-sdl" "$trials" "$idle"
