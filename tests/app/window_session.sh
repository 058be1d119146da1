# SPDX-License-Identifier: GPL-3.0-or-later
# What the real-window tests share.  Source it, then:
#   window_display FIRST LAST   a display: DISPLAY as it is, else Xvfb on a
#                               free number from FIRST to LAST (exit 77, the
#                               test skipped, when none can be had); WORK is
#                               the test's scratch folder and the current one,
#                               all of it cleared away on exit
#   window_find                 WIN, the window of the editor APP_PID
#                               (fails when none shows in five seconds)
#   window_quit KEY             File / Quit, KEY answering the question; the
#                               editor must end, with status 0
# and fail MESSAGE, at X Y (the pointer to window pixel X, Y, once the drawn
# pointer has moved), changes COMMAND... (runs it, then waits until the
# window's picture is another), window_settle (waits until the picture holds
# still), until_true COMMAND... (runs it every tenth of a second until it
# succeeds; false after WINDOW_WAIT seconds, 20 unless set).  The tests wait
# for what the window shows, never a fixed time, so that a loaded machine
# only makes them slower.  Under the
# sanitizers, what the display and bus libraries keep until exit is theirs,
# not the editor's (tests/lsan.supp).
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/measure/xvfb.sh"
LSAN_SUPP=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../lsan.supp")
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$LSAN_SUPP"

fail() { echo "FAIL: $*"; exit 1; }

window_cleanup() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
    xvfb_stop
    [ -n "${WORK:-}" ] && rm -rf "$WORK"
}

window_display() {
    trap window_cleanup EXIT
    if [ -z "${DISPLAY:-}" ]; then
        command -v Xvfb >/dev/null || { echo "no display and no Xvfb"; exit 77; }
        xvfb_start "$1" "$2" || { echo "Xvfb would not start"; exit 77; }
    fi
    WORK=$(mktemp -d)
    cd "$WORK" || exit 1
}

WINDOW_WAIT=${WINDOW_WAIT:-20}

until_true() {
    local end=$((SECONDS + WINDOW_WAIT))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

window_found() {
    WIN=$(xdotool search --pid "$APP_PID" 2>/dev/null | head -1)
    [ -n "$WIN" ]
}

# The editor's window, once it shows a picture (not a blank one).
window_shows() {
    import -window "$WIN" shown.png 2>/dev/null && [ "$(convert shown.png -format '%[max]' info: 2>/dev/null)" != 0 ]
}

window_find() {
    WIN=
    until_true window_found || { cat err.txt; fail "no window"; }
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    until_true window_shows || fail "the window stays blank"
    AT=
}

# What the window shows, as a checksum of its pixels.
window_sum() { import -window "$WIN" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

window_changed() { [ "$(window_sum)" != "$SHOWN" ]; }

changes() {
    SHOWN=$(window_sum)
    "$@"
    until_true window_changed || fail "the window did not change after: $*"
}

window_still() {
    local now
    now=$(window_sum)
    [ "$now" = "$SHOWN" ] && return 0
    SHOWN=$now
    return 1
}

window_settle() {
    SHOWN=$(window_sum)
    until_true window_still || fail "the window does not hold still"
}

# The editor draws the pointer itself: the picture changes once the editor
# has the move (and everything sent before it).
at() {
    [ "$AT" = "$1 $2" ] && return 0
    changes xdotool mousemove --window "$WIN" "$1" "$2"
    AT="$1 $2"
}

window_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

window_quit() {
    at 44 5; changes xdotool mousedown 1; at 46 65; changes xdotool mouseup 1
    xdotool key "$1"
    until_true window_gone || fail "still running after Quit"
    wait "$APP_PID"; st=$?
    APP_PID=
    [ "$st" -eq 0 ] || fail "exit status $st"
}
