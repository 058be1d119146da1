#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process times of mzk's exports, imports, printing, engraving and
sound in the desktop build and in the web build run by node.

Usage: tools/measure/web_formats_times.py DESKTOP_BUILD WEB_BUILD [ITEMS]

WEB_BUILD is a web build of mzk for node (the one tests/web makes in
DESKTOP_BUILD/web-node).  A barred tune of ITEMS items (60,000 unless given)
is made; each command runs three times in each build and the median wall
time is printed in ms with the web build's over the desktop's.  The sound
is made of a tune of a tenth of the size (the whole one would be hours of
sound).  node's own start (compiling the WebAssembly) is timed apart, with
mzk --help.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tunes import barred  # noqa: E402

desktop = os.path.join(os.path.abspath(sys.argv[1]), "bin", "mzk")
web = os.path.join(os.path.abspath(sys.argv[2]), "bin", "mzk.js")
items = int(sys.argv[3]) if len(sys.argv) > 3 else 60000
env = dict(os.environ, MELODECK_PAPER="a4", NODE_PATH="/usr/share/nodejs")


def median_ms(args, cwd):
    times = []
    for _ in range(3):
        t = time.perf_counter()
        subprocess.run(args, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)


with tempfile.TemporaryDirectory() as tmp:
    tune = os.path.join(tmp, "tune.mzk")
    small = os.path.join(tmp, "small.mzk")
    barred(tune, items)
    barred(small, items // 10)
    for ext in ("mid", "musicxml", "mxl", "abc"):
        subprocess.run([desktop, "export", tune, os.path.join(tmp, "in." + ext)], env=env, check=True,
                       stdout=subprocess.DEVNULL)
    cases = [("start (--help)", ["--help"])]
    cases += [("export ." + e, ["export", tune, "out." + e]) for e in ("mid", "musicxml", "mxl", "abc", "ly")]
    cases += [("import ." + e, ["import", os.path.join(tmp, "in." + e), "back.mzk"])
              for e in ("mid", "musicxml", "mxl", "abc")]
    cases += [("print ." + e, ["print", tune, "printed." + e]) for e in ("prn", "pdf", "png")]
    cases += [("engrave ." + e, ["engrave", tune, "engraved." + e]) for e in ("pdf", "svg")]
    cases += [("wav .%s (%d items)" % (e, items // 10), ["wav", small, "sound." + e]) for e in ("wav", "flac")]
    print("%d items; median of 3 runs, ms" % items)
    print("%-26s %10s %10s %7s" % ("command", "desktop", "web", "web/desk"))
    for name, args in cases:
        d = median_ms([desktop] + args, tmp)
        w = median_ms(["node", web] + args, tmp)
        print("%-26s %10.0f %10.0f %7.2f" % (name, d, w, w / d if d else 0))
