// SPDX-License-Identifier: GPL-3.0-or-later
// How the staff draws every kind of score item: icons by AND onto the white
// staff, bar lines and ledger lines as lines, time signatures in the
// sans-serif font, dots as 2 x 2 pixel squares.  Each drawn item records its
// width with the staff and advances the drawing position by it.  Drawing
// changes nothing but the screen and the staff's width list: the key in force
// comes from the caller's reading of the melody.
#include "staff/item_drawing.h"

#include <cstdio>
#include <vector>

#include "toolkit/icons.h"
#include "platform/graphics.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"

const signed char restYadj[7] = {72, 77, 71, 71, 70, 70, 70};
const signed char RdotXadj[7] = {11, 11, 5, 9, 10, 11, 12};
const signed char RdotYadj[7] = {2, 1, 10, 9, 9, 9, 9};
const accEnum acc_icon_order[5] = {sharp, flat, natural, doubleSharp, doubleFlat};
const signed char acc_icon_inverse[5] = {4, 1, 2, 0, 3};
const signed char accYadj[5] = {-14, -14, -8, -8, -4};

namespace {

// Values a damaged tune file may carry are drawn as the nearest value the
// tables know: note values shorter than a sixty-fourth as a sixty-fourth, an
// unknown accidental as a natural.
unsigned drawnValue(unsigned timeExp) { return timeExp > sixty4th ? unsigned(sixty4th) : timeExp; }

unsigned drawnAcc(unsigned acc) { return acc > doubleSharp ? unsigned(natural) : acc; }

// Whether screen (x, y) lies in the part of the staff window that items may
// mark: the window that the staff clears before it draws the melody again,
// less the strip at its foot where the tools underline the item under the
// pointer (erasing that line would cut whatever had been drawn there).  The
// frame is left alone too: what lands on it would stay there until the next
// repaint.
bool inWindow(int x, int y)
{
    return x >= staff.wpl && x <= staff.wpl + staff.wpw && y >= staff.wpt && y <= staff.itemBottom();
}

// Icons stay inside the staff window: a note carried far above
// or below the staff (by transposition or from a tune file), or a long key
// change at the right end, is cut off at the window's edge instead of
// marking the menu bar, the buttons or the desktop.  The pixels outside are
// made white, which AND leaves as they are.
void icon(int i, int x, int y)
{
    const unsigned char* img = static_cast<const unsigned char*>(pxl[i]);
    if (!img)
        return;
    int w = (img[0] | img[1] << 8) + 1;
    int h = (img[2] | img[3] << 8) + 1;
    if (inWindow(x, y) && inWindow(x + w - 1, y + h - 1)) {
        putimage(x, y, img, AND_PUT);
        return;
    }
    int bw = (w + 7) / 8;
    std::vector<unsigned char> part(img, img + 4 + 4 * bw * h);
    for (int r = 0; r < h; r++) {
        unsigned char* row = part.data() + 4 + 4 * bw * r;
        for (int c = 0; c < w; c++)
            if (!inWindow(x + c, y + r))
                for (int p = 0; p < 4; p++)
                    row[p * bw + c / 8] |= (unsigned char)(0x80 >> (c & 7));
    }
    putimage(x, y, part.data(), AND_PUT);
}

// A dot of a note or rest, left out where it would fall outside the window.
void noteDot(int x, int y)
{
    if (inWindow(x, y) && inWindow(x + 1, y + 1))
        fatDot(x, y);
}

// Octave of a key-signature sign: under the treble clef sharps sit from C5
// to G5 and on A4, B4, flats from C5 to E5 and on F4 to B4.  Under the bass
// clef they stand two octaves lower, which puts every sign two levels lower
// on the staff: sharps from F3 on the fourth line, flats from B2 on the
// second.
unsigned clefOctaves() { return clefFD == F ? 2 : 0; }
unsigned sharpOctave(pitchEnum p) { return (p <= G ? 5 : 4) - clefOctaves(); }
unsigned flatOctave(pitchEnum p) { return (p <= E ? 5 : 4) - clefOctaves(); }

} // namespace

int clefOffset() { return int(clefFD) - 7 * int(clefOctaves()); }

int noteLevel(pitchEnum p, unsigned o) { return (7 - int(o)) * 7 + clefOffset() - p; }

unsigned iconWidth(int i)
{
    if (!pxl[i])
        return 0;
    return static_cast<const unsigned short*>(pxl[i])[0] + 1u;
}

void fatDot(int x, int y)
{
    putpixel(x, y, 0);
    putpixel(x + 1, y, 0);
    putpixel(x + 1, y + 1, 0);
    putpixel(x, y + 1, 0);
}

void showAcc(unsigned x, accEnum acc, pitchEnum p, unsigned o)
{
    unsigned a = drawnAcc(acc);
    mouse.hide();
    icon(16 + acc_icon_inverse[a], staff.wpl + x,
         staff.wpt + staffObj::TOP_SPACE + staffObj::LINE_SPACE * noteLevel(p, o) + accYadj[a]);
    mouse.show();
}

// ---------------------------------------------------------------------------
// The items, by kind

namespace {

void drawRest(restObj* r, unsigned& x, savedArea* bCap)
{
    unsigned d = drawnValue(r->time_exp);
    unsigned n = r->dots;
    int y = staff.wpt + restYadj[d];
    mouse.hide();
    if (bCap)
        bCap->capture(staff.wpl + x + 2, y);
    icon(9 + d, staff.wpl + x + 2, y);
    for (unsigned k = 0; k < n; k++)
        noteDot(staff.wpl + x + RdotXadj[d] + 2 + 4 * k, y + RdotYadj[d]);
    mouse.show();
    if (!bCap) {
        unsigned w = 17 + 4 * n;
        staff.addIW(w);
        x += w;
    }
}

void drawNote(noteObj* m, unsigned& x, savedArea* bCap)
{
    unsigned d = drawnValue(m->time_exp);
    unsigned n = m->dots;
    int level = noteLevel(m->pitch, m->octave);
    mouse.hide();
    staff.ledger(x, (signed char)level, bCap != nullptr);
    int y = staff.wpt + staffObj::LINE_SPACE * level - 3;
    if (bCap)
        bCap->capture(staff.wpl + x + 2, y);
    icon(2 + d, staff.wpl + x + 2, y);
    for (unsigned k = 0; k < n; k++)
        noteDot(staff.wpl + x + 16 + 4 * k, y + 17);
    if (!bCap) {
        if (m->next() && m->next()->type() == Ttie)
            icon(34, staff.wpl + x + 7, y + 25);
        unsigned w = (d <= quarter ? 17 : 22) + 4 * n;
        staff.addIW(w);
        x += w;
    }
    mouse.show();
}

void drawAccidental(accidentalObj* m, unsigned& x)
{
    unsigned a = drawnAcc(m->acc);
    unsigned slot = acc_icon_inverse[a];
    showAcc(x, accEnum(a), m->pitch, m->octave);
    unsigned w = iconWidth(16 + slot);
    staff.addIW(w);
    x += w;
}

// A key change: naturals for the signs of the key before it that it drops,
// then its own signs.
void drawKey(keyChangeObj* m, unsigned& x, int keyBefore)
{
    int s = m->sharps;
    int c = keyBefore;
    unsigned tx = 0;
    if (c > 0 && c > s) {
        for (int i = s > 0 ? s : 0; i < c; i++, tx += 8)
            showAcc(x + tx, natural, keyOrder[i], sharpOctave(keyOrder[i]));
    } else if (c < 0 && c < s) {
        for (int i = s < 0 ? s : 0; i > c; i--, tx += 8)
            showAcc(x + tx, natural, keyOrder[6 + i], flatOctave(keyOrder[6 + i]));
    }
    if (s > 0) {
        for (int i = 0; i < s; i++, tx += 8)
            showAcc(x + tx, sharp, keyOrder[i], sharpOctave(keyOrder[i]));
    } else if (s < 0) {
        for (int i = 0; i > s; i--, tx += 8)
            showAcc(x + tx, flat, keyOrder[6 + i], flatOctave(keyOrder[6 + i]));
    }
    staff.addIW(tx);
    x += tx;
}

void drawTime(timeChangeObj* m, unsigned& x)
{
    char up[8], low[8];
    std::snprintf(up, sizeof up, "%u", unsigned(m->bpm));
    std::snprintf(low, sizeof low, "%u", unsigned(m->nwb));
    mouse.hide();
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    setcolor(0);
    int wu = textwidth(up);
    int wl = textwidth(low);
    int w = wu > wl ? wu : wl;
    // A wide signature at the right end is left out rather than written over
    // the window's frame and the desktop; it shows whole once the window moves.
    if (int(staff.wpl + x) + 4 + w <= int(staff.wpl + staff.wpw)) {
        outtextxy(staff.wpl + x + 4 + (w - wu) / 2, staff.wpt + 60, up);
        outtextxy(staff.wpl + x + 4 + (w - wl) / 2, staff.wpt + 76, low);
    }
    mouse.show();
    staff.addIW(4 + w);
    x += 4 + w;
}

// One stroke of a bar line, at window offset x.
void barStroke(unsigned x)
{
    line(staff.wpl + x, staff.wpt + 64, staff.wpl + x, staff.wpt + 96);
}

// The two dots of a repeat sign, in the spaces either side of the middle
// line, their left column at window offset x.
void repeatDots(unsigned x)
{
    fatDot(staff.wpl + x, staff.wpt + 76);
    fatDot(staff.wpl + x, staff.wpt + 83);
}

// A bar line that starts or ends a repeat is drawn as the repeat sign,
// whatever its style: thick-thin with the dots after it, the dots with
// thin-thick after them, or both signs round one thick line.  A bar line
// that only ends the pickup is drawn as its style says.
void drawRepeat(unsigned marks, unsigned& x)
{
    unsigned w;
    mouse.hide();
    setcolor(0);
    if ((marks & (BMstartRepeat | BMendRepeat)) == (BMstartRepeat | BMendRepeat)) {
        repeatDots(x + 2);
        barStroke(x + 5);
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        barStroke(x + 9);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        barStroke(x + 13);
        repeatDots(x + 15);
        w = 19;
    } else if (marks & BMstartRepeat) {
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        barStroke(x + 2);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        barStroke(x + 6);
        repeatDots(x + 8);
        w = 12;
    } else {
        repeatDots(x + 2);
        barStroke(x + 5);
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        barStroke(x + 9);
        w = 12;
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    mouse.show();
    staff.addIW(w);
    x += w;
}

void drawBar(barLineObj* m, unsigned& x)
{
    if (m->marks & (BMstartRepeat | BMendRepeat)) {
        drawRepeat(m->marks, x);
        return;
    }
    unsigned k = m->thick;
    mouse.hide();
    setcolor(0);
    setlinestyle(SOLID_LINE, 0, (k & 1) ? THICK_WIDTH : NORM_WIDTH);
    barStroke(x + 2);
    if (k & 2) {
        setlinestyle(SOLID_LINE, 0, (k & 4) ? THICK_WIDTH : NORM_WIDTH);
        barStroke(x + 6);
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    mouse.show();
    unsigned w = 4 + ((k & 2) ? 4 : 0) + ((k & 1) ? 2 : 0) + ((k & 4) ? 2 : 0);
    staff.addIW(w);
    x += w;
}

} // namespace

void (*itemDrawn)(musicItem* m, unsigned x) = nullptr;

void drawItem(musicItem* m, unsigned& x, int keyBefore, savedArea* preview)
{
    if (itemDrawn)
        itemDrawn(m, x);
    switch (m->type()) {
    case Trest: drawRest(static_cast<restObj*>(m), x, preview); break;
    case Tnote: drawNote(static_cast<noteObj*>(m), x, preview); break;
    case Ttime: drawTime(static_cast<timeChangeObj*>(m), x); break;
    case Tkey: drawKey(static_cast<keyChangeObj*>(m), x, keyBefore); break;
    case Tacc: drawAccidental(static_cast<accidentalObj*>(m), x); break;
    case Tbar: drawBar(static_cast<barLineObj*>(m), x); break;
    case Ttie: x += staff.addIW(0); break;    // drawn as its note's arc
    default: x += staff.addIW(0); break;      // a mark of notation: drawn with its values (mark_drawing.h)
    }
}
