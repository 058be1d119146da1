#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process times of mzk export and mzk import in every format, and of
the editor's Save as MusicXML through the headless runner.

Usage: tools/measure/interchange_times.py BUILD_DIR [ITEMS ...]

For each size (60,000 items unless given) a barred tune of that many items
is made (notes, rests, accidentals, ties over bar lines, bar lines), then
each command is run five times and the median wall time is printed in ms.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tunes import barred  # noqa: E402

build = os.path.abspath(sys.argv[1])
sizes = [int(a) for a in sys.argv[2:]] or [60000]
mzk = os.path.join(build, "bin", "mzk")
headless = os.path.join(build, "bin", "melodeck-headless")


def median_ms(args, runs=5, cwd=None, before=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        t = time.perf_counter()
        r = subprocess.run(args, capture_output=True, cwd=cwd)
        times.append((time.perf_counter() - t) * 1000)
        if r.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(args), r.stderr.decode()))
    return statistics.median(times)


with tempfile.TemporaryDirectory() as d:
    for n in sizes:
        src = os.path.join(d, "big.mzk")
        barred(src, n)
        print("%d items" % n)
        for ext in ("mid", "musicxml", "mxl", "abc", "ly"):
            out = os.path.join(d, "big." + ext)
            e = median_ms([mzk, "export", src, out])
            size = os.path.getsize(out)
            line = "  %-9s export %7.1f ms" % (ext, e)
            if ext != "ly":
                i = median_ms([mzk, "import", out, os.path.join(d, "back.mzk")])
                line += "   import %7.1f ms" % i
            print(line + "   (%d bytes)" % size)
        # The editor: open the tune, and open it and save it as MusicXML.
        os.rename(src, os.path.join(d, "BIG.MZK"))
        intro = "key Enter\nkey Enter\nwait 20\n"
        opening = "move 44 5\ndown\nmove 46 15\nup\nkey Ctrl+Y\ntype BIG\nkey Enter\nwait 10\n"
        saving = "move 44 5\ndown\nmove 46 35\nup\nkey Ctrl+Y\ntype BIG.MUSICXML\nkey Enter\nwait 10\n"
        with open(os.path.join(d, "open.txt"), "w") as f:
            f.write(intro + opening + "shot done\n")
        with open(os.path.join(d, "save.txt"), "w") as f:
            f.write(intro + opening + saving + "shot done\n")
        # (A final shot: the runner is let finish what the script asked.)
        a = median_ms([headless, "--shots", d, "open.txt"], cwd=d)
        # The saved file goes before each run: Save... asks before it
        # replaces one.
        saved = os.path.join(d, "BIG.MUSICXML")
        b = median_ms([headless, "--shots", d, "save.txt"], cwd=d,
                      before=lambda: os.path.exists(saved) and os.remove(saved))
        ok = os.path.exists(os.path.join(d, "BIG.MUSICXML"))
        print("  editor    open %7.1f ms, open and Save as MusicXML %7.1f ms: the save %7.1f ms%s"
              % (a, b, b - a, "" if ok else " (NOT WRITTEN)"))
        for f in ("BIG.MUSICXML",):
            if os.path.exists(os.path.join(d, f)):
                os.remove(os.path.join(d, f))
        os.remove(os.path.join(d, "BIG.MZK"))
