#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target of BUILD_DIR for SECONDS each, starting from the seed
# corpus in fuzz/corpus/<target> and fuzz/corpus/<target>-*.  Exits non-zero
# when a target finds a fault.
set -u
if [ $# -ne 2 ]; then
    echo "Usage: fuzz/run.sh BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
found=0
for target in "$build"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    # corpus/<target> and corpus/<target>-*: seeds that other tests read as
    # ordinary tunes stay apart from those they cannot take
    for seeds in "$here/corpus/$name" "$here/corpus/$name"-*; do
        if [ -d "$seeds" ]; then
            cp "$seeds"/* "$work/$name/corpus/" 2>/dev/null
        fi
    done
    echo "fuzz: $name for $seconds s"
    if ! "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
            "$work/$name/corpus" >"$work/$name/log" 2>&1; then
        echo "fuzz: $name found a fault:" >&2
        tail -n 60 "$work/$name/log" >&2
        mkdir -p "$build/fuzz-artifacts"
        cp "$work/$name/artifacts"/* "$build/fuzz-artifacts/" 2>/dev/null
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$work/$name/log" | tail -n 2
    fi
done
if [ $found -eq 0 ]; then
    echo "fuzz: no fuzz targets in $build/bin" >&2
    exit 1
fi
exit $status
