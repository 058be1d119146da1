#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor in a real window under Xvfb: pass the instruction screens, place
# a note with real clicks, look at the window, and quit through the menu.
# Exit 77 (skipped) when no display can be had.
set -u
EDITOR_BIN=$1
command -v xdotool >/dev/null && command -v import >/dev/null || { echo "xdotool or ImageMagick missing"; exit 77; }

. "$(dirname "$0")/../../tools/measure/xvfb.sh"
cleanup() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
    xvfb_stop
    [ -n "${WORK:-}" ] && rm -rf "$WORK"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || { echo "no display and no Xvfb"; exit 77; }
    xvfb_start 90 130 || { echo "Xvfb would not start"; exit 77; }
fi

WORK=$(mktemp -d)
cd "$WORK"
# Under the sanitizers, what the display and bus libraries keep until exit
# is theirs, not the editor's.
printf 'leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n' >lsan.supp
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp"
XDG_STATE_HOME=$WORK/state MELODECK_SCALE=1x1 MELODECK_MUTE=1 "$EDITOR_BIN" >out.txt 2>err.txt &
APP_PID=$!
WIN=
for _ in $(seq 1 50); do
    WIN=$(xdotool search --pid "$APP_PID" 2>/dev/null | head -1)
    [ -n "$WIN" ] && break
    sleep 0.1
done
[ -n "$WIN" ] || { echo "FAIL: no window"; cat err.txt; exit 1; }
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

fail() { echo "FAIL: $*"; exit 1; }
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
shoot() { sleep 0.3; import -window "$WIN" "$1"; }
at() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.05; }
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
at 44 5; xdotool mousedown 1; sleep 0.2; at 46 65; sleep 0.2; xdotool mouseup 1; sleep 0.3
xdotool key n
for _ in $(seq 1 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "still running after Quit"
wait "$APP_PID"; st=$?
APP_PID=
[ "$st" -eq 0 ] || fail "exit status $st"
grep -q "Thank you for using Melodeck" out.txt || fail "no sign-off"
echo "window test passed"
