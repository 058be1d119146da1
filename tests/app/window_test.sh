#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor in a real window under Xvfb: pass the instruction screens, place
# a note with real clicks, look at the window, and quit through the menu.
# Exit 77 (skipped) when no display can be had.
set -u
EDITOR_BIN=$1
command -v xdotool >/dev/null && command -v import >/dev/null || { echo "xdotool or ImageMagick missing"; exit 77; }

. "$(dirname "$0")/window_session.sh"
window_display 90 130

XDG_STATE_HOME=$WORK/state XDG_CONFIG_HOME=$WORK/config MELODECK_SCALE=1x1 MELODECK_MUTE=1 "$EDITOR_BIN" >out.txt 2>err.txt &
APP_PID=$!
window_find

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
shoot() { sleep 0.3; import -window "$WIN" "$1"; }
press() { at "$1" "$2"; xdotool click 1; sleep 0.15; }

shoot intro.png
xdotool key Return; sleep 0.3
xdotool key Return; sleep 0.5
shoot desk.png
[ "$(identify -format %wx%h desk.png)" = "640x350" ] || fail "window is $(identify -format %wx%h desk.png), not 640x350"
case "$(pixel desk.png 3 345)" in
    *0,0,170*|*0,0,168*|*blue*|*navy*) ;;
    *) fail "desktop is $(pixel desk.png 3 345), not blue" ;;
esac

# A quarter note on the top line, then a second one on the bottom line.
press 95 245
press 300 86
press 300 118
press 400 320
shoot notes.png
n=$(compare -metric AE desk.png notes.png null: 2>&1)
[ "${n%%.*}" -gt 50 ] 2>/dev/null || fail "placing notes changed only $n pixels"
# The staff window itself changed (the notes), not just the palette.
convert desk.png -crop 560x120+60+40 +repage a.png
convert notes.png -crop 560x120+60+40 +repage b.png
m=$(compare -metric AE a.png b.png null: 2>&1)
[ "${m%%.*}" -gt 20 ] 2>/dev/null || fail "no notes drawn on the staff"

# File / Quit: the unsaved notes are not to be saved.
window_quit n
grep -q "Thank you for using Melodeck" out.txt || fail "no sign-off"

# Without a sound device (ALSA asked for one that does not exist) the editor
# says so in one line once its window is up, and the sound library's own
# complaints stay away from the error output.
SDL_AUDIODRIVER=alsa AUDIODEV=melodeck-no-such-device XDG_STATE_HOME=$WORK/state2 XDG_CONFIG_HOME=$WORK/config \
    MELODECK_SCALE=1x1 "$EDITOR_BIN" >out2.txt 2>err2.txt &
APP_PID=$!
for _ in $(seq 1 50); do
    grep -q "no sound device" err2.txt && break
    sleep 0.1
done
sleep 0.3
kill "$APP_PID" 2>/dev/null
wait "$APP_PID" 2>/dev/null
APP_PID=
[ "$(grep -c . err2.txt)" -eq 1 ] && grep -q "^Melodeck: no sound device (.*); playback is silent$" err2.txt ||
    fail "without a sound device the error output is: $(cat err2.txt)"
echo "window test passed"
