#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak memory and wall time of mzk import of MusicXML files.

Usage: tools/measure/import_memory.py BUILD_DIR [ITEMS ...]

For each size (60,000 and 1,000,000 items unless given) a barred tune of
that many items is made (tunes.py barred) and exported
with mzk export; mzk import of that .musicxml file is then run five times
and the median wall time and the largest peak resident size are printed.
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
sizes = [int(a) for a in sys.argv[2:]] or [60000, 1000000]
mzk = os.path.join(build, "bin", "mzk")


def run(args):
    """Wall time in ms and peak resident size in MB of one run."""
    t = time.perf_counter()
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    ms = (time.perf_counter() - t) * 1000
    if status != 0:
        sys.exit("failed: %s\n%s" % (" ".join(args), p.stderr.read().decode()))
    return ms, usage.ru_maxrss / 1024.0


with tempfile.TemporaryDirectory() as d:
    for n in sizes:
        src = os.path.join(d, "big.mzk")
        xml = os.path.join(d, "big.musicxml")
        barred(src, n)
        run([mzk, "export", src, xml])
        runs = [run([mzk, "import", xml, os.path.join(d, "back.mzk")]) for _ in range(5)]
        print("%8d items  %6.1f MB file  import %7.1f ms  peak %6.1f MB" %
              (n, os.path.getsize(xml) / 1e6, statistics.median(r[0] for r in runs), max(r[1] for r in runs)))
