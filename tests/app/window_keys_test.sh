#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor in a real window under Xvfb, started on a file: the file is
# open after the instruction screens, the title names it and the window has
# the program's icon; typed keys edit the melody, and Save... offers the
# file's name.  Exit 77 (skipped) when no display can be had.
#   window_keys_test.sh MELODECK MELODECK_HEADLESS MZK
set -u
EDITOR_BIN=$(readlink -f "$1") HEADLESS_BIN=$(readlink -f "$2") MZK_BIN=$(readlink -f "$3")
command -v xdotool >/dev/null && command -v xprop >/dev/null || { echo "xdotool or xprop missing"; exit 77; }

. "$(dirname "$0")/window_session.sh"
window_display 131 170
# Autosaved copies in a folder of the test's own, offered by no other start.
export XDG_STATE_HOME=$WORK/state
export XDG_CONFIG_HOME=$WORK/config

# The file: C D E typed on the headless editor and saved as START.MZK.
printf 'key Enter\nkey Enter\nkey c\nkey d\nkey e\nmove 44 5\ndown\nmove 46 35\nup\nkey Ctrl+Y\ntype START\nkey Enter\nwait 50\n' |
    MELODECK_MUTE=1 "$HEADLESS_BIN" - >/dev/null 2>&1 || fail "headless run"
"$MZK_BIN" dump START.MZK >before.txt || fail "no START.MZK"

MELODECK_SCALE=1x1 MELODECK_MUTE=1 "$EDITOR_BIN" START.MZK >out.txt 2>err.txt &
APP_PID=$!
window_find

xdotool key Return; sleep 0.3
xdotool key Return; sleep 0.5
name=$(xdotool getwindowname "$WIN")
[ "$name" = "START.MZK - Melodeck" ] || fail "title is '$name'"
xprop -id "$WIN" _NET_WM_ICON | head -2 | grep -q "Icon (64 x 64)" || fail "no icon: $(xprop -id "$WIN" _NET_WM_ICON | head -2)"

# F, then Up: G4 after the opened melody, and the bar line that closes the bar.
xdotool key f; sleep 0.2
xdotool key Up; sleep 0.2
# File / Save..., the offered name confirmed.
at 44 5; xdotool mousedown 1; sleep 0.2; at 46 35; sleep 0.2; xdotool mouseup 1; sleep 0.3
xdotool key Return; sleep 0.3
"$MZK_BIN" dump START.MZK >after.txt || fail "START.MZK unreadable after Save"
[ "$(cat before.txt; printf 'note quarter 0 G4\nbar 0')" = "$(cat after.txt)" ] || fail "saved melody:
$(cat after.txt)"

# File / Quit, answered y.
window_quit y
echo "window keys test passed"
