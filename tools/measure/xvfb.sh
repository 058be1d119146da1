# SPDX-License-Identifier: GPL-3.0-or-later
# A virtual X server for the measuring scripts and the real-window tests.
# Source this file, then:
#
#   xvfb_start FIRST LAST [SCREEN]
#       when DISPLAY is unset, starts Xvfb on the first free display number
#       from FIRST to LAST (screen 1024x768x24 unless given), waits until it
#       answers and exports DISPLAY; returns 1 when none would start.  With
#       DISPLAY set it does nothing (unset it first for a server of your own).
#   xvfb_stop
#       ends the server that xvfb_start started, if any.
#
# Each script keeps to its own range of display numbers, so that scripts and
# tests run at the same time do not race for one.
xvfb_pid=
xvfb_start() {
    [ -n "${DISPLAY:-}" ] && return 0
    command -v Xvfb >/dev/null || return 1
    local n i
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${3:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        # up when a client gets through, given up when the server died (the
        # number was taken after all)
        for i in $(seq 1 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if [ -S "/tmp/.X11-unix/X$n" ] && { ! command -v xdpyinfo >/dev/null ||
                xdpyinfo -display ":$n" >/dev/null 2>&1; }; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    return 1
}
xvfb_stop() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    return 0
}
