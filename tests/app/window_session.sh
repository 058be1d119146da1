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
# and fail MESSAGE, at X Y (the pointer to window pixel X, Y).  Under the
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

window_find() {
    WIN=
    for _ in $(seq 1 50); do
        WIN=$(xdotool search --pid "$APP_PID" 2>/dev/null | head -1)
        [ -n "$WIN" ] && break
        sleep 0.1
    done
    [ -n "$WIN" ] || { cat err.txt; fail "no window"; }
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
}

at() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.05; }

window_quit() {
    at 44 5; xdotool mousedown 1; sleep 0.2; at 46 65; sleep 0.2; xdotool mouseup 1; sleep 0.3
    xdotool key "$1"
    for _ in $(seq 1 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && fail "still running after Quit"
    wait "$APP_PID"; st=$?
    APP_PID=
    [ "$st" -eq 0 ] || fail "exit status $st"
}
