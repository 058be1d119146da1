#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What each library adds to the web build's WebAssembly.

Usage: tools/measure/web_wasm_sizes.py WEB_BUILD [DEPS] [TARGET]

WEB_BUILD is a web build (emcmake cmake; tests/web makes one in
DESKTOP_BUILD/web-node), DEPS the libraries of scripts/build-web-deps.sh
(build-web/deps unless given), TARGET the program (mzk unless given).  The
program is linked once more with its function names kept; each function's
code in the optimised module is counted to the archive that defines its
name (llvm-nm), our subsystems' archives included, the rest to the C and
C++ libraries.  The sizes are the code section's, before compression.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

web = os.path.abspath(sys.argv[1])
src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
deps = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(src, "build-web", "deps")
target = sys.argv[3] if len(sys.argv) > 3 else "mzk"
env = dict(os.environ, NODE_PATH="/usr/share/nodejs")


def leb(d, i):
    r = s = 0
    while True:
        b = d[i]
        i += 1
        r |= (b & 0x7F) << s
        s += 7
        if b < 0x80:
            return r, i


def functions(path):
    """(name, code bytes) of each function defined in the module."""
    d = open(path, "rb").read()
    i, imported, bodies, names = 8, 0, [], {}
    while i < len(d):
        sid = d[i]
        size, i = leb(d, i + 1)
        start = i
        if sid == 2:  # imports: functions among them come first in the index space
            n, j = leb(d, i)
            for _ in range(n):
                for _ in range(2):
                    ln, j = leb(d, j)
                    j += ln
                kind = d[j]
                j += 1
                if kind == 0:
                    _, j = leb(d, j)
                    imported += 1
                elif kind == 1:
                    j += 1
                    flags, j = leb(d, j)
                    _, j = leb(d, j)
                    if flags & 1:
                        _, j = leb(d, j)
                elif kind == 2:
                    flags, j = leb(d, j)
                    _, j = leb(d, j)
                    if flags & 1:
                        _, j = leb(d, j)
                else:
                    j += 2
        elif sid == 10:
            n, j = leb(d, i)
            for _ in range(n):
                ln, k = leb(d, j)
                bodies.append(k + ln - j)
                j = k + ln
        elif sid == 0:
            ln, j = leb(d, i)
            if d[j:j + ln] == b"name":
                j += ln
                while j < start + size:
                    sub = d[j]
                    sl, j = leb(d, j + 1)
                    if sub == 1:
                        n, k = leb(d, j)
                        for _ in range(n):
                            idx, k = leb(d, k)
                            ln2, k = leb(d, k)
                            names[idx] = d[k:k + ln2].decode("utf-8", "replace")
                            k += ln2
                    j += sl
        i = start + size
    return [(names.get(imported + n, "?"), b) for n, b in enumerate(bodies)]


def archives():
    libs = [os.path.join(deps, "lib", f) for f in sorted(os.listdir(os.path.join(deps, "lib"))) if f.endswith(".a")]
    for root, _, files in os.walk(web):
        libs += [os.path.join(root, f) for f in files if f.startswith("libmdk_") and f.endswith(".a")]
    owner = {}
    for lib in libs:
        if os.path.islink(lib):
            continue
        out = subprocess.run(["llvm-nm", "-C", "--defined-only", lib], capture_output=True, text=True).stdout
        name = re.sub(r"^lib|\.a$", "", os.path.basename(lib))
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1] in "tTwW":
                owner.setdefault(parts[2], name)
    return owner


cmd = subprocess.run(["ninja", "-C", web, "-t", "commands", "bin/%s.js" % target], capture_output=True,
                     text=True, check=True).stdout.strip().splitlines()[-1]
args = shlex.split(cmd.split("&&")[1])
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, target + ".js")
    args[args.index("-o") + 1] = out
    subprocess.run(args + ["--profiling-funcs"], cwd=web, env=env, check=True)
    funcs = functions(os.path.join(tmp, target + ".wasm"))
owner = archives()
sums = {}
for name, size in funcs:
    lib = owner.get(name, "C and C++ libraries")
    sums[lib] = sums.get(lib, 0) + size
total = sum(sums.values())
shipped = os.path.getsize(os.path.join(web, "bin", target + ".wasm"))
print("%s.wasm: %d bytes (%d in functions' code)" % (target, shipped, total))
for lib, size in sorted(sums.items(), key=lambda kv: -kv[1]):
    print("%-24s %8d  %5.1f%%" % (lib, size, 100.0 * size / total))
