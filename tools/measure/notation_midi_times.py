#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process times of mzk export to MIDI, mzk wav and mzk import of MIDI
for a tune of plain values and for one with the notation (a pickup, repeats
with two endings, triplets, chord symbols and lyrics), at several sizes.

Usage: tools/measure/notation_midi_times.py BUILD_DIR [BEFORE_BUILD_DIR] [ITEMS ...]

With a second build folder (one of main, say) its mzk is timed on the same
files, for the figures before and after.  Each command runs five times; the
median wall time is printed in ms.  The tune files are made by the tests'
tune_of_text of BUILD_DIR.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
args = sys.argv[2:]
before = None
if args and not args[0].isdigit():
    before = os.path.abspath(args.pop(0))
sizes = [int(a) for a in args] or [15000, 30000, 60000]
tune_of_text = os.path.join(build, "bin", "tune_of_text")

# Four bars of 6/8, plain and with the notation, as a jig is written.
PLAIN = "G5q. A5q B5e | C6q. B5q A5e | G5q. E5q D5e | E5q D5e B4q. | "
JIG = ('|[ "G" L-:Hal G5e A5e B5e T3:2e C6e D6e E6e L:lo D6e | "D7" D6q. C6q B5e | '
       'E1/1 "G" G5q. L_:la A5q. |] E2/1 "C" G5q. L:lo E5q D5e | ')


def tune(path, items, notation):
    unit = JIG if notation else PLAIN
    per = len(unit.split())
    text = ("6/8 k1 D5e |p " if notation else "6/8 k1 ") + unit * max(1, items // per)
    subprocess.run([tune_of_text, path, "-"], input=text.encode(), check=True)


def median_ms(cmd, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        r = subprocess.run(cmd, capture_output=True)
        times.append((time.perf_counter() - t) * 1000)
        if r.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode()))
    return statistics.median(times)


def items_of(mzk, path):
    r = subprocess.run([mzk, "dump", path], capture_output=True, text=True, check=True)
    return len(r.stdout.splitlines())


with tempfile.TemporaryDirectory() as d:
    for notation in (False, True):
        for n in sizes:
            src = os.path.join(d, "T.MZK")
            tune(src, n, notation)
            made = {}
            for label, b in (("after", build), ("before", before)):
                if not b:
                    continue
                mzk = os.path.join(b, "bin", "mzk")
                mid, wav = os.path.join(d, label + ".mid"), os.path.join(d, "t.wav")
                e = median_ms([mzk, "export", src, mid])
                w = median_ms([mzk, "wav", src, wav, "--tempo", "600"], runs=3)
                i = median_ms([mzk, "import", mid, os.path.join(d, "B.MZK")])
                print("%-8s %-6s %6d items: MIDI export %7.1f ms (%d bytes), wav %7.1f ms (%d bytes), "
                      "MIDI import %7.1f ms"
                      % ("notation" if notation else "plain", label, items_of(mzk, src), e, os.path.getsize(mid), w,
                         os.path.getsize(wav), i))
                with open(mid, "rb") as f:
                    made[label] = f.read()
            if len(made) == 2:
                print("         the two MIDI files are %s" % ("the same" if made["after"] == made["before"] else "different"))
