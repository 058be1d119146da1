#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the sampled instruments:
#   mzk wav of a three-minute tune on the piano, whole process (best of 5),
#   and FluidSynth's command line rendering the MIDI file mzk export writes
#   of it, with the same sound font and settings (best of 5);
#   the peak memory of mzk wav with the sound font;
#   the editor's memory (resident set) with the instrument's sound font
#   loaded, against the speaker's, under a virtual X server with SDL's dummy
#   sound device;
#   the time from handing a note to the sound device's callback to its first
#   sound (measure-instrument-latency.cpp).
# Usage: tools/measure/measure-instruments.sh [BUILD_DIR] [SOUNDFONT]
# (the sound font defaults to the full General MIDI one, fluid-soundfont-gm)
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
font=${2:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
mzk=$build/bin/mzk
[ -x "$mzk" ] || { echo "no $mzk: build mzk first" >&2; exit 1; }
[ -f "$font" ] || { echo "no sound font $font (install fluid-soundfont-gm)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${app:-}" ] && kill "$app" 2>/dev/null; xvfb_stop 2>/dev/null || true' EXIT
cd "$work"
export MELODECK_SOUNDFONT="$font"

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
PY

best() { # command...: the best wall time of 5 runs, in ms
    b=
    for i in 1 2 3 4 5; do
        t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
        t=$(( (t1 - t0) / 1000000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
"$mzk" export THREE.MZK three.mid --instrument Piano
echo "sound font: $font ($(stat -c %s "$font") bytes)"
echo "mzk wav, three minutes, piano, to WAV:   $(best "$mzk" wav THREE.MZK out.wav --instrument Piano) ms ($(soxi -s out.wav) samples)"
echo "mzk wav, three minutes, piano, to FLAC:  $(best "$mzk" wav THREE.MZK out.flac --instrument Piano) ms"
echo "fluidsynth -F of the same MIDI file:     $(best fluidsynth -n -i -q -F fluid.wav -T wav -O s16 -r 48000 -g 2 \
    -o synth.reverb.room-size=0.2 -o synth.reverb.damp=0 -o synth.reverb.width=0.5 -o synth.reverb.level=0.9 \
    -o synth.chorus.nr=3 -o synth.chorus.level=2 -o synth.chorus.speed=0.3 -o synth.chorus.depth=8 "$font" three.mid) ms"
/usr/bin/time -f "%e %M" -o used "$mzk" wav THREE.MZK out.wav --instrument Piano
read -r secs kb < used
echo "mzk wav, three minutes, piano: peak ${kb} KB"
/usr/bin/time -f "%e %M" -o used "$mzk" wav THREE.MZK out.wav
read -r secs kb < used
echo "mzk wav, three minutes, speaker: peak ${kb} KB"

# The editor, idle at its main screen, with and without the instrument.
. "$here/xvfb.sh"
xvfb_start 200 209 || { echo "Xvfb would not start" >&2; exit 1; }
for setting in 0 1; do
    mkdir -p "cfg$setting/melodeck"
    echo "instrument=$setting" > "cfg$setting/melodeck/settings"
    XDG_CONFIG_HOME="$work/cfg$setting" XDG_STATE_HOME="$work" SDL_AUDIODRIVER=dummy "$build/bin/melodeck" &
    app=$!
    win=
    until [ -n "$win" ]; do win=$(xdotool search --pid $app 2>/dev/null | head -1); sleep 0.1; done
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key Return; sleep 0.3; xdotool key Return; sleep 3
    rss=$(awk '/VmRSS/ {print $2}' /proc/$app/status)
    kill $app; wait $app 2>/dev/null || true
    app=
    [ $setting = 0 ] && echo "editor, speaker:                         ${rss} KB resident" \
                     || echo "editor, piano (sound font loaded):       ${rss} KB resident"
done

c++ -std=c++20 -O2 -I"$root" "$here/measure-instrument-latency.cpp" "$(find "$build" -name libmdk_instrument_synth.a | head -1)" \
    $(pkg-config --cflags --libs sdl2 fluidsynth) -o latency
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ./latency "$font" 0 100
