#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Everything a build shows, prints, sounds and writes, into one folder, so
# that two builds can be compared file by file:
#
#   tools/compare-outputs.sh BUILD OUTDIR
#   diff -r OLD-OUTDIR NEW-OUTDIR
#
# OUTDIR gets
#   fixtures/      the tunes everything below starts from (made here, byte by
#                  byte, from the melody texts of this script)
#   mzk/           for each tune: mzk dump, print (.prn, .pdf, .png), render
#                  of the printer bytes, wav (.wav, .flac, another tempo),
#                  export in every format (with and without --tempo/--title),
#                  import of every export, autobar; log.txt has every
#                  command's exit status and messages
#   editor/NAME/   one scripted session of the headless editor each: the
#                  script, the screen shots, the tones played, the printer's
#                  bytes, the files it saved, its status and messages
#
# The sessions run in one fixed scratch folder (a lock keeps two runs apart),
# so that nothing the editor shows depends on where OUTDIR is.  A second run
# of the same build gives the same OUTDIR.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD OUTDIR" >&2
    exit 2
fi
build=$(realpath "$1")
bin=$build/bin
for p in melodeck-headless mzk; do
    [ -x "$bin/$p" ] || { echo "no $bin/$p: build it first" >&2; exit 1; }
done
mkdir -p "$2"
out=$(realpath "$2")
rm -rf "${out:?}"/fixtures "$out"/mzk "$out"/editor
mkdir -p "$out/fixtures" "$out/mzk" "$out/editor"

exec 9>/tmp/melodeck-compare.lock
flock 9
work=/tmp/melodeck-compare.work
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Nothing of the user's or the machine's: settings, autosaves, paper, locale.
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config HOME=$work/home
export LC_ALL=C TZ=UTC MELODECK_PAPER=a4 MELODECK_MUTE=1 SOURCE_DATE_EPOCH=0
unset MELODECK_PRINTER MELODECK_SCALE DISPLAY || true
mkdir -p "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$HOME"

# ---- the fixture tunes --------------------------------------------------
# Melody texts (notes C4q, rests Rq, ties ~, bar lines | |2, times 3/4, keys
# k-3, accidentals #F5 bE4 nC4 xG4 bbA3; repeat and pickup bar lines |[ |]
# |][ |p, endings E12/2, tuplets T3:2e, chord symbols "G7", syllables L:la
# L-:hyphened L_:extended, minor keys k-1m) written as tune-file records.
/usr/bin/python3 - "$out/fixtures" <<'PY'
import random, re, sys
out = sys.argv[1]
VAL = "whqestxo"
LET = " CDEFGAB"
ACC = {"bb": 0, "b": 1, "n": 2, "#": 3, "x": 4}

def record(tok):
    if tok == "~":
        return [8]
    m = re.fullmatch(r"\|(\d?)([\[\]p]*)", tok)
    if m:
        style = int(m[1] or 0)
        marks = ("[" in m[2]) | ("]" in m[2]) << 1 | ("p" in m[2]) << 2
        return [20, style, marks] if marks else [6, style]
    m = re.fullmatch(r"(\d+)/(\d+)", tok)
    if m:
        return [3, int(m[1]), int(m[2])]
    m = re.fullmatch(r"k(-?\d+)(m?)", tok)
    if m:
        return [21 if m[2] else 4, int(m[1]) & 255]
    m = re.fullmatch(r"E(\d+)/(\d+)", tok)
    if m:
        return [16, sum(1 << (int(c) - 1) for c in m[1]), int(m[2])]
    m = re.fullmatch(r"T(\d):(\d)([whqestxo])", tok)
    if m:
        return [17, int(m[1]), int(m[2]), VAL.index(m[3])]
    m = re.fullmatch(r'"(\S+)"', tok)
    if m:
        return [18, len(m[1])] + list(m[1].encode())
    m = re.fullmatch(r"L([-_]?):(\S+)", tok)
    if m:
        return [19, {"": 0, "-": 1, "_": 2}[m[1]], len(m[2])] + list(m[2].encode())
    m = re.fullmatch(r"R([whqestxo])(\.*)", tok)
    if m:
        return [1, VAL.index(m[1]), len(m[2])]
    m = re.fullmatch(r"([A-G])(\d+)([whqestxo])(\.*)", tok)
    if m:
        return [2, VAL.index(m[3]), len(m[4]), LET.index(m[1]), int(m[2])]
    m = re.fullmatch(r"(bb|b|n|#|x)([A-G])(\d+)", tok)
    if m:
        return [5, ACC[m[1]], LET.index(m[2]), int(m[3])]
    raise SystemExit("bad token " + tok)

def tune(name, text):
    b = bytearray()
    for t in text.split():
        b += bytes(record(t))
    b.append(0)
    open(f"{out}/{name}", "wb").write(b)

# Every kind of item: all values and dots, every accidental, ties of notes
# and of rests, every bar line style, key and time changes, ledger lines
# above and below.
tune("ALL.MZK",
     "k-3 3/4 E5q. D5e nE5 E5q | C5h. ~ | C5q Rq #F4 F4q | "
     "C6e D6e E6s F6s G6t A6t B6x C7x Rq | A3q G3q F3e.. E3s | "
     "bbB4 B4q xC5 C5q bD5 D5q | Rh ~ Rq |2 k2 6/8 G4e. A4s B4e C5q. |3 "
     "Rw Rh Rq Re Rs Rt Rx Ro |4 C5w ~ | C5h D5h |5 E5q F5q G5q A5q |6 "
     "k0 4/4 B4o B4o. B4x.. B4t... Rq.. |7 C4w |1")
# Low notes for the bass clef.
tune("BASS.MZK",
     "k-1 4/4 C2q D2q E2q F2q | G2h. ~ G2q | A2e B2e C3e D3e E3q F3q | "
     "#G3 G3h bA3 A3h | C4w | E2q. F2e G1q Rq |")
# A long tune of random bars (several printed pages, a long sound file).
random.seed(17)
bars = []
for i in range(120):
    notes = []
    for q in range(4):
        notes.append("CDEFGAB"[random.randrange(7)] + str(random.choice([4, 5])) + "q")
    if i % 9 == 0:
        notes[0] = "#" + notes[0][:2] + " " + notes[0]
    bars.append(" ".join(notes))
tune("LONG.MZK", "k1 4/4 " + " | ".join(bars) + " |")
tune("EMPTY.MZK", "")
# The notation: a pickup, repeats and endings, tuplets, chord symbols,
# lyrics and a minor key.
tune("NOTATION.MZK",
     'k-1m 3/4 D4q |[p E12/2 "Dm" L-:Hal F4h L:lo T3:2e A4e G4e F4e | '
     '"A7/C#" L_:long E4h. D4q |] E3/1 "Dm" L:end D4h. |[ T3:2q C5q B4q A4q |][ '
     'T5:4s C5s D5s E5s F5s G5s Rq. |] D4h. |5')
PY
fixtures="ALL BASS LONG EMPTY NOTATION"

# ---- mzk ------------------------------------------------------------------
log=$out/mzk/log.txt
: >"$log"
# run NAME ARGS...: runs mzk in OUTDIR/mzk, keeps its status and messages
run_mzk() {
    local st=0
    (cd "$out/mzk" && "$bin/mzk" "$@" >"$work/o" 2>"$work/e") || st=$?
    {
        echo "== mzk $* -> $st"
        cat "$work/o" "$work/e"
    } >>"$log"
}
for f in $fixtures; do
    cp "$out/fixtures/$f.MZK" "$out/mzk/$f.MZK"
    run_mzk dump "$f.MZK"
    run_mzk print "$f.MZK" "$f.prn" --title "Fixture $f"
    run_mzk print "$f.MZK" "$f.pdf" --title "Fixture $f"
    run_mzk print "$f.MZK" "$f.png"
    run_mzk render "$f.prn" "$f-render.pdf"
    run_mzk render "$f.prn" "$f-render.png"
    run_mzk wav "$f.MZK" "$f.wav"
    run_mzk wav "$f.MZK" "$f.flac"
    run_mzk wav "$f.MZK" "$f-96.wav" --tempo 96
    for ext in mid musicxml mxl abc ly; do
        run_mzk export "$f.MZK" "$f.$ext"
        run_mzk export "$f.MZK" "$f-120.$ext" --tempo 120 --title "Fixture $f"
    done
    for ext in mid musicxml mxl abc; do
        run_mzk import "$f.$ext" "$f-from-$ext.MZK"
        run_mzk dump "$f-from-$ext.MZK"
    done
    run_mzk autobar "$f.MZK" "$f-autobar.MZK"
    run_mzk dump "$f-autobar.MZK"
done
run_mzk dump MISSING.MZK
run_mzk --help

# ---- the editor -------------------------------------------------------------
# Script pieces, in the runner's language.
click() { printf 'move %d %d\ndown\nup\n' "$1" "$2"; }
# menu PANE ITEM: drops the pane and lets go over the item
menu() {
    local x
    x=$(echo "14 44 86 128 182 240" | cut -d' ' -f$(($1 + 1)))
    printf 'move %d 5\ndown\nmove %d %d\nup\n' "$x" $((x + 2)) $((10 * ($2 + 1) + 5))
}
# menu_shot PANE NAME: drops the pane, shoots it, lets go off it
menu_shot() {
    local x
    x=$(echo "14 44 86 128 182 240" | cut -d' ' -f$(($1 + 1)))
    printf 'move %d 5\ndown\nshot %s\nmove %d 200\nup\n' "$x" "$2" "$x"
}
# tool T: a palette tool, 0 to 18 the first row, 19 to 25 the second
tool() { click $((31 + 32 * ($1 % 19))) $((245 + 32 * ($1 / 19))); }
# level L: the screen y of staff level L (0 top line space, 32 bottom)
level() { echo $((38 + 4 * $1)); }
leave() { click 400 320; }
intro() { printf 'key Enter\nkey Enter\nwait 20\n'; }
entry() { printf 'key Ctrl+Y\ntype %s\nkey Enter\n' "$1"; }
open_tune() { menu 1 0; entry "$1"; printf 'wait 50\n'; }
play() { click 85 205; }
keys() { local k; for k in "$@"; do printf 'key %s\n' "$k"; done; }

# session NAME [--printer FILE]: runs the script on standard input
session() {
    local name=$1 printer=printer.prn dir=$out/editor/$1 run=$work/run/$1 st=0
    [ "${2:-}" = --printer ] && printer=$3
    mkdir -p "$dir/shots" "$run"
    cat >"$dir/script.txt"
    for f in $fixtures; do cp "$out/fixtures/$f.MZK" "$run/"; done
    (cd "$run" && timeout 60 "$bin/melodeck-headless" --printer "$printer" --tones "$dir/tones.txt" \
        --shots "$dir/shots" "$dir/script.txt" >"$dir/stdout.txt" 2>"$dir/stderr.txt") || st=$?
    echo "$st" >"$dir/status.txt"
    # what the session wrote besides the fixtures it was given
    for f in $fixtures; do cmp -s "$run/$f.MZK" "$out/fixtures/$f.MZK" && rm "$run/$f.MZK"; done
    if [ -n "$(ls -A "$run")" ]; then
        mkdir -p "$dir/files"
        cp -r "$run"/. "$dir/files/"
    fi
}

session start <<EOF
shot intro1
key Enter
shot intro2
key Enter
wait 20
shot empty
$(for p in 0 1 2 3 4 5; do menu_shot $p menu$p; done)
$(menu 0 0)
shot about
key Enter
wait 20
shot after-about
$(menu 0 3)
shot repainted
EOF

# The information box states the machine's free memory: that line is painted
# over with the box's own colour, so that the rest of the box is compared.
about=$out/editor/start/shots/about.png
if [ -f "$about" ]; then
    convert "$about" -fill "$(convert "$about" -format '%[pixel:p{225,210}]' info:)" \
        -draw "rectangle 222,203 418,216" -strip -define png:exclude-chunks=date,time "$about.masked.png"
    mv "$about.masked.png" "$about"
fi

session instructions <<EOF
$(intro)
$(menu 0 1)
shot page1
key Enter
shot page2
key Enter
wait 20
shot back
EOF

# Each dialog on a melody, shot open, then closed.
dialog() { # NAME MENU-PANE MENU-ITEM CLOSING-PIECES...
    local name=$1 pane=$2 item=$3
    shift 3
    session "dialog-$name" <<EOF
$(intro)
$(open_tune ALL.MZK)
$(menu "$pane" "$item")
shot open
$(printf '%s\n' "$@")
wait 20
shot closed
EOF
}
dialog key 3 0 "$(click 400 153)" "$(click 280 153)"
dialog key-cancel 3 0 "$(click 247 153)" "$(click 345 153)"
dialog time 3 1 "$(keys 5 Space 4 Enter)"
dialog time-preset 3 1 "$(click 280 80)"
dialog tempo 4 0 "$(printf 'type 96\nkey Enter\n')"
dialog pattern 4 4 "$(click 507 111)"
dialog colour 4 5 "$(click 120 115)"
dialog transpose 5 1 "$(click 338 153)"
dialog open 1 0 "$(keys Esc)"
dialog save 1 2 "$(keys Esc)"
dialog change-dir 1 3 "$(keys Esc)"
dialog print 1 4 "$(keys Esc)"
dialog clear-desktop 0 2 "$(keys n)"
dialog quit-cancel 1 5 "$(keys Esc)"
dialog new 1 1 "$(keys n)"

# The staff with every kind of item, moved through with the transport
# buttons and the scroll options, in treble and bass clef.
session staff <<EOF
$(intro)
$(open_tune ALL.MZK)
shot start
$(click 113 205)
shot forward
$(click 141 205)
shot end
$(click 57 205)
shot back
$(click 29 205)
shot home
$(menu 4 1)
shot bass
$(click 141 205)
shot bass-end
$(menu 4 1)
shot treble
$(menu 4 2)
shot scroll-bar
$(menu 4 3)
shot scroll-staff
EOF

session bass <<EOF
$(intro)
$(menu 4 1)
$(open_tune BASS.MZK)
shot bass
$(click 141 205)
shot end
$(menu 4 1)
shot treble
EOF

session long <<EOF
$(intro)
$(open_tune LONG.MZK)
shot start
$(click 141 205)
shot end
$(click 57 205)
$(click 57 205)
shot back
EOF

# The notation's marks, from the head and a bar on, under both clefs, and
# played with the indicator following.
session notation <<EOF
$(intro)
$(open_tune NOTATION.MZK)
shot start
$(click 113 205)
shot forward
$(menu 4 1)
shot bass
$(menu 4 1)
$(click 29 205)
$(play)
wait 3000
shot played
EOF

# Keyboard entry at the entry point, with undo and redo.
session keys <<EOF
$(intro)
$(keys 4 c d + e . 3 f t f 0 '|' 2 g Up a Ctrl+Down b - c = d)
shot typed
$(keys Left Left Backspace Home e End Del 5 R 6 c '|')
shot edited
$(keys Ctrl+Z Ctrl+Z)
shot undone
$(keys Ctrl+Y)
shot redone
$(keys 1 c 7 c . . 2 g t g '|')
shot more
EOF

# The palette tools with the mouse: notes, rests, accidentals, dots, ties,
# bar lines, the eraser, and a range cut and pasted.
session mouse <<EOF
$(intro)
$(tool 2)
$(click 300 "$(level 12)")
$(click 300 "$(level 14)")
move 300 $(level 16)
shot preview
$(click 300 "$(level 16)")
$(leave)
$(tool 0)
$(click 300 "$(level 4)")
$(tool 4)
$(click 300 "$(level 28)")
$(click 300 "$(level 30)")
$(tool 9)
$(click 300 100)
$(tool 12)
$(click 300 100)
$(tool 14)
$(click 300 "$(level 10)")
$(tool 15)
$(click 300 "$(level 18)")
$(tool 17)
$(click 300 "$(level 8)")
$(tool 3)
$(click 300 "$(level 10)")
$(click 300 "$(level 18)")
$(click 300 "$(level 8)")
$(leave)
shot placed
$(tool 21)
$(click 60 100)
$(click 90 100)
$(tool 19)
$(click 60 100)
$(tool 23)
$(click 120 100)
$(leave)
shot dotted-tied-barred
$(tool 24)
$(click 150 100)
$(leave)
shot erased
$(tool 25)
move 70 100
down
move 130 100
up
shot range
$(menu_shot 2 edit-menu)
$(menu 2 1)
key y
$(menu 2 2)
$(click 250 100)
shot pasted
$(menu 2 0)
shot cut
$(menu 5 0)
shot crunched
$(menu 3 2)
shot autobar-off
EOF

# Playback: the tones and their times, and the staff and item indicator
# after each play (the runner shoots only while the editor waits for input,
# so never in the middle of a play): the whole tune, one cut short by a key,
# one with Scroll Staff, one of a selected range.
session play <<EOF
$(intro)
$(open_tune ALL.MZK)
$(play)
wait 60000
shot played
$(play)
wait 3000
key x
shot stopped
$(menu 4 3)
$(click 29 205)
$(play)
wait 60000
shot played-scrolled
$(menu 4 3)
$(tool 25)
move 70 100
down
move 200 100
up
$(play)
wait 20000
shot played-range
EOF

# Printing: the printer's bytes, and pages as PDF and PNG.
session print <<EOF
$(intro)
$(open_tune ALL.MZK)
$(menu 1 4)
shot title
type Fixture print
key Enter
wait 100
shot printed
EOF
session print-long <<EOF
$(intro)
$(open_tune LONG.MZK)
$(menu 1 4)
type Long
key Enter
wait 100
shot printed
EOF
session print-pdf --printer pages.pdf <<EOF
$(intro)
$(open_tune ALL.MZK)
$(menu 1 4)
type Pages
key Enter
wait 100
shot printed
key Enter
EOF
session print-png --printer pages.png <<EOF
$(intro)
$(open_tune LONG.MZK)
$(menu 1 4)
type Pages
key Enter
wait 100
shot printed
key Enter
EOF

# Save... in every format the editor writes.
session save <<EOF
$(intro)
$(open_tune ALL.MZK)
$(for n in OUT.MZK OUT.MID OUT.MUSICXML OUT.MXL OUT.ABC OUT.LY OUT.WAV OUT.FLAC; do
    menu 1 2
    entry "$n"
    printf 'wait 50\nshot saved-%s\n' "$n"
done)
EOF

# Open... of every format the editor reads (the exports of mzk above).
cp "$out/mzk/ALL.mid" "$out/mzk/ALL.musicxml" "$out/mzk/ALL.mxl" "$out/mzk/ALL.abc" "$work/"
session open-formats <<EOF
$(intro)
$(for n in ALL.mid ALL.musicxml ALL.mxl ALL.abc; do
    menu 1 0
    keys n
    entry "../../$n"
    printf 'wait 50\nshot opened-%s\nkey Enter\nwait 20\nshot after-%s\n' "$n" "$n"
done)
EOF

# The clock's only marks: the creation date of a PDF and the dates of the
# members of a compressed MusicXML file are set to zero, in place, so that
# every other byte is compared as written.
/usr/bin/python3 - "$out" <<'PY'
import os, re, struct, sys

def zip_dates(path):
    d = bytearray(open(path, "rb").read())
    end = d.rfind(b"PK\x05\x06")
    if end < 0:
        return
    count, size, start = struct.unpack("<HII", d[end + 10:end + 20])
    o = start
    for _ in range(count):
        if d[o:o + 4] != b"PK\x01\x02":
            return
        d[o + 12:o + 16] = bytes(4)
        n, e, c = struct.unpack("<HHH", d[o + 28:o + 34])
        local = struct.unpack("<I", d[o + 42:o + 46])[0]
        if d[local:local + 4] == b"PK\x03\x04":
            d[local + 10:local + 14] = bytes(4)
        o += 46 + n + e + c
    open(path, "wb").write(d)

for root, _, files in os.walk(sys.argv[1]):
    for f in files:
        p = os.path.join(root, f)
        low = f.lower()
        if low.endswith(".mxl"):
            zip_dates(p)
        elif low.endswith(".pdf"):
            d = open(p, "rb").read()
            d = re.sub(rb"/CreationDate \(D:[0-9]+Z?\)",
                       lambda m: b"/CreationDate (D:" + b"0" * (len(m[0]) - 19) + b"Z)" if m[0].endswith(b"Z)")
                       else b"/CreationDate (D:" + b"0" * (len(m[0]) - 18) + b")", d)
            open(p, "wb").write(d)
PY

echo "outputs of $build in $out"
