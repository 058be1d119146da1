#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web build's formats write the same bytes as the desktop build's: mzk is
# built with emscripten for node (against scripts/build-web-deps.sh's
# libraries) and both write every format from one tune, read the exports
# back, print and engrave it and make its sound; every file must match byte
# for byte (the times a PDF and a compressed MusicXML file say they were
# written aside, which differ between two runs of the same build).
#
#   formats_in_node.sh SOURCE-DIR WEB-BUILD-DIR DESKTOP-MZK
# Status 77 (skipped) where Debian's emscripten is not installed, or the
# libraries' Debian sources could not be fetched.
set -euo pipefail
src=$1 web=$2 mzk=$3
if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  echo "SKIPPED: emcc (Debian's emscripten) or node is not installed, so the web build of the formats is not checked"
  exit 77
fi
if ! bash "$src/scripts/fetch-web-sources.sh" --check; then
  echo "SKIPPED: the Debian sources of the web build's libraries are not there (scripts/install-deps.sh fetches them; Debian's archive gave none)"
  exit 77
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
deps="$src/build-web/deps"
bash "$src/scripts/build-web-deps.sh" "$deps" | grep -v '^build-web-deps: the libraries' || true
[ -f "$deps/lib/libcairo.a" ] || { echo "the web libraries were not built (see $deps/logs)"; exit 1; }
if [ ! -f "$web/CMakeCache.txt" ]; then
  emcmake cmake -S "$src" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELODECK_WEB_DEPS="$deps" >"$web.configure.log" 2>&1 ||
    { tail -30 "$web.configure.log"; exit 1; }
fi
cmake --build "$web" --target mzk -j "${JOBS:-6}" >"$web.build.log" 2>&1 || { tail -40 "$web.build.log"; exit 1; }
if grep -q 'warning:' "$web.build.log"; then
  echo "the web build warns:"; grep -A3 'warning:' "$web.build.log" | head -40; exit 1
fi
webmzk="$web/bin/mzk.js"

tune="$src/tests/web/fixture.mzk"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/desktop" "$work/web"
export MELODECK_PAPER=a4 LC_ALL=C
# run BUILD ARGS...: mzk of the build BUILD in its own folder.
run() {
  local where=$1
  shift
  if [ "$where" = desktop ]; then
    (cd "$work/desktop" && "$mzk" "$@")
  else
    (cd "$work/web" && node "$webmzk" "$@")
  fi
}
for b in desktop web; do
  for ext in mid musicxml mxl abc ly; do
    run $b export "$tune" "tune.$ext" --title "Web and desktop" --tempo 96
  done
  for ext in mid musicxml mxl abc; do
    run $b import "tune.$ext" "back-$ext.mzk" >"$work/$b/import-$ext.out" 2>&1
  done
  run $b autobar "$tune" barred.mzk
  run $b print "$tune" printed.prn --title "Web and desktop"
  run $b print "$tune" printed.pdf --title "Web and desktop"
  run $b print "$tune" printed.png --title "Web and desktop"
  run $b render printed.prn rendered.pdf
  run $b render printed.prn rendered.png
  run $b engrave "$tune" engraved.pdf --title "Web and desktop"
  run $b engrave "$tune" engraved.svg --title "Web and desktop"
  run $b engrave "$tune" engraved.png --title "Web and desktop" --dpi 150
  run $b wav "$tune" sound.wav --tempo 240
  run $b wav "$tune" sound.flac --tempo 240
done

python3 - "$work" <<'PY'
import io, os, re, struct, sys, zipfile
work = sys.argv[1]


def without_zip_times(data):
    """The zip archive with the entries' times (when it was written) cleared."""
    out = bytearray(data)
    z = zipfile.ZipFile(io.BytesIO(data))
    for info in z.infolist():
        out[info.header_offset + 10:info.header_offset + 14] = bytes(4)
    end = data.rfind(b"PK\x05\x06")
    count, size, at = struct.unpack("<HII", data[end + 10:end + 20])
    for _ in range(count):
        n, m, k = struct.unpack("<HHH", data[at + 28:at + 34])
        out[at + 12:at + 16] = bytes(4)
        at += 46 + n + m + k
    return bytes(out)


d, w = os.path.join(work, "desktop"), os.path.join(work, "web")
names = sorted(os.listdir(d))
bad = []
if names != sorted(os.listdir(w)):
    bad.append("files: desktop %s, web %s" % (names, sorted(os.listdir(w))))
stamp = re.compile(rb"/CreationDate \(D:\d+Z\)")
for n in names:
    a = open(os.path.join(d, n), "rb").read()
    p = os.path.join(w, n)
    b = open(p, "rb").read() if os.path.exists(p) else None
    if n.endswith(".pdf") and b is not None:
        a, b = stamp.sub(b"/CreationDate ()", a), stamp.sub(b"/CreationDate ()", b)
    if n.endswith(".mxl") and b is not None:
        a, b = without_zip_times(a), without_zip_times(b)
    if a != b:
        at = next((i for i in range(min(len(a), len(b or b""))) if a[i] != b[i]), min(len(a), len(b or b"")))
        bad.append("%s differs (desktop %d bytes, web %s bytes, first at %d)" % (n, len(a), len(b) if b is not None else "no", at))
    elif not a and not n.endswith(".out"):
        bad.append("%s is empty" % n)
for line in bad:
    print(line)
print("%d files compared, %d differ" % (len(names), len(bad)))
sys.exit(1 if bad else 0)
PY
