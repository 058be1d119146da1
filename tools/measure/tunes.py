#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tunes the measuring scripts time, written as tune files.

  tunes.py bars FILE          500 bars of four quarter notes (C, E, G, B in
                              turn, in octaves 4 and 5 by bar) and a plain
                              bar line each: the printing and paper figures
  tunes.py barred ITEMS FILE  a barred tune of about ITEMS items in D major:
                              notes, a rest, an accidental, a tie over a bar
                              line and bar lines: the interchange figures

The Python scripts import bars() and barred() from here."""

import sys

# Two bars of 4/4 in D major, twelve items: sharp F4, F4 A4 B4 C5 D5 tied
# over the bar line to D5, E5, a quarter rest.
PAIR = bytes([5, 3, 4, 4, 2, 2, 0, 4, 4, 2, 2, 0, 6, 4, 2, 3, 0, 7, 4, 2, 3, 0, 1, 5, 2, 2, 0, 2, 5, 8, 6, 0,
              2, 2, 0, 2, 5, 2, 1, 0, 3, 5, 1, 2, 0, 6, 0])


def bars(path):
    notes = [1, 3, 5, 7]
    out = bytearray()
    for b in range(500):
        for q in range(4):
            out += bytes([2, 2, 0, notes[(b + q) % 4], 4 + b % 2])
        out += bytes([6, 0])
    out += bytes([0])
    with open(path, "wb") as f:
        f.write(out)


def barred(path, items):
    with open(path, "wb") as f:
        f.write(bytes([4, 2, 3, 4, 4]))
        for _ in range((items - 2) // 12):
            f.write(PAIR)
        f.write(b"\0")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "bars":
        bars(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "barred":
        barred(sys.argv[3], int(sys.argv[2]))
    else:
        sys.exit(__doc__)
