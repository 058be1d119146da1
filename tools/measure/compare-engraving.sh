#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Our engraving beside the music typesetter's: each fixture tune of
# tests/engrave/fixtures (melody texts) is saved as a tune file, engraved
# with `mzk engrave` to PNG, exported with `mzk export` to LilyPond and set
# by `lilypond --png`; the first pages of the two are put side by side
# (ours on the left) in OUT/NAME-pair.png, and the page counts listed.
# Usage: tools/measure/compare-engraving.sh [BUILD_DIR] [OUT_DIR]
set -e
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-$build/compare-engraving}")
here=$(dirname "$(realpath "$0")")
fixtures=$here/../../tests/engrave/fixtures
mzk=$build/bin/mzk
text2mzk=$build/bin/melody-text-mzk
for t in "$mzk" "$text2mzk"; do
    [ -x "$t" ] || { echo "no $t: build the project (with its tests) first" >&2; exit 1; }
done
command -v lilypond >/dev/null || { echo "lilypond is not installed" >&2; exit 1; }
montage=$(command -v montage-im6.q16 || command -v montage)
mkdir -p "$out"
dpi=110

for f in jig waltz hornpipe accidentals bass long; do
    clef=treble
    [ "$f" = bass ] && clef=bass
    "$text2mzk" "$fixtures/$f.txt" "$out/$f.MZK"
    rm -f "$out/$f"-ours*.png "$out/$f"-ly*.png
    "$mzk" engrave "$out/$f.MZK" "$out/$f-ours.png" --title "$f" --tempo 120 --clef $clef --dpi $dpi
    "$mzk" export "$out/$f.MZK" "$out/$f.ly" --title "$f" --tempo 120 2>"$out/$f.export-notes"
    # the export has no clef of its own choosing: the bass tune is set in the bass clef
    [ "$clef" = bass ] && sed -i 's/\\clef treble/\\clef bass/' "$out/$f.ly"
    (cd "$out" && lilypond -dno-point-and-click -dresolution=$dpi --png -o "$f-ly" "$f.ly" >"$f.lilypond-log" 2>&1)
    ours=$(ls "$out/$f"-ours*.png | sort -V | head -1)
    theirs=$(ls "$out/$f"-ly*.png | sort -V | head -1)
    "$montage" "$ours" "$theirs" -tile 2x1 -geometry +8+0 -background '#888888' "$out/$f-pair.png"
    echo "$f: ours $(ls "$out/$f"-ours*.png | wc -l) pages, LilyPond $(ls "$out/$f"-ly*.png | wc -l) pages -> $out/$f-pair.png"
done
