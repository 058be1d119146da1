#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Melodeck need,
# leaving alone whatever is already there.
set -eu
pkgs=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev
  console-data console-setup-linux hershey-fonts-data   # fonts: the console ones are read in at build time
  xvfb xdotool imagemagick x11-utils python3 libxtst-dev
  libpugixml-dev libxml2-dev libzip-dev libcairo2-dev libsndfile1-dev libfreetype-dev libfontconfig-dev
  lilypond-fonts   # the engraver's music font, read at run time
  libfluidsynth-dev fluidsynth timgm6mb-soundfont   # the sampled instruments, the command line that checks them, the small sound font
  libxml2-utils abcmidi abcm2ps lilypond musescore3 python3-mido python3-numpy python3-pil
  qpdf poppler-utils sox flac fonts-dejavu-core
  nodejs chromium   # the web page: the browser its test drives (puppeteer-core, from npm)
  desktop-file-utils xdg-utils shared-mime-info dpkg-dev fakeroot file mandoc
  libfile-mimeinfo-perl lintian python3-debian
  emscripten node-acorn   # the web build (scripts/build-web-deps.sh, make web); emcc's optimiser needs acorn
)
# npm installs puppeteer-core for the web page's test; a Node.js that brings
# its own npm needs no Debian one (they would conflict).
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The Debian source packages of the libraries that the web build compiles to
# WebAssembly (kept once fetched).  Where Debian's archive gives no sources,
# everything else still builds and the web tests say they are skipped.
$SUDO bash "$(dirname "$0")/fetch-web-sources.sh" ||
  echo "install-deps: the sources of the web build's libraries could not be fetched; the web build and its tests are left out" >&2
