#!/usr/bin/env python3
"""The long tune of the printing and paper figures, as a tune file:
500 bars of four quarter notes (C, E, G, B in turn, in octaves 4 and 5 by
bar) and a plain bar line each.  Usage: long_tune.py FILE"""

import sys

notes = [1, 3, 5, 7]
out = bytearray()
for b in range(500):
    for q in range(4):
        out += bytes([2, 2, 0, notes[(b + q) % 4], 4 + b % 2])
    out += bytes([6, 0])
out += bytes([0])
with open(sys.argv[1], "wb") as f:
    f.write(out)
