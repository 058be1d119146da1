#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor's command line: --help and --version on the standard output
# with status 0, errors with status 2, and without a display one line on the
# error output and status 1.
set -u
BIN=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Under the sanitizers, what the display and bus libraries keep until exit
# is theirs, and the report of it is no line of the program's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(realpath "$(dirname "$0")/../lsan.supp"):print_suppressions=0"
run() { # run ARGS...: status in $st, outputs in out.txt and err.txt
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt"
    st=$?
}
lines() { wc -l <"$1" | tr -d ' '; }

run --help
[ $st = 0 ] || fail "--help: status $st"
grep -q '^Usage: melodeck \[OPTION\]... \[FILE\]$' "$WORK/out.txt" || fail "--help: $(cat "$WORK/out.txt")"
[ -s "$WORK/err.txt" ] && fail "--help wrote to the error output"

run --version
[ $st = 0 ] || fail "--version: status $st"
[ "$(cat "$WORK/out.txt")" = "melodeck 1.0" ] || fail "--version: $(cat "$WORK/out.txt")"

for args in "--frobnicate" "-x" "--help2" "a.mzk b.mzk" "-- --help b.mzk"; do
    # shellcheck disable=SC2086
    run $args
    [ $st = 2 ] || fail "'$args': status $st, not 2"
    [ -s "$WORK/out.txt" ] && fail "'$args' wrote to the standard output"
    grep -q "^melodeck: " "$WORK/err.txt" || fail "'$args': $(cat "$WORK/err.txt")"
done

# No display: one line, whatever the display libraries would say, status 1,
# also when a file is named (the options come first).
for args in "" "some.mzk" "-- --help"; do
    # shellcheck disable=SC2086
    run $args
    [ $st = 1 ] || fail "no display '$args': status $st"
    [ "$(lines "$WORK/err.txt")" = 1 ] || fail "no display '$args': $(cat "$WORK/err.txt")"
    grep -q "no display" "$WORK/err.txt" || fail "no display '$args': $(cat "$WORK/err.txt")"
    [ -s "$WORK/out.txt" ] && fail "no display '$args' wrote to the standard output: $(cat "$WORK/out.txt")"
done
DISPLAY=:9999 "$BIN" >"$WORK/out.txt" 2>"$WORK/err.txt"
st=$?
[ $st = 1 ] && [ "$(lines "$WORK/err.txt")" = 1 ] || fail "unreachable display: status $st, $(cat "$WORK/err.txt")"
echo PASS
