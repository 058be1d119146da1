#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The score model includes nothing above it: only its own headers and the
# internal-error check.  Usage: stands_alone_test.sh SOURCE_DIR
found=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1"/score/*.h "$1"/score/*.cpp |
        grep -v '"score/[^"]*"' | grep -v '"platform/verify.h"')
if [ -n "$found" ]; then
    echo "the score model includes from above it:"
    echo "$found"
    exit 1
fi
