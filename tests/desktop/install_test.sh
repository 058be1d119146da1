#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Melodeck into a scratch DESTDIR and checks what a desktop sees:
# the programs, the menu entry, the tune file type by name, the icons, the
# manual pages; then uninstalls it.  With --make it goes through the
# project's make install, make uninstall and make deb (CI); otherwise
# through CMake's install and the uninstall script (ctest).
#   install_test.sh [--make] SOURCE_DIR BUILD_DIR
set -u
MODE=cmake
if [ "${1:-}" = --make ]; then MODE=make; shift; fi
SRC=$(readlink -f "$1"); BUILD=$(readlink -f "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

install_into() { # DESTDIR PREFIX
    if [ $MODE = make ]; then
        make -s -C "$SRC" install BUILD="$BUILD" DESTDIR="$1" PREFIX="$2" >"$WORK/install.log" 2>&1
    else
        DESTDIR="$1" cmake --install "$BUILD" --prefix "$2" --strip >"$WORK/install.log" 2>&1
    fi || { cat "$WORK/install.log"; fail "install into $1$2"; }
}
uninstall_from() { # DESTDIR PREFIX
    if [ $MODE = make ]; then
        make -s -C "$SRC" uninstall BUILD="$BUILD" DESTDIR="$1" PREFIX="$2" >"$WORK/uninstall.log" 2>&1
    else
        DESTDIR="$1" cmake -DPREFIX="$2" -P "$SRC/desktop/uninstall.cmake" >"$WORK/uninstall.log" 2>&1
    fi || { cat "$WORK/uninstall.log"; fail "uninstall from $1$2"; }
}

EXPECTED="bin/melodeck
bin/melodeck-headless
bin/mzk
share/applications/melodeck.desktop
share/doc/melodeck/changelog.Debian.gz
share/doc/melodeck/copyright
share/icons/hicolor/128x128/apps/melodeck.png
share/icons/hicolor/128x128/mimetypes/application-x-melodeck-tune.png
share/icons/hicolor/16x16/apps/melodeck.png
share/icons/hicolor/16x16/mimetypes/application-x-melodeck-tune.png
share/icons/hicolor/256x256/apps/melodeck.png
share/icons/hicolor/256x256/mimetypes/application-x-melodeck-tune.png
share/icons/hicolor/32x32/apps/melodeck.png
share/icons/hicolor/32x32/mimetypes/application-x-melodeck-tune.png
share/icons/hicolor/48x48/apps/melodeck.png
share/icons/hicolor/48x48/mimetypes/application-x-melodeck-tune.png
share/man/man1/melodeck-headless.1.gz
share/man/man1/melodeck.1.gz
share/man/man1/mzk.1.gz
share/mime/packages/melodeck.xml"

# ---- install under the default prefix
ROOT=$WORK/root
PREFIX=/usr/local
install_into "$ROOT" $PREFIX
P=$ROOT$PREFIX
got=$(cd "$P" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$(echo "$EXPECTED" | LC_ALL=C sort)" ] || fail "installed files differ:
$(diff <(echo "$EXPECTED" | LC_ALL=C sort) <(echo "$got"))"

"$P/bin/mzk" --help >/dev/null || fail "installed mzk does not run"
[ "$("$P/bin/melodeck" --version)" = "melodeck 1.0" ] || fail "installed melodeck --version"
"$P/bin/melodeck-headless" - </dev/null >/dev/null 2>&1 || true
desktop-file-validate "$P/share/applications/melodeck.desktop" || fail "desktop file not valid"
xmllint --noout "$P/share/mime/packages/melodeck.xml" || fail "type file not XML"
for m in "$P"/share/man/man1/*.1.gz; do
    out=$(mandoc -Tlint -W warning "$m") || fail "mandoc: $m: $out"
    [ -z "$out" ] || fail "mandoc: $out"
done
for s in 16 32 48 128 256; do
    file "$P/share/icons/hicolor/${s}x$s/apps/melodeck.png" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" ||
        fail "icon $s: $(file "$P/share/icons/hicolor/${s}x$s/apps/melodeck.png")"
done

# ---- what the desktop makes of it, with the caches its packages would build
SHARE=$P/share
XDG_DATA_DIRS="$SHARE" update-mime-database "$SHARE/mime" || fail "update-mime-database"
update-desktop-database "$SHARE/applications" || fail "update-desktop-database"
mkdir -p "$WORK/home/data" "$WORK/home/config" "$WORK/files"
printf '\x02\x02\x00\x01\x04\x00' >"$WORK/files/TUNE.MZK"
cp "$WORK/files/TUNE.MZK" "$WORK/files/song.mzk"
desk() { # runs xdg-mime in a desktop that knows only the scratch tree and the system's base types
    env -i PATH="$PATH" HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
        XDG_DATA_DIRS="$SHARE:/usr/share" "$@"
}
for f in TUNE.MZK song.mzk; do
    t=$(desk xdg-mime query filetype "$WORK/files/$f")
    [ "$t" = application/x-melodeck-tune ] || fail "xdg-mime query filetype $f gives '$t'"
    t=$(desk XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$WORK/files/$f")
    [ "$t" = application/x-melodeck-tune ] || fail "xdg-mime (GNOME) query filetype $f gives '$t'"
done
d=$(desk xdg-mime query default application/x-melodeck-tune)
[ "$d" = melodeck.desktop ] || fail "xdg-mime query default gives '$d'"

bytes=$(cd "$P" && stat -c %s $EXPECTED | awk '{s += $1} END {print s}')
echo "installed: $(echo "$EXPECTED" | wc -l) files, $bytes bytes"

# ---- uninstall leaves none of the files behind
uninstall_from "$ROOT" $PREFIX
left=$(cd "$P" && for f in $EXPECTED; do [ -e "$f" ] && echo "$f"; done)
[ -z "$left" ] || fail "left after uninstall: $left"

# ---- the Debian package holds the same files in the same places as an
# install under /usr
if [ $MODE = make ]; then
    rm -f "$BUILD"/melodeck_*.deb
    make -s -C "$SRC" deb BUILD="$BUILD" >"$WORK/deb.log" 2>&1 || { cat "$WORK/deb.log"; fail "make deb"; }
    DEB=$(ls "$BUILD"/melodeck_*.deb)
    install_into "$WORK/usr-root" /usr
    want=$(cd "$WORK/usr-root" && find . -type f | LC_ALL=C sort)
    have=$(dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
    [ "$want" = "$have" ] || fail "package files differ from the install:
$(diff <(echo "$want") <(echo "$have"))"
    mkdir "$WORK/x" && dpkg-deb -x "$DEB" "$WORK/x"
    deps=$(dpkg-deb -f "$DEB" Depends)
    for p in libsdl2-2.0-0 libpng16-16 libc6 hershey-fonts-data lilypond-fonts fonts-dejavu-core libfreetype6 libfontconfig1; do
        echo "$deps" | grep -q "$p" || fail "Depends lacks $p: $deps"
    done
    # nothing that asks a question on installing (console-data asks for a
    # keymap): the console fonts are built into the programs
    for p in console-data console-setup-linux console-setup keyboard-configuration; do
        echo "$deps" | grep -qw "$p" && fail "Depends names $p: $deps"
    done
    maint=$(dpkg-deb -f "$DEB" Maintainer)
    case "$maint" in *localhost*|"") fail "Maintainer: '$maint'" ;; esac
    # the licence in Debian's machine-readable format, and a changelog that
    # Debian's tools read, of the package's version
    /usr/bin/python3 - "$WORK/x/usr/share/doc/melodeck/copyright" <<'PY' || fail "copyright file"
import sys
from debian import copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = copyright.Copyright(f, strict=True)
files = c.find_files_paragraph("src/main.cpp")
assert files and files.license.synopsis == "GPL-3+", files
fonts = c.find_files_paragraph("build/platform/console_fonts.cpp")
assert fonts and fonts.license.synopsis == "GPL-2+ and public-domain", fonts
schema = c.find_files_paragraph("tests/interchange/musicxml-4.0/musicxml.xsd")
assert schema and "MusicXML" in schema.copyright, schema
texts = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
for name in ("GPL-3+", "GPL-2+", "public-domain", "W3C-FSA"):
    assert texts.get(name), name
PY
    zcat "$WORK/x/usr/share/doc/melodeck/changelog.Debian.gz" >"$WORK/changelog"
    [ "$(dpkg-parsechangelog -l "$WORK/changelog" -S Version)" = "$(dpkg-deb -f "$DEB" Version)" ] ||
        fail "changelog version differs from the package's"
    cmp -s "$WORK/x/usr/share/doc/melodeck/copyright" "$SRC/desktop/copyright" || fail "packaged copyright differs"
    # Debian's own package checker finds no error and no warning (the package
    # is not uploaded to Debian, so its first changelog entry closes no bug)
    lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$DEB" >"$WORK/lintian.log" 2>&1 ||
        { cat "$WORK/lintian.log"; fail "lintian"; }
    # the binaries in the package are the installed ones, stripped alike
    cmp -s "$WORK/x/usr/bin/mzk" "$WORK/usr-root/usr/bin/mzk" || fail "packaged mzk differs from the installed one"
    # apt can satisfy the dependencies (a simulation: nothing is installed)
    if command -v apt-get >/dev/null; then
        apt-get install -s -q "$DEB" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install -s"; }
    fi
    echo "package: $(basename "$DEB"), $(stat -c %s "$DEB") bytes, Installed-Size $(dpkg-deb -f "$DEB" Installed-Size) KiB"
fi
echo "PASS"
