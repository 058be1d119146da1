#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libraries of the formats for WebAssembly with Debian's
# emscripten: static archives, no exceptions, into build-web/deps/ (include/,
# lib/, lib/pkgconfig/).  The sources are Debian's own source packages, which
# scripts/install-deps.sh fetches (scripts/fetch-web-sources.sh); this script
# never downloads.  Where a library must change to work in WebAssembly, the
# change is a patch of ours in scripts/web-patches/.  A library already built
# (same source version, same flags, same recipe) is skipped.
#
#   scripts/build-web-deps.sh [PREFIX]    (default build-web/deps)
#
# Environment: MELODECK_WEB_SOURCES (default /usr/src/melodeck-web), JOBS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$root/build-web/deps}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
sources=${MELODECK_WEB_SOURCES:-/usr/src/melodeck-web}
jobs=${JOBS:-$(nproc)}

command -v emcc >/dev/null || { echo "build-web-deps: emcc (Debian's emscripten) is not installed" >&2; exit 1; }
[ -d "$sources" ] || { echo "build-web-deps: no sources in $sources: run scripts/install-deps.sh" >&2; exit 1; }

# One build at a time into one prefix (make web and the tests may both ask).
exec 9>"$prefix/.lock"
flock 9

# emcc's optimiser runs on Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export CFLAGS="-O2 -fno-exceptions"
export CXXFLAGS="-O2 -fno-exceptions"
# emconfigure and emcmake hand this to pkg-config before emscripten's own.
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
work="$prefix/src"
stamps="$prefix/stamps"
logs="$prefix/logs"
mkdir -p "$work" "$stamps" "$logs" "$prefix/include" "$prefix/lib/pkgconfig"
# A library is built again when its source version, the flags, emcc or the
# way this script builds it change.
flagsum=$(printf '%s %s' "$CFLAGS" "$(emcc -dumpversion)" | sha1sum | cut -c1-12)
recipe() {
  local body
  body=$(declare -f "$1")
  { echo "$body"
    case $body in *cmake_lib*) declare -f cmake_lib ;; esac
    case $body in *configure_lib*) declare -f configure_lib ;; esac
    case $body in *web-patches*) cat "$root"/scripts/web-patches/*.patch ;; esac
    echo "$flagsum"; } | sha1sum | cut -c1-12
}

# unpack PKG: the Debian source package PKG (with Debian's changes where they
# were fetched, upstream alone where not) into $work; sets $dir and $version.
unpack() {
  local pkg=$1 dsc orig
  dsc=$(ls "$sources/${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1)
  [ -n "$dsc" ] || { echo "build-web-deps: no source package $pkg in $sources: run scripts/install-deps.sh" >&2; exit 1; }
  version=$(sed -n 's/^Version: //p' "$dsc")
  dir="$work/$pkg-$version"
  rm -rf "$dir"
  if ! dpkg-source --no-check --no-copy -x "$dsc" "$dir" >"$logs/$pkg.unpack.log" 2>&1; then
    # The Debian changes were not to be had: the upstream source alone.
    rm -rf "$dir"
    orig=$(ls "$sources/${pkg}"_*.orig.tar.* | grep -v '\.asc$' | grep -v 'orig-' | head -1)
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
  fi
}

built() { [ -f "$stamps/$1-$version-$(recipe "$2")" ]; }
done_() { rm -f "$stamps/$1"-*; touch "$stamps/$1-$version-$(recipe "$2")"; }

# step NAME PKG FUNCTION: builds NAME from the source package PKG with
# FUNCTION (run in the unpacked source) unless it is built already.
step() {
  local name=$1 pkg=$2 fn=$3 dsc
  dsc=$(ls "$sources/${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1)
  version=$(sed -n 's/^Version: //p' "$dsc" 2>/dev/null || true)
  if [ -n "$version" ] && built "$name" "$fn"; then
    return
  fi
  local t0=$SECONDS
  unpack "$pkg"
  echo "build-web-deps: $name $version"
  # (not under "if": a failing command inside must stop the build)
  local rc=0
  set +e
  (set -e; cd "$dir"; "$fn") >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "build-web-deps: building $name failed; the end of $logs/$name.log:" >&2
    tail -30 "$logs/$name.log" >&2
    exit 1
  fi
  rm -rf "$dir"
  done_ "$name" "$fn"
  echo "build-web-deps: $name built in $((SECONDS - t0)) s"
}

# The programs that CMake's checks run go to node, without its fetch (which
# emscripten's loader would take for the browser's).
cmake_lib() {
  emcmake cmake -S . -B _build -G Ninja "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG "$@"
  cmake --build _build -j "$jobs"
  cmake --install _build
}

# configure_lib SUBDIR CONFIGURE-OPTION...: the library in SUBDIR alone is
# built and installed (not its tests and demos), and its pkg-config file.
configure_lib() {
  local sub=$1
  shift
  # Debian's changes to configure.ac and Makefile.am concern its own shared
  # build; the generated files stay as they are, not made again.
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name config.h.in \) -exec touch {} +
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
  emconfigure ./configure --prefix="$prefix" --enable-static --disable-shared \
    --libdir="$prefix/lib" "$@"
  emmake make -C "$sub" -j "$jobs"
  emmake make -C "$sub" install
  if grep -q "^install-pkgconfigDATA:" Makefile; then emmake make install-pkgconfigDATA; fi
}

build_zlib() {
  # zlib's own CMake build also makes a shared library; the static one alone:
  local o=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc $CFLAGS -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$f.c" -o "$f.o"
    o+=("$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${o[@]}"
  cp zlib.h zconf.h "$prefix/include/"
  local v
  v=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: $v
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}

build_png() {
  cmake_lib -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_PROGRAMS=ON
}

build_freetype() {
  cmake_lib -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_pixman() {
  configure_lib pixman --host=wasm32-unknown-emscripten --disable-openmp --disable-gtk --disable-libpng --disable-mmx --disable-sse2 --disable-ssse3 \
    --disable-vmx --disable-arm-simd --disable-arm-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-loongson-mmi \
    --disable-timers --disable-gnuplot
}

build_cairo() {
  local p
  for p in "$root"/scripts/web-patches/cairo-*.patch; do
    patch -p1 <"$p"
  done
  # No windows, fonts through FreeType alone (no fontconfig), no threads.
  # (its config.sub predates the emscripten triplet)
  configure_lib src --host=wasm32-unknown-linux --enable-ft=yes --enable-fc=no --enable-png=yes --enable-pdf=yes --enable-svg=yes --enable-ps=yes \
    --enable-script=no --enable-interpreter=no --enable-xlib=no --enable-xlib-xrender=no --enable-xcb=no \
    --enable-xlib-xcb=no --enable-xcb-shm=no --enable-gobject=no --enable-trace=no --enable-symbol-lookup=no \
    --enable-gtk-doc=no --enable-egl=no --enable-glx=no --enable-gl=no --enable-tee=no --enable-xml=no \
    --disable-valgrind --without-x ax_cv_c_float_words_bigendian=no
}

build_libxml2() {
  cmake_lib -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_MODULES=OFF -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libzip() {
  cmake_lib -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_pugixml() {
  cmake_lib -DPUGIXML_NO_EXCEPTIONS=ON -DBUILD_TESTING=OFF -DPUGIXML_BUILD_TESTS=OFF
}

build_ogg() { cmake_lib -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF; }
build_vorbis() { cmake_lib -DBUILD_TESTING=OFF; }
build_opus() {
  # (its release lacks a file its CMake build includes: the configure script;
  # its config.sub predates the emscripten triplet)
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name config.h.in \) -exec touch {} +
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" emconfigure ./configure --prefix="$prefix" \
    --host=wasm32-unknown-linux --enable-static --disable-shared --disable-doc --disable-extra-programs \
    --disable-stack-protector --disable-intrinsics --disable-rtcd
  emmake make -j "$jobs" libopus.la
  emmake make install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA
}
build_flac() {
  cmake_lib -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
}
build_sndfile() {
  cmake_lib -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_MANPAGES=OFF
}

# group STEP...: the steps ("NAME PKG FUNCTION") side by side, each in its
# own folder with its own log; the group fails when one of them does.
group() {
  local pids=() p failed=0
  for s in "$@"; do
    # shellcheck disable=SC2086
    step $s &
    pids+=($!)
  done
  for p in "${pids[@]}"; do
    wait "$p" || failed=1
  done
  [ $failed -eq 0 ] || exit 1
}

# In the order of what each needs (everything needs zlib).
group "zlib zlib build_zlib"
group "libpng libpng1.6 build_png" "freetype freetype build_freetype" "pixman pixman build_pixman" \
  "libxml2 libxml2 build_libxml2" "libzip libzip build_libzip" "pugixml pugixml build_pugixml" \
  "ogg libogg build_ogg" "opus opus build_opus"
group "cairo cairo build_cairo" "vorbis libvorbis build_vorbis" "flac flac build_flac"
group "sndfile libsndfile build_sndfile"
echo "build-web-deps: the libraries are in $prefix"
