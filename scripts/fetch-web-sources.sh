#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fetches the Debian source packages of the libraries that the web build
# compiles to WebAssembly (scripts/build-web-deps.sh builds them; it never
# downloads).  The sources come from Debian's archive through apt-get, with a
# source list of our own: the system's apt configuration is left as it is.
# What is already fetched is kept.
#
#   scripts/fetch-web-sources.sh [--check] [FOLDER]   (default /usr/src/melodeck-web)
#
# With --check nothing is fetched: the status says whether every source is
# there (0) or not (1).
set -eu
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
dest=${1:-${MELODECK_WEB_SOURCES:-/usr/src/melodeck-web}}
# The source packages, in the order the libraries are built.
pkgs=(zlib libpng1.6 freetype pixman cairo libxml2 libzip pugixml libogg libvorbis opus flac libsndfile)

have() { ls "$dest/$1"_*.orig.tar.* >/dev/null 2>&1; }
missing=()
for p in "${pkgs[@]}"; do have "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0
[ $check -eq 1 ] && exit 1

command -v dpkg-source >/dev/null || { echo "fetch-web-sources: dpkg-source (dpkg-dev) is needed" >&2; exit 1; }
mkdir -p "$dest"
apt_dir="$dest/.apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
. /etc/os-release
suite=${VERSION_CODENAME:-bookworm}
cat >"$apt_dir/sources/debian-src.sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
echo "Fetching the Debian sources of: ${missing[*]}"
apt-get "${opts[@]}" -qq update
cd "$dest"
for p in "${missing[@]}"; do
  # A package whose Debian changes cannot be had still brings its upstream
  # source, which the build script then takes alone.
  apt-get "${opts[@]}" -qq source --download-only "$p" >/dev/null 2>"$apt_dir/$p.log" || true
  have "$p" || { echo "fetch-web-sources: no source for $p (see $apt_dir/$p.log)" >&2; exit 1; }
done
