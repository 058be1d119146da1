// SPDX-License-Identifier: GPL-3.0-or-later
// How the staff draws the marks of notation: brackets and short lines in
// black, one pixel wide, and the texts in the small font at size 4, as the
// dialogs write their small texts.  Everything stays inside the part of the
// staff window that items may mark: a text that would run past the window's
// right edge loses the characters that do not fit (it shows whole once the
// window moves), and lines stop at the edge.
#include "staff/mark_drawing.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"

namespace {

const unsigned FROM_LEFT = ~0u;     // an ending drawn from the window's first item

// The right end, as a window offset, of whatever the marks draw.
int rightLimit() { return int(staff.wpw) - 2; }

// The staff's lines end 14 pixels before the window's right edge; a bracket
// still open at the window's end runs no further.
int staffLineEnd() { return int(staff.wpw) - 14; }

void useTextStyle()
{
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    setcolor(0);
}

// A line between window offsets, rows below wpt, cut at the right edge.
void markLine(int x1, int y1, int x2, int y2)
{
    int r = rightLimit();
    if (x1 > r && x2 > r)
        return;
    if (x1 > r)
        x1 = r;
    if (x2 > r)
        x2 = r;
    if (x1 < 0 || x2 < 0)
        return;
    line(staff.wpl + x1, staff.wpt + y1, staff.wpl + x2, staff.wpt + y2);
}

// Writes text with its cell's top left at window offset x, row y: as many
// of its characters as fit before the right edge.  Returns the width
// written.
int markText(int x, int y, const char* text)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", text);
    useTextStyle();
    std::size_t n = std::strlen(buf);
    while (n > 0 && x + textwidth(buf) > rightLimit())
        buf[--n] = 0;
    if (n == 0)
        return 0;
    outtextxy(staff.wpl + x, staff.wpt + y, buf);
    return textwidth(buf);
}

int textWidth(const char* text)
{
    useTextStyle();
    return textwidth(text);
}

// Rows of a small-font text written at row y: its capitals stand from
// y + 2 to its base line at y + 9.
const int TEXT_MIDDLE = 6;
const int TEXT_BASE = 9;
const int ENDING_HOOK = 10;
const int TUPLET_HOOK = 4;

// The usual count that n values are played in the time of.
unsigned usualM(unsigned n)
{
    static const unsigned char usual[10] = {0, 0, 3, 2, 3, 4, 4, 4, 6, 8};
    return n < 10 ? usual[n] : 0;
}

// The row of the top of an event's icon, below wpt.
int iconTop(const readEventObj& e)
{
    if (e.kind == RKnote)
        return staffObj::LINE_SPACE * noteLevel(e.letter, e.octave) - 3;
    unsigned d = e.timeExp > sixty4th ? unsigned(sixty4th) : unsigned(e.timeExp);
    return restYadj[d];
}

// An ending that closes with a bar line is the last of its repeat unless
// another ending starts the bar after it.
int anotherEndingAfter(musicItem* bar)
{
    for (musicItem* m = bar->next(); m && isNotationMark(m->type()); m = m->next())
        if (m->type() == Tending)
            return 1;
    return 0;
}

} // namespace

void tupletLabel(unsigned n, unsigned m, char* out)
{
    if (m == usualM(n))
        std::snprintf(out, 8, "%u", n);
    else
        std::snprintf(out, 8, "%u:%u", n, m);
}

void endingLabel(unsigned char passes, char* out)
{
    std::size_t k = 0;
    out[0] = 0;
    for (unsigned p = 1; p <= 8; p++) {
        if (!(passes >> (p - 1) & 1u))
            continue;
        if (k)
            out[k++] = ',';
        out[k++] = char('0' + p);
        out[k++] = '.';
        out[k] = 0;
    }
}

markDrawingObj::markDrawingObj(musicItem* first, musicItem* start)
    : endingOpen(0), endingHooked(0), endingX(0), endingBars(0), endingPasses(0), tupletOpen(0),
      tupletX(0), tupletTop(0), tupletN(0), tupletM(0), marksWaiting(0), hyphenFrom(-1),
      extenderFrom(-1), extenderTo(0), waiting(0)
{
    if (!first || !start || start == first)
        return;
    // The last bar line before the window start (or the head); endings stand
    // at the start of a bar, so the nearest one before the window, found bar
    // by bar backwards, decides: it covers the window start or nothing does.
    musicItem* b;
    if (start->type() == Tbar) {
        b = static_cast<barLineObj*>(start)->prev;
    } else if (barLineObj* nb = start->nextBar()) {
        b = nb->prev;
    } else {
        b = first;
        for (musicItem* it = first; it && it != start; it = it->next())
            if (it->type() == Tbar)
                b = it;
    }
    unsigned crossed = 0;   // bar lines between the bar after b and the window start
    for (unsigned k = 0; b && k <= 256; k++) {
        musicItem* c = b == first && b->type() != Tbar ? b : b->next();
        while (c && c != start && isNotationMark(c->type()) && c->type() != Tending)
            c = c->next();
        if (c && c != start && c->type() == Tending) {
            endingObj* m = static_cast<endingObj*>(c);
            unsigned left = m->bars > crossed ? m->bars - crossed : 0;
            // One that closes with the window's first bar line shows nothing.
            if (left > 1 || (left == 1 && start->type() != Tbar)) {
                endingOpen = 1;
                endingHooked = 0;
                endingX = FROM_LEFT;
                endingBars = left;
                endingPasses = m->passes;
            }
            return;
        }
        if (b == first || b->type() != Tbar)
            return;
        crossed++;
        b = static_cast<barLineObj*>(b)->prev;
    }
}

void markDrawingObj::openEnding(endingObj* m, unsigned x, int hooked)
{
    endingOpen = 1;
    endingHooked = hooked;
    endingX = x;
    endingBars = m->bars ? m->bars : 1;
    endingPasses = m->passes;
    if (hooked) {
        char label[24];
        endingLabel(m->passes, label);
        markText(int(x) + 4, MR_ENDING_TEXT, label);
    }
}

void markDrawingObj::closeEnding(unsigned x, int hooked)
{
    endingOpen = 0;
    int x1 = int(endingX);
    int x2 = int(x);
    if (x2 < x1)
        x2 = x1;
    markLine(x1, MR_ENDING_LINE, x2, MR_ENDING_LINE);
    if (endingHooked)
        markLine(x1, MR_ENDING_LINE, x1, MR_ENDING_LINE + ENDING_HOOK);
    if (hooked && x2 <= rightLimit())
        markLine(x2, MR_ENDING_LINE, x2, MR_ENDING_LINE + ENDING_HOOK);
}

void markDrawingObj::tupletBracket(unsigned x2u, int closed)
{
    tupletOpen = 0;
    char label[8];
    tupletLabel(tupletN, tupletM, label);
    int y = tupletTop - 5;
    if (y > MR_TUPLET_HIGH)
        y = MR_TUPLET_HIGH;
    if (y < MR_TUPLET_LOW)
        y = MR_TUPLET_LOW;
    int x1 = int(tupletX), x2 = int(x2u);
    if (x2 < x1)
        x2 = x1;
    int lw = textWidth(label);
    int mid = (x1 + x2) / 2;
    int g1 = mid - lw / 2 - 2, g2 = mid - lw / 2 + lw + 2;
    if (x2 - x1 >= lw + 8) {
        markLine(x1, y, g1, y);
        markLine(g2, y, x2, y);
        markLine(x1, y, x1, y + TUPLET_HOOK);
        if (closed)
            markLine(x2, y, x2, y + TUPLET_HOOK);
    }
    markText(mid - lw / 2, y - 5, label);
}

void markDrawingObj::endExtender()
{
    if (extenderFrom < 0)
        return;
    int to = extenderTo > extenderFrom + 3 ? extenderTo : extenderFrom + 3;
    markLine(extenderFrom, MR_LYRIC_TEXT + TEXT_BASE, to, MR_LYRIC_TEXT + TEXT_BASE);
    extenderFrom = -1;
}

// A syllable stands centred under its value's head; a hyphen waiting from
// the syllable before stands midway between the two.
void markDrawingObj::lyric(const readEventObj& e, unsigned x, unsigned)
{
    int head = int(x) + 7;      // the middle of the value's icon head
    if (!e.lyric) {
        if (extenderFrom >= 0) {
            if (e.kind == RKnote)
                extenderTo = head + 5;
            else
                endExtender();
        }
        return;
    }
    endExtender();
    int tw = textWidth(e.lyric->text);
    int tx = head - tw / 2;
    if (tx < 1)
        tx = 1;
    if (hyphenFrom >= 0) {
        int gap = tx - hyphenFrom;
        if (gap >= 4) {
            int h1 = hyphenFrom + gap / 2 - 2;
            int h2 = h1 + 3;
            if (h1 <= hyphenFrom)
                h1 = hyphenFrom + 1;
            if (h2 >= tx)
                h2 = tx - 1;
            markLine(h1, MR_LYRIC_TEXT + TEXT_MIDDLE, h2, MR_LYRIC_TEXT + TEXT_MIDDLE);
        }
        hyphenFrom = -1;
    }
    int written = markText(tx, MR_LYRIC_TEXT, e.lyric->text);
    int end = tx + written;
    if (e.lyric->flags & LFhyphen)
        hyphenFrom = end;
    if (e.lyric->flags & LFextender) {
        extenderFrom = end + 1;
        extenderTo = head + 5;
    }
}

void markDrawingObj::drawn(int step, const readEventObj& e, unsigned x, unsigned w)
{
    musicItem* m = e.item;
    if (!m)
        return;
    if (step == 2) {
        classType t = m->type();
        if (t == Tending) {
            mouse.hide();
            if (endingOpen)
                closeEnding(x, 0);
            openEnding(static_cast<endingObj*>(m), x + 1, 1);
            mouse.show();
        } else if (t == Tchord || t == Tlyric || t == Ttuplet) {
            marksWaiting = 1;
        }
        return;
    }
    if (endingOpen && endingX == FROM_LEFT)
        endingX = x;
    mouse.hide();
    if (e.kind == RKbar) {
        if (endingOpen && --endingBars == 0) {
            unsigned end = w > 5 ? x + w - 3 : x + 2;
            closeEnding(end, anotherEndingAfter(m));
        }
    } else if (e.kind == RKnote || e.kind == RKrest) {
        marksWaiting = 0;
        if (e.chord)
            markText(int(x) + 2, MR_CHORD_TEXT, e.chord->text);
        lyric(e, x, w);
        if (e.tuplet && !tupletOpen && e.tupletFirst) {
            tupletOpen = 1;
            tupletX = x + 2;
            tupletTop = iconTop(e);
            tupletN = e.tupletN;
            tupletM = e.tupletM;
        }
        if (e.tuplet && tupletOpen) {
            int top = iconTop(e);
            if (top < tupletTop)
                tupletTop = top;
            if (e.tupletLast) {
                tupletBracket(x + (w > 6 ? w - 4 : w), 1);
                // a group that ends with the melody takes the values
                // appended after it
                if (!m->next())
                    marksWaiting = 1;
            }
        }
    }
    mouse.show();
}

void markDrawingObj::finish(unsigned x)
{
    waiting = endingOpen || tupletOpen || marksWaiting || hyphenFrom >= 0 || extenderFrom >= 0;
    mouse.hide();
    int end = int(x) < staffLineEnd() ? int(x) : staffLineEnd();
    if (endingOpen) {
        if (endingX == FROM_LEFT)
            endingX = staff.leftSP;
        if (end > int(endingX))
            closeEnding(unsigned(end), 0);
        endingOpen = 1;     // it goes on after the window
    }
    if (tupletOpen) {
        tupletBracket(unsigned(end), 0);
        tupletOpen = 1;
    }
    if (hyphenFrom >= 0)
        markLine(hyphenFrom + 2, MR_LYRIC_TEXT + TEXT_MIDDLE, hyphenFrom + 5, MR_LYRIC_TEXT + TEXT_MIDDLE);
    endExtender();
    mouse.show();
}

int markDrawingObj::pending() { return waiting; }
