#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process times of mzk export of a tune full of notation: pickup,
repeats with first and second endings, triplets, chord symbols, lyrics and
a minor key, in every format, and of mzk import of each export that mzk
reads.

Usage: tools/measure/notation_export_times.py BUILD_DIR [ITEMS ...]

For each size (60,000 and 120,000 items unless given) the tune is made with
the tests' tune_of_text, then each export is run five times and the median
wall time is printed in ms, with ms per 1,000 items.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
sizes = [int(a) for a in sys.argv[2:]] or [60000, 120000]
mzk = os.path.join(build, "bin", "mzk")
tune_of_text = os.path.join(build, "bin", "tune_of_text")

# One strain: 8 bars of 3/4 between repeat signs, 2 endings; 60 items.
STRAIN = ('|[ "Dm" L-:Sil D5h L:ver A4q | "A7" L:moon E5q. F5e L_:shines G5q | T3:2e F5e E5e D5e E5h | '
          '"Gm6/Bb" L:night D5h. | "Dm" L:la D5q L:la F5q L:la A5q | T3:2q G5q F5e E5e D5q E5q | '
          'E1/1 "A7" L:oh #C5 C5h. |] E2/1 "Dm" L:end D5h. |')


def median_ms(args, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        r = subprocess.run(args, capture_output=True)
        times.append((time.perf_counter() - t) * 1000)
        if r.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(args), r.stderr.decode()))
    return statistics.median(times)


with tempfile.TemporaryDirectory() as d:
    for size in sizes:
        per = len(STRAIN.split())
        text = "k-1m 3/4 A4q |p " + " ".join([STRAIN] * max(1, size // per))
        tune = os.path.join(d, "t.mzk")
        subprocess.run([tune_of_text, tune, "-"], input=text.encode(), check=True)
        items = sum(1 for line in subprocess.run([mzk, "dump", tune], capture_output=True, text=True)
                    .stdout.splitlines())
        for ext in ("musicxml", "mxl", "abc", "ly"):
            out = os.path.join(d, "t." + ext)
            ms = median_ms([mzk, "export", tune, out])
            print("%7d items  export .%-8s %8.1f ms  %6.2f ms/1000 items" % (items, ext, ms, ms * 1000 / items))
            if ext != "ly":
                ms = median_ms([mzk, "import", out, os.path.join(d, "back.mzk")])
                print("%7d items  import .%-8s %8.1f ms  %6.2f ms/1000 items" % (items, ext, ms, ms * 1000 / items))
