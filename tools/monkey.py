#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Random sessions against the headless editor.

Each session gets its own sandbox folder with damaged and hostile tune files,
a sub-folder, a pipe and a file that no session ever names; a random script
then clicks, drags, chooses menu items, answers dialogs, types file names,
plays, prints and saves.  A session fails when the editor

  - does not end within its time (a hang),
  - dies on a signal, or reports through AddressSanitizer/UBSan,
  - stops with "Internal error (...)" (status 3) or any status but 0,
  - changes the file that no session names, leaves a half-written
    temporary file behind, leaves a tune file that it wrote but that does
    not read back as a whole tune, or leaves its autosaved copy (kept in a
    state folder of the session's own) after a normal end,
  - (with --repaint) leaves a screen that differs from what "Repaint
    desktop" draws in its place: something drawn where no redraw clears it.

Usage:
  monkey.py --bin build-monkey-asan/bin/melodeck-headless --sessions 2000 --jobs 8
  monkey.py --bin ... --seed 1234 --show         # print the script of one seed
  monkey.py --bin ... --seed 1234 --minimise     # shrink a failing seed's script
  monkey.py --bin ... --seed 1234 --script S --keep DIR
                                  # run script S with the seed's files, keep the sandbox
Give --steps and --repaint as in the run that failed.  Failures are written
to --out (default monkey-out/) as seed-N.txt with the editor's output.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------------------
# Screen geometry of the editor.

TITLES = [(5, 23), (23, 65), (65, 107), (107, 149), (149, 215), (215, 265)]
ITEMS = [4, 6, 5, 3, 7, 2]
ACTIVE = (25, 38, 618, 166)
STAFF = (12, 22, 628, 176)

# The other formats Save... writes and Open... reads (the sound files are
# left out: a long tune makes gigabytes of them).
OTHER = ["ABC", "MID", "MUSICXML", "MXL", "LY", "abc", "mid"]

# Names typed by the sessions never hold 'Q' or '_', and Open's list offers
# no hidden file, so no session can name this one.
KEEP = ".Q_KEEP.MZK"
ALPHA = "ABCDEFGHIJKLMNOPRSTUVWXYZabcdefghijklmnoprstuvwxyz0123456789.-"
KEYS = (["Enter", "Esc", "Space", "Backspace", "Tab", "Del", "Ins", "Home", "End",
         "Left", "Right", "Up", "Down", "Ctrl+Up", "Ctrl+Down"] + ["F%d" % i for i in range(1, 11)] +
        ["Ctrl+%s" % c for c in "ABCDEFGHIJKLMNOPRSTUVWXYZ"])


# ---------------------------------------------------------------------------
# Tune files, damaged on purpose.

def rec_note(r, te=None, dots=None, pitch=None, octave=None):
    return bytes([2, r.randrange(8) if te is None else te, r.randrange(8) if dots is None else dots,
                  r.randint(1, 7) if pitch is None else pitch, r.randrange(16) if octave is None else octave])


def rec_rest(r, te=None, dots=None):
    return bytes([1, r.randrange(8) if te is None else te, r.randrange(8) if dots is None else dots])


# The marks of notation: endings, tuplets, chord symbols, lyrics, bar lines
# with marks and minor keys.
def rec_mark(r):
    k = r.randrange(6)
    if k == 0:
        return bytes([16, r.randint(1, 255), r.randint(1, 4)])
    if k == 1:
        n = r.randint(2, 9)
        return bytes([17, n, r.choice([x for x in range(1, 10) if x != n]), r.randint(1, 5)])
    if k == 2:
        t = r.choice([b"G", b"D7", b"F#m7b5", b"C/E", b"N.C."])
        return bytes([18, len(t)]) + t
    if k == 3:
        t = r.choice([b"la", b"Hal", b"lo"])
        return bytes([19, r.randrange(4), len(t)]) + t
    if k == 4:
        return bytes([20, r.randrange(8), r.randint(1, 7)])
    return bytes([21, r.randint(-7, 7) & 0xFF])


def rec_any(r):
    if r.random() < 0.3:
        return rec_mark(r)
    k = r.randrange(10)
    if k < 3:
        return rec_note(r)
    if k == 3:
        return rec_rest(r)
    if k == 4:
        return bytes([3, r.randint(1, 255), r.randint(1, 255)])
    if k == 5:
        return bytes([4, r.randint(-7, 7) & 0xFF])
    if k == 6:
        return bytes([5, r.randrange(5), r.randint(1, 7), r.randrange(16)])
    if k == 7:
        return bytes([6, r.randrange(8)])
    return bytes([8])


def tune_file(r):
    """A damaged or extreme tune, and a short description."""
    kind = r.choice(["random", "records", "truncated", "extreme", "ties", "huge", "longbar",
                     "barkinds", "times", "keys", "empty"])
    if kind == "random":
        return kind, bytes(r.randrange(256) for _ in range(r.randint(1, 400)))
    if kind == "records":
        return kind, b"".join(rec_any(r) for _ in range(r.randint(1, 300))) + b"\0"
    if kind == "truncated":
        data = b"".join(rec_any(r) for _ in range(r.randint(1, 50)))
        return kind, data[:-r.randint(1, 3)] if len(data) > 3 else data
    if kind == "extreme":
        out = b""
        for _ in range(r.randint(1, 80)):
            out += r.choice([rec_note(r, te=7, dots=7), rec_note(r, octave=r.choice([0, 15])),
                             rec_note(r, te=0, dots=7, octave=r.choice([0, 1, 14, 15])),
                             rec_rest(r, te=0, dots=7), rec_rest(r, te=7, dots=7),
                             bytes([3, r.choice([1, 255]), r.choice([1, 255])]),
                             bytes([4, r.choice([0xF9, 7])]), rec_any(r)])
        return kind, out + b"\0"
    if kind == "ties":
        n = r.randint(100, 600)
        out = rec_note(r, te=2, dots=0, pitch=1, octave=4)
        for _ in range(n):
            out += bytes([8])
            out += rec_note(r, te=r.choice([0, 2, 6, 7]), dots=r.randrange(3), pitch=1, octave=4) if r.random() < .8 else b""
        return kind, out + b"\0"
    if kind == "huge":
        n = r.choice([5000, 20000, 70000])
        piece = b"".join(rec_any(r) for _ in range(50))
        out = (piece * (n // 50 + 1))
        return kind + str(n), out + b"\0"
    if kind == "longbar":
        out = bytes([3, r.choice([1, 4, 255]), r.choice([1, 64, 128, 255])])
        out += b"".join(rec_note(r, te=7, dots=0) for _ in range(300)) + bytes([6, 0])
        return kind, out + b"\0"
    if kind == "barkinds":
        out = b""
        for _ in range(r.randint(1, 60)):
            out += r.choice([bytes([6, r.randrange(8)]), rec_note(r, te=2, dots=0), rec_rest(r, te=3, dots=0)])
        return kind, out + b"\0"
    if kind == "times":
        out = b""
        for _ in range(r.randint(1, 40)):
            out += bytes([3, r.randint(1, 255), r.randint(1, 255)]) + rec_note(r, dots=r.randrange(2))
        return kind, out + b"\0"
    if kind == "keys":
        out = b""
        for _ in range(r.randint(1, 40)):
            out += bytes([4, r.randint(-8, 7) & 0xFF]) + bytes([5, r.randrange(5), r.randint(1, 7), r.randrange(16)]) + rec_note(r)
        return kind, out + b"\0"
    return kind, b"\0"


# ---------------------------------------------------------------------------
# Scripts.

class Gen:
    def __init__(self, seed, steps):
        self.r = random.Random(seed)
        self.lines = ["key Enter", "key Enter", "wait 20"]
        self.steps = steps
        self.files = {}
        self.depth = 0           # sub-folders below the sandbox's start folder

    def add(self, s):
        self.lines.append(s)

    def click(self, x, y):
        self.add("click %d %d" % (x, y))

    def pt_in(self, box):
        return self.r.randint(box[0], box[2]), self.r.randint(box[1], box[3])

    def anywhere(self):
        return self.r.randrange(640), self.r.randrange(350)

    def key(self):
        r = self.r
        if r.random() < .5:
            self.add("key " + r.choice("yYnN0123456789abcdefgACGrRtT.=|xz-+"))
        else:
            self.add("key " + r.choice(KEYS))

    def menu(self, pane, item, release_off=False):
        x1, x2 = TITLES[pane]
        x = self.r.randint(x1 + 1, x2 - 2)
        self.add("move %d 5" % x)
        self.add("down")
        if release_off:
            self.add("move %d %d" % self.anywhere())
        else:
            self.add("move %d %d" % (x + 2, 12 + 10 * item + self.r.randint(0, 8)))
        self.add("up")

    def name(self):
        r = self.r
        choices = [lambda: r.choice(list(self.files)), lambda: r.choice(list(self.files))[:-4],
                   lambda: "", lambda: "A" * r.randint(20, 40), lambda: "..", lambda: ".", lambda: "sub",
                   lambda: "/dev/null", lambda: "/dev/full", lambda: "/dev/zero", lambda: "PIPE.MZK",
                   lambda: "my tune", lambda: "sub/x.MZK", lambda: "nosuch/x.MZK", lambda: "OUT%d" % r.randrange(3),
                   lambda: "OUT%d.MZK" % r.randrange(3), lambda: "".join(r.choice(ALPHA) for _ in range(r.randint(1, 30))),
                   lambda: "LINK.MZK", lambda: "RO.MZK", lambda: "a.b.c",
                   lambda: "OUT%d.%s" % (r.randrange(3), r.choice(OTHER))]
        return r.choice(choices)()

    def entry(self, text=None):
        r = self.r
        if text is None:
            text = self.name()
        if r.random() < .85:
            self.add("key Ctrl+Y")
        elif r.random() < .5:
            for _ in range(r.randint(1, 30)):
                self.add("key " + r.choice(["Backspace", "Del", "Left", "Right", "Home", "End"]))
        if text.strip():
            self.add("type " + text.rstrip())
        for _ in range(r.randrange(3)):
            self.key() if r.random() < .7 else self.click(*self.anywhere())
        self.add("key " + r.choice(["Enter"] * 6 + ["Esc"]) if r.random() < .9 else "click %d %d" % self.anywhere())

    # Buttons of the dialogs: the key and transpose boxes (flat, Ok, Cancel,
    # sharp), the time signature box (six signatures, Ok, Cancel), the tempo
    # box (entry, Ok, Cancel), and the pattern and colour bands.
    SPOTS = [(247, 150), (285, 150), (338, 150), (391, 150),
             (256, 90), (280, 90), (305, 90), (330, 90), (355, 90), (382, 90), (321, 146), (366, 146),
             (320, 98), (296, 131), (341, 131)] + [(x, 118) for x in range(125, 515, 24)]
    CLOSERS = [(285, 150), (338, 150), (321, 146), (366, 146), (296, 131), (341, 131), (140, 118), (300, 118)]

    def dialog(self):
        """Keys, digits and clicks into whatever box is open."""
        r = self.r
        for _ in range(r.randint(0, 8)):
            p = r.random()
            if p < .3:
                self.key()
            elif p < .8:
                x, y = r.choice(Gen.SPOTS)
                self.click(x + r.randint(-3, 3), y + r.randint(-3, 3))
            elif p < .9:
                self.click(r.randint(205, 435), r.randint(45, 200))
            else:
                self.click(*self.anywhere())
        if r.random() < .8:
            self.click(*r.choice(Gen.CLOSERS))
        else:
            self.add("key " + r.choice(["Enter", "Esc", "y", "n"]))

    def answer(self):
        self.add("key " + self.r.choice(["y", "Y", "n", "Esc", "Enter", "x"]) if self.r.random() < .9
                 else "click %d %d" % (self.r.randint(150, 490), self.r.randint(80, 280)))

    def drag(self, box):
        self.add("move %d %d" % self.pt_in(box))
        self.add("down")
        for _ in range(self.r.randint(1, 5)):
            self.add("move %d %d" % (self.pt_in(box) if self.r.random() < .8 else self.anywhere()))
        self.add("up")

    def tool(self):
        r = self.r
        t = r.randrange(26)
        c, row = t % 19, t // 19
        self.click(r.randint(16 + 32 * c, 46 + 32 * c), r.randint(230 + 32 * row, 260 + 32 * row))
        if r.random() < .3:                 # the bar-line pop-out: a choice somewhere
            self.click(*self.anywhere())
        for _ in range(r.randint(0, 12)):
            p = r.random()
            if p < .6:
                self.click(*self.pt_in(ACTIVE))
            elif p < .75:
                self.drag(ACTIVE)
            elif p < .85:
                self.add("move %d %d" % self.pt_in(ACTIVE))
            else:
                self.key()
        if r.random() < .7:
            self.click(*self.anywhere())

    def transport(self):
        r = self.r
        i = r.randrange(5)
        self.click(r.randint(16 + 28 * i, 42 + 28 * i), r.randint(195, 215))
        if i == 2:
            for _ in range(r.randint(0, 3)):
                self.add("wait %d" % r.choice([10, 100, 1000, 5000]))
                if r.random() < .5:
                    self.key()

    def open_file(self):
        self.menu(1, 0)
        r = self.r
        if r.random() < .3:
            # Open's list: names picked with the arrows, rows and the scroll
            # buttons clicked.
            for _ in range(r.randint(1, 6)):
                p = r.random()
                if p < .4:
                    self.add("key " + r.choice(["Up", "Down"]))
                elif p < .8:
                    self.click(r.randint(156, 452), r.randint(136, 216))
                else:
                    self.click(r.randint(459, 474), r.choice([140, 211]))
        name = self.r.choice(list(self.files)) if self.r.random() < .7 else self.name()
        if self.r.random() < .5 and name.endswith(".MZK"):
            name = name[:-4]
        self.entry(name)
        if self.r.random() < .3:
            self.answer()

    def chdir(self):
        r = self.r
        self.menu(1, 3)
        opts = ["sub", "nosuch", "", "A" * 60, "PIPE.MZK", "F0.MZK"]
        if self.depth > 0:
            opts += ["..", ".."]
        t = r.choice(opts)
        if t == "sub" and self.depth == 0:
            self.depth = 1
        elif t == ".." and self.depth > 0:
            self.depth -= 1
        elif t == "sub":
            t = "nosuch"
        if r.random() < .2:
            self.add("key Enter")      # the offered current folder
        else:
            self.entry(t)
        if r.random() < .5:
            self.answer()

    def command(self):
        r = self.r
        p = r.random()
        if p < .25:
            self.tool()
        elif p < .35:
            self.transport()
        elif p < .45:
            self.open_file()
        elif p < .5:
            self.menu(1, 2)
            self.entry()
            if r.random() < .5:
                self.answer()
        elif p < .53:
            self.chdir()
        elif p < .57:
            self.menu(1, 4)
            self.dialog()
            for _ in range(r.randrange(3)):
                self.add("wait %d" % r.choice([10, 500, 3000]))
                if r.random() < .3:
                    self.key()
        elif p < .6:
            self.menu(r.randrange(6), r.randrange(7), release_off=True)
        elif p < .85:
            pane = r.randrange(6)
            item = r.randrange(ITEMS[pane])
            if (pane, item) == (1, 3):
                self.chdir()
                return
            if (pane, item) in [(1, 0), (1, 2)]:
                self.menu(pane, item)
                self.entry()
                return
            self.menu(pane, item)
            self.dialog() if r.random() < .6 else self.answer()
        elif p < .9:
            self.drag(STAFF if r.random() < .5 else (0, 0, 639, 349))
        elif p < .95:
            self.click(*self.anywhere())
        else:
            self.key()
        if r.random() < .05:
            self.add("wait %d" % r.choice([0, 50, 1000]))

    def script(self, repaint=False):
        for _ in range(self.steps):
            self.command()
        if repaint:
            # Whatever the session left on the screen must be what a repaint
            # draws: end any tool, then compare the screen before and after
            # "Repaint desktop".
            self.add("# repaint check")
            self.add("click 600 330")
            self.add("key Esc")
            self.add("key Esc")
            for x, y in [(338, 150), (366, 146), (341, 131), (140, 118)]:
                self.add("click %d %d" % (x, y))
            self.add("click 600 330")
            self.add("wait 50")
            self.add("shot before")
            self.add("wait 537")
            self.add("shot still")
            self.menu(0, 3)
            self.add("move 600 330")
            self.add("wait 50")
            self.add("shot after")
            return "\n".join(self.lines) + "\n"
        if self.r.random() < .3:               # Quit at the end
            self.menu(1, 5)
            self.add("key y")
        return "\n".join(self.lines) + "\n"


def session(seed, steps, repaint=False):
    g = Gen(seed, steps)
    r = g.r
    for i in range(r.randint(1, 4)):
        desc, data = tune_file(r)
        g.files["F%d.MZK" % i] = (desc, data)
    printer = r.choice(["file", "file", "unwritable", "dir", "none", "pdf", "png"])
    deep = r.random() < .1
    text = g.script(repaint)
    return text, g.files, printer, deep


# ---------------------------------------------------------------------------
# Running.

# What the font library that printing to pages loads keeps until exit is
# its own, as in the project's sanitizer tests.
LSAN_SUPP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsan.supp")

SANITIZER = re.compile(r"(ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: UndefinedBehavior)")


def complete_tune(data):
    """Whether data reads as records up to an end byte."""
    sizes = {1: 3, 2: 5, 3: 3, 4: 2, 5: 4, 6: 2, 8: 1, 16: 3, 17: 4, 20: 3, 21: 2}
    texts = {18: 1, 19: 2}      # chord symbol, lyric: a length byte after these many
    i = 0
    while i < len(data):
        t = data[i]
        if t == 0:
            return True
        if t in texts:
            at = i + texts[t]
            if at >= len(data):
                return False
            i = at + 1 + data[at]
            continue
        if t not in sizes:
            return False
        i += sizes[t]
    return False


def png_pixels(path):
    """The palette indices of a non-interlaced 8-bit palette PNG, row by row."""
    import struct
    import zlib
    with open(path, "rb") as f:
        d = f.read()
    i, idat, w, h = 8, b"", 0, 0
    while i < len(d):
        n, t = struct.unpack(">I4s", d[i:i + 8])
        body = d[i + 8:i + 8 + n]
        if t == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif t == b"IDAT":
            idat += body
        i += 12 + n
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(w)
    for y in range(h):
        f, line = raw[y * (w + 1)], bytearray(raw[y * (w + 1) + 1:(y + 1) * (w + 1)])
        for x in range(w):
            a = line[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return rows


def screen_differs(a, b):
    """Whether two screens differ outside the leading time signature, which an
    empty staff shows after some moves and not after a repaint, and outside
    the scroll bar, which follows the moves of the window but not the edits."""
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra != rb and not 183 <= y <= 189:
            for x in range(len(ra)):
                if ra[x] != rb[x] and not (40 <= x <= 75 and 80 <= y <= 125):
                    return True
    return False


def prepare(root, files, deep):
    start = root
    if deep:
        start = os.path.join(root, "a-rather-long-folder-name-" + "x" * 40)
    os.makedirs(os.path.join(start, "sub"))
    for n, (_, data) in files.items():
        with open(os.path.join(start, n), "wb") as f:
            f.write(data)
    with open(os.path.join(start, KEEP), "wb") as f:
        f.write(bytes([4, 0, 3, 4, 4, 2, 2, 0, 1, 4, 6, 0, 0]))
    with open(os.path.join(start, "RO.MZK"), "wb") as f:
        f.write(bytes([1, 2, 0, 0]))
    os.chmod(os.path.join(start, "RO.MZK"), 0o444)
    os.mkfifo(os.path.join(start, "PIPE.MZK"))
    os.symlink("F0.MZK", os.path.join(start, "LINK.MZK"))
    return start


def snapshot(root):
    out = {}
    for d, _, fs in os.walk(root):
        for f in fs:
            p = os.path.join(d, f)
            st = os.lstat(p)
            if stat.S_ISREG(st.st_mode):
                with open(p, "rb") as fh:
                    out[os.path.relpath(p, root)] = fh.read()
    return out


def run_script(binary, text, files, printer, deep, timeout, keep_dir=None):
    root = tempfile.mkdtemp(prefix="mk", dir=keep_dir)
    # Each session keeps its autosaved copies in a state folder of its own,
    # so that a killed session's copy is never offered to another.
    state = tempfile.mkdtemp(prefix="mkstate")
    try:
        start = prepare(root, files, deep)
        with open(os.path.join(root, "script.txt"), "w") as f:
            f.write(text)
        args = [binary]
        if printer == "file":
            args += ["--printer", os.path.join(root, "out.prn")]
        elif printer == "unwritable":
            args += ["--printer", "/nonexistent-folder/out.prn"]
        elif printer in ("pdf", "png"):
            args += ["--printer", os.path.join(root, "out." + printer)]
        elif printer == "dir":
            args += ["--printer", root]
        args += ["--shots", os.path.join(root, "shots"), os.path.join(root, "script.txt")]
        before = snapshot(root)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1", MELODECK_MUTE="1", XDG_STATE_HOME=state,
                   XDG_CONFIG_HOME=os.path.join(state, "config"),
                   LSAN_OPTIONS="suppressions=" + LSAN_SUPP)
        p = subprocess.Popen(args, cwd=start, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env, start_new_session=True)
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out, err = p.communicate()
            return "hang", out.decode(errors="replace")[-2000:] + err.decode(errors="replace")[-4000:]
        out = out.decode(errors="replace")
        err = err.decode(errors="replace")
        if SANITIZER.search(err):
            m = SANITIZER.search(err)
            return "sanitizer", err[max(0, m.start() - 200):m.start() + 6000]
        if "Internal error" in out:
            return "internal", out[-2000:] + err[-2000:]
        if p.returncode != 0:
            return "status %d" % p.returncode, out[-2000:] + err[-3000:]
        shots = os.path.join(root, "shots")
        a, b = os.path.join(shots, "before.png"), os.path.join(shots, "after.png")
        still = os.path.join(shots, "still.png")
        if os.path.exists(a) and os.path.exists(b) and os.path.exists(still):
            pa, pb, ps = png_pixels(a), png_pixels(b), png_pixels(still)
            if pa == ps and screen_differs(pa, pb):
                if keep_dir is None and os.environ.get("MONKEY_SHOTS"):
                    dest = os.environ["MONKEY_SHOTS"]
                    os.makedirs(dest, exist_ok=True)
                    tag = os.path.basename(root)
                    shutil.copy(a, os.path.join(dest, tag + "-before.png"))
                    shutil.copy(b, os.path.join(dest, tag + "-after.png"))
                return "screen", "the screen differs from its repaint"
            shutil.rmtree(shots, ignore_errors=True)
        left = [f for f in os.listdir(os.path.join(state, "melodeck"))] if os.path.isdir(
            os.path.join(state, "melodeck")) else []
        if left:
            return "lost", "autosaved copies left after a normal end: %s" % " ".join(sorted(left))
        after = snapshot(root)
        for path, data in before.items():
            if os.path.basename(path) == KEEP and after.get(path) != data:
                return "lost", "%s changed or vanished" % path
        for path, data in after.items():
            if path.endswith(".prn") or path.endswith(".png") or path.endswith(".pdf") or path == "script.txt" \
                    or path == KEEP:
                continue
            if os.path.splitext(path)[1][1:].upper() in OTHER:
                continue      # another format: not read as a tune file
            if re.match(r"^\..*\.\d+\.\d+\.tmp$", os.path.basename(path)):
                return "lost", "temporary file %s left behind" % path
            if before.get(path) != data and not complete_tune(data):
                return "lost", "%s written but not a whole tune (%d bytes)" % (path, len(data))
        return None, ""
    finally:
        shutil.rmtree(state, ignore_errors=True)
        if keep_dir is None:
            shutil.rmtree(root, ignore_errors=True)


def run_seed(args, seed):
    text, files, printer, deep = session(seed, args.steps, args.repaint)
    kind, detail = run_script(args.bin, text, files, printer, deep, args.timeout)
    return seed, kind, detail


def signature(kind, detail):
    if kind == "sanitizer":
        frames = re.findall(r"#\d+ 0x[0-9a-f]+ in (\S+)", detail)
        return kind + ":" + ",".join(frames[:3])
    if kind == "internal":
        m = re.search(r"Internal error \((.*?)\) in line (\d+) of (\S+)", detail)
        return kind + ":" + (m.group(0) if m else "")
    return kind


def minimise(args, seed):
    """Drops script lines (after the two intro keys) while the same failure stays."""
    text, files, printer, deep = session(seed, args.steps, args.repaint)
    kind, detail = run_script(args.bin, text, files, printer, deep, args.timeout)
    if not kind:
        print("seed %d does not fail" % seed)
        return
    want = signature(kind, detail)
    lines = text.splitlines()
    tail = []
    if "# repaint check" in lines:
        i = lines.index("# repaint check")
        lines, tail = lines[:i], lines[i:]
    head, body = lines[:3], lines[3:]

    def fails(b):
        k, d = run_script(args.bin, "\n".join(head + b + tail) + "\n", files, printer, deep, args.timeout)
        return k and signature(k, d) == want

    n = 2
    while len(body) >= 2:
        chunk = max(1, len(body) // n)
        reduced = False
        for i in range(0, len(body), chunk):
            trial = body[:i] + body[i + chunk:]
            if fails(trial):
                body = trial
                n = max(n - 1, 2)
                reduced = True
                break
        if not reduced:
            if chunk == 1:
                break
            n = min(len(body), n * 2)
    print("# failure: " + want)
    print("# printer: %s, deep folder: %s" % (printer, deep))
    for n_, (desc, data) in files.items():
        print("# %s: %s, %d bytes: %s" % (n_, desc, len(data), data[:60].hex(" ")))
    print("\n".join(head + body + tail))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--sessions", type=int, default=100)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--seed", type=int)
    ap.add_argument("--steps", type=int, default=40)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--out", default="monkey-out")
    ap.add_argument("--show", action="store_true")
    ap.add_argument("--repaint", action="store_true",
                    help="end each session by comparing the screen with its repaint")
    ap.add_argument("--minimise", action="store_true")
    ap.add_argument("--script", help="with --seed: run this script with the seed's files")
    ap.add_argument("--keep", help="with --script: leave the sandbox (files, shots) under this folder")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)

    if args.seed is not None and args.show:
        text, files, printer, deep = session(args.seed, args.steps, args.repaint)
        for n, (desc, data) in files.items():
            print("# %s: %s, %d bytes" % (n, desc, len(data)))
        print("# printer: %s, deep folder: %s" % (printer, deep))
        sys.stdout.write(text)
        return 0
    if args.seed is not None and args.script:
        _, files, printer, deep = session(args.seed, args.steps, args.repaint)
        with open(args.script) as f:
            text = f.read()
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
        kind, detail = run_script(args.bin, text, files, printer, deep, args.timeout,
                                  keep_dir=os.path.abspath(args.keep) if args.keep else None)
        print(kind or "ok", detail)
        return 1 if kind else 0
    if args.seed is not None and args.minimise:
        minimise(args, args.seed)
        return 0

    seeds = [args.seed] if args.seed is not None else range(args.first, args.first + args.sessions)
    failures = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
        for seed, kind, detail in ex.map(lambda s: run_seed(args, s), seeds):
            if kind:
                sig = signature(kind, detail)
                failures.setdefault(sig, []).append(seed)
                os.makedirs(args.out, exist_ok=True)
                with open(os.path.join(args.out, "seed-%d.txt" % seed), "w") as f:
                    f.write("%s\n\n%s\n" % (sig, detail))
                print("seed %d: %s" % (seed, sig), flush=True)
    print("%d sessions, %d failed" % (len(seeds), sum(len(v) for v in failures.values())))
    for sig, ss in failures.items():
        print("  %s: seeds %s" % (sig, " ".join(map(str, ss[:10]))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
