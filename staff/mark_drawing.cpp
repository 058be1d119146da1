// SPDX-License-Identifier: GPL-3.0-or-later
// How the staff draws the marks of notation: brackets and short lines in
// black, one pixel wide, and the texts in the small font at size 4, as the
// dialogs write their small texts.  Everything stays inside the part of the
// staff window that items may mark: a text that would run past the window's
// right edge loses the characters that do not fit (it shows whole once the
// window moves), and lines stop at the edge.
//
// The marks are gathered while the items are drawn and painted when the
// drawing is done, once the rows are known: each row is the usual one
// unless an icon under the mark reaches into it.  Then a tuplet's bracket
// goes up above its members, a chord symbol above the icons and tuplet
// brackets under it, an ending's bracket above all of that; the lyrics'
// row (one for the drawing, as a verse reads along it) goes down below the
// icons under any syllable, hyphen or extender.  A row never leaves the
// rows the canvas allows.
#include "staff/mark_drawing.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/icons.h"
#include "toolkit/mouse.h"

namespace {

const unsigned FROM_LEFT = ~0u;     // an ending drawn from the window's first item

void useTextStyle()
{
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    setcolor(0);
}

int textWidth(const char* text)
{
    useTextStyle();
    return textwidth(text);
}

// Rows of a small-font text written at row y: its capitals stand from
// y + 2 to its base line at y + 9, its descenders reach y + 11.
const int TEXT_MIDDLE = 6;
const int TEXT_BASE = 9;
const int TEXT_FOOT = 11;
const int ENDING_HOOK = 10;
const int TUPLET_HOOK = 4;
// Rows a mark needs above the icon it clears: an ending's hooks and one
// more, a chord symbol's capitals and one more.
const int ENDING_ROOM = ENDING_HOOK + 1;
const int CHORD_ROOM = TEXT_BASE + 2;

// The usual count that n values are played in the time of.
unsigned usualM(unsigned n)
{
    static const unsigned char usual[10] = {0, 0, 3, 2, 3, 4, 4, 4, 6, 8};
    return n < 10 ? usual[n] : 0;
}

// Rows of icon i of the icon table.
int iconRows(int i)
{
    const unsigned char* img = static_cast<const unsigned char*>(pxl[i]);
    return img ? (img[2] | img[3] << 8) + 1 : 0;
}

// The row of the top of an event's icon, below wpt.
int iconTop(const readEventObj& e)
{
    if (e.kind == RKnote)
        return staffObj::LINE_SPACE * noteLevel(e.letter, e.octave) - 3;
    unsigned d = e.timeExp > sixty4th ? unsigned(sixty4th) : unsigned(e.timeExp);
    return restYadj[d];
}

// The row of the bottom of an event's icon (and of the tie under a note).
int iconBottom(const readEventObj& e)
{
    unsigned d = e.timeExp > sixty4th ? unsigned(sixty4th) : unsigned(e.timeExp);
    if (e.kind == RKnote) {
        int b = iconTop(e) + iconRows(2 + int(d)) - 1;
        if (e.item->next() && e.item->next()->type() == Ttie)
            b = iconTop(e) + 25 + iconRows(34) - 1;
        return b;
    }
    return restYadj[d] + iconRows(9 + int(d)) - 1;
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

// ---------------------------------------------------------------------------
// The staff window as the canvas

markCanvasObj::markCanvasObj()
    : top(0), bottom(staff.itemBottom() - int(staff.wpt)), endingRow(MR_ENDING_LINE), chordRow(MR_CHORD_TEXT)
{
}

// The right end, as a window offset, of whatever the marks draw.
int markCanvasObj::right() { return int(staff.wpw) - 2; }

// The staff's lines end 14 pixels before the window's right edge; a bracket
// still open at the window's end runs no further.
int markCanvasObj::lineEnd() { return int(staff.wpw) - 14; }

void markCanvasObj::line(int x1, int y1, int x2, int y2)
{
    int r = right();
    if (x1 > r && x2 > r)
        return;
    if (x1 > r)
        x1 = r;
    if (x2 > r)
        x2 = r;
    if (x1 < 0 || x2 < 0)
        return;
    ::line(staff.wpl + x1, staff.wpt + y1, staff.wpl + x2, staff.wpt + y2);
}

void markCanvasObj::text(int x, int y, const char* s)
{
    useTextStyle();
    outtextxy(staff.wpl + x, staff.wpt + y, s);
}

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


// ---------------------------------------------------------------------------
// Gathering the marks

markDrawingObj::markDrawingObj(musicItem* first, musicItem* start, markCanvasObj* canvas)
    : cv(canvas ? canvas : &ownCanvas), endingOpen(0), endingHooked(0), endingX(0), endingBars(0),
      endingPasses(0), tupletOpen(0), tupletX(0), tupletN(0), tupletM(0), marksWaiting(0), hyphenFrom(-1),
      extenderFrom(-1), extenderTo(0), syllable(nullptr), syllableX(0), syllableHead(0), lyricRight(0),
      waiting(0)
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

// As many of text's characters as fit from x before the canvas's right
// end, into out (32 bytes); returns their width, 0 when none fit.
int markDrawingObj::fitText(int x, const char* text, char* out)
{
    std::snprintf(out, 32, "%s", text);
    useTextStyle();
    std::size_t n = std::strlen(out);
    while (n > 0 && x + textwidth(out) > cv->right())
        out[--n] = 0;
    return n ? textwidth(out) : 0;
}

void markDrawingObj::obstacle(int x1, int x2, int top, int bottom) { icons.push_back({x1, x2, top, bottom}); }

// The highest row that an icon (or a mark already placed) takes in columns
// x1 to x2; the staff's top line where none stands.
int markDrawingObj::topOver(int x1, int x2)
{
    int t = 64;
    for (const spanObj& s : icons)
        if (s.x2 >= x1 && s.x1 <= x2 && s.top < t)
            t = s.top;
    return t;
}

// The lowest row that an icon takes in columns x1 to x2; the staff's bottom
// line where none stands.
int markDrawingObj::bottomUnder(int x1, int x2)
{
    int b = 96;
    for (const spanObj& s : icons)
        if (s.x2 >= x1 && s.x1 <= x2 && s.bottom > b)
            b = s.bottom;
    return b;
}

void markDrawingObj::openEnding(endingObj* m, unsigned x, int hooked)
{
    endingOpen = 1;
    endingHooked = hooked;
    endingX = x;
    endingBars = m->bars ? m->bars : 1;
    endingPasses = m->passes;
}

void markDrawingObj::closeEnding(unsigned x, int hooked)
{
    endingOpen = 0;
    int x1 = int(endingX);
    int x2 = int(x);
    if (x2 < x1)
        x2 = x1;
    endings.push_back({x1, x2, endingHooked, hooked && x2 <= cv->right(), 0, 0, endingPasses, 0});
}

void markDrawingObj::tupletBracket(unsigned x2u, int closed)
{
    tupletOpen = 0;
    int x1 = int(tupletX), x2 = int(x2u);
    if (x2 < x1)
        x2 = x1;
    tuplets.push_back({x1, x2, 1, closed, tupletN, tupletM, 0, 0});
}

void markDrawingObj::endExtender()
{
    if (extenderFrom < 0)
        return;
    int to = extenderTo > extenderFrom + 3 ? extenderTo : extenderFrom + 3;
    extenders.push_back({extenderFrom, to, 0, 0});
    extenderFrom = -1;
}

// A syllable stands centred under its value's head; a hyphen waiting from
// the syllable before stands midway between the two.  Syllables under
// values close together would run into each other: the earlier one is cut
// to the room it has, up to the middle between the two heads (less the
// room of its hyphen), and the later one starts after it.  Syllables that
// do not meet stand as they are.
const int SYLLABLE_GAP = 4;     // between two syllables
const int HYPHEN_GAP = 5;       // between two syllables joined by a hyphen

void markDrawingObj::writeSyllable(int limit)
{
    lyricObj* l = syllable;
    if (!l)
        return;
    syllable = nullptr;
    char buf[lyricTextMax + 1];
    std::snprintf(buf, sizeof buf, "%s", l->text);
    std::size_t n = std::strlen(buf);
    const std::size_t all = n;
    while (limit >= 0 && n > 1 && syllableX + textWidth(buf) > limit)
        buf[--n] = 0;
    char fit[32];
    int written = fitText(syllableX, buf, fit);
    if (written)
        syllables.push_back({syllableX, l->text, written, 0, n < all ? unsigned(n) : 0u});
    int end = syllableX + written;
    lyricRight = end + (l->flags & LFhyphen ? HYPHEN_GAP : SYLLABLE_GAP);
    if (l->flags & LFhyphen)
        hyphenFrom = end;
    if (l->flags & LFextender) {
        extenderFrom = end + 1;
        if (extenderTo < syllableHead + 5)
            extenderTo = syllableHead + 5;
    }
}

void markDrawingObj::lyric(const readEventObj& e, unsigned x, unsigned)
{
    int head = int(x) + 7;      // the middle of the value's icon head
    if (!e.lyric) {
        if (extenderFrom >= 0 || (syllable && (syllable->flags & LFextender))) {
            if (e.kind == RKnote) {
                extenderTo = head + 5;
            } else {
                writeSyllable(-1);
                endExtender();
            }
        }
        return;
    }
    int tw = textWidth(e.lyric->text);
    int tx = head - tw / 2;
    if (syllable) {
        int gap = syllable->flags & LFhyphen ? HYPHEN_GAP : SYLLABLE_GAP;
        if (syllableX + textWidth(syllable->text) + gap <= tx)
            writeSyllable(-1);
        else
            writeSyllable((syllableHead + head) / 2 - gap / 2);
        if (tx < lyricRight)
            tx = lyricRight;
    }
    endExtender();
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
            hyphens.push_back({h1, h2, 0, 0});
        }
        hyphenFrom = -1;
    }
    syllable = e.lyric;
    syllableX = tx;
    syllableHead = head;
    extenderTo = head + 5;
}

void markDrawingObj::drawn(int step, const readEventObj& e, unsigned x, unsigned w)
{
    musicItem* m = e.item;
    if (!m)
        return;
    if (step == 2) {
        classType t = m->type();
        if (t == Tending) {
            if (endingOpen)
                closeEnding(x, 0);
            openEnding(static_cast<endingObj*>(m), x + 1, 1);
        } else if (t == Tchord || t == Tlyric || t == Ttuplet) {
            marksWaiting = 1;
        } else if (t == Tacc && w) {
            accidentalObj* a = static_cast<accidentalObj*>(m);
            unsigned k = a->acc > doubleSharp ? unsigned(natural) : unsigned(a->acc);
            int top = staffObj::TOP_SPACE + staffObj::LINE_SPACE * noteLevel(a->pitch, a->octave) + accYadj[k];
            obstacle(int(x), int(x + w) - 1, top, top + iconRows(16 + acc_icon_inverse[k]) - 1);
        }
        return;
    }
    if (endingOpen && endingX == FROM_LEFT)
        endingX = x;
    if (e.kind == RKbar) {
        if (endingOpen && --endingBars == 0) {
            unsigned end = w > 5 ? x + w - 3 : x + 2;
            closeEnding(end, anotherEndingAfter(m));
        }
    } else if (e.kind == RKnote || e.kind == RKrest) {
        obstacle(int(x), int(x + w) - 1, iconTop(e), iconBottom(e));
        marksWaiting = 0;
        if (e.chord) {
            char fit[32];
            int written = fitText(int(x) + 2, e.chord->text, fit);
            if (written)
                chords.push_back({int(x) + 2, e.chord->text, written, 0, 0});
        }
        lyric(e, x, w);
        if (e.tuplet && !tupletOpen && e.tupletFirst) {
            tupletOpen = 1;
            tupletX = x + 2;
            tupletN = e.tupletN;
            tupletM = e.tupletM;
        }
        if (e.tuplet && tupletOpen && e.tupletLast) {
            tupletBracket(x + (w > 6 ? w - 4 : w), 1);
            // a group that ends with the melody takes the values
            // appended after it
            if (!m->next())
                marksWaiting = 1;
        }
    }
}

void markDrawingObj::finish(unsigned x)
{
    writeSyllable(-1);
    waiting = endingOpen || tupletOpen || marksWaiting || hyphenFrom >= 0 || extenderFrom >= 0;
    // A text that runs on past the last item stands over (or under) what
    // comes next, whose icon may move its row.
    for (const std::vector<textObj>* v : {&chords, &syllables})
        for (const textObj& t : *v)
            if (t.x + t.w > int(x))
                waiting = 1;
    int lineEnd = cv->lineEnd();
    int end = int(x) < lineEnd ? int(x) : lineEnd;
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
        hyphens.push_back({hyphenFrom + 2, hyphenFrom + 5, 0, 0});
    endExtender();
    paint();
}

int markDrawingObj::pending() { return waiting; }

// ---------------------------------------------------------------------------
// Placing and painting

void markDrawingObj::paint()
{
    const int top = cv->top;
    char label[24], fit[32];

    // Tuplets first, each above its own members; then each chord symbol
    // above the icons and brackets under it; then each ending above
    // everything under it.
    for (bracketObj& t : tuplets) {
        int y = topOver(t.x1, t.x2) - 5;
        if (y > MR_TUPLET_HIGH)
            y = MR_TUPLET_HIGH;
        if (y < top + 5)
            y = top + 5;
        t.row = y;
    }
    for (const bracketObj& t : tuplets)
        obstacle(t.x1, t.x2, t.row - 5, t.row + TUPLET_HOOK);

    for (textObj& t : chords) {
        int r = topOver(t.x, t.x + t.w - 1) - CHORD_ROOM;
        if (r > cv->chordRow)
            r = cv->chordRow;
        t.row = r < top ? top : r;
    }
    for (const textObj& t : chords)
        obstacle(t.x, t.x + t.w - 1, t.row, t.row + TEXT_BASE);

    for (bracketObj& b : endings) {
        int r = topOver(b.x1, b.x2) - ENDING_ROOM;
        if (r > cv->endingRow)
            r = cv->endingRow;
        b.row = r < top ? top : r;
    }

    // The lyrics' row: below every icon under a syllable, a hyphen or an
    // extender.
    int lr = MR_LYRIC_TEXT;
    auto lower = [&](int x1, int x2) {
        int r = bottomUnder(x1, x2) + 2;
        if (r > lr)
            lr = r;
    };
    for (const textObj& t : syllables)
        lower(t.x, t.x + t.w - 1);
    for (const std::vector<spanObj>* v : {&hyphens, &extenders})
        for (const spanObj& s : *v)
            lower(s.x1, s.x2);
    if (lr > cv->bottom - TEXT_FOOT)
        lr = cv->bottom - TEXT_FOOT;

    mouse.hide();
    setcolor(0);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    for (const bracketObj& b : endings) {
        int er = b.row;
        cv->line(b.x1, er, b.x2, er);
        if (b.hookLeft) {
            cv->line(b.x1, er, b.x1, er + ENDING_HOOK);
            endingLabel(b.passes, label);
            if (fitText(b.x1 + 4, label, fit))
                cv->text(b.x1 + 4, er, fit);
        }
        if (b.hookRight)
            cv->line(b.x2, er, b.x2, er + ENDING_HOOK);
    }
    for (const bracketObj& t : tuplets) {
        tupletLabel(t.n, t.m, label);
        int y = t.row;
        int lw = textWidth(label);
        int mid = (t.x1 + t.x2) / 2;
        int g1 = mid - lw / 2 - 2, g2 = mid - lw / 2 + lw + 2;
        if (t.x2 - t.x1 >= lw + 8) {
            cv->line(t.x1, y, g1, y);
            cv->line(g2, y, t.x2, y);
            cv->line(t.x1, y, t.x1, y + TUPLET_HOOK);
            if (t.hookRight)
                cv->line(t.x2, y, t.x2, y + TUPLET_HOOK);
        }
        if (fitText(mid - lw / 2, label, fit))
            cv->text(mid - lw / 2, y - 5, fit);
    }
    for (const textObj& t : chords)
        if (fitText(t.x, t.text, fit))
            cv->text(t.x, t.row, fit);
    for (const textObj& t : syllables) {
        char cut[lyricTextMax + 1];
        std::snprintf(cut, sizeof cut, "%.*s", t.chars ? int(t.chars) : int(lyricTextMax), t.text);
        if (fitText(t.x, cut, fit))
            cv->text(t.x, lr, fit);
    }
    setcolor(0);
    for (const spanObj& h : hyphens)
        cv->line(h.x1, lr + TEXT_MIDDLE, h.x2, lr + TEXT_MIDDLE);
    for (const spanObj& h : extenders)
        cv->line(h.x1, lr + TEXT_BASE, h.x2, lr + TEXT_BASE);
    mouse.show();
}
