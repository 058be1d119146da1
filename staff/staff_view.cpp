// SPDX-License-Identifier: GPL-3.0-or-later
// The staff's window on the melody: geometry, drawing of the window, window
// moves and following, the item-width list, the selected range and the
// scroll-bar link.
#define VERIFY_MODULE "M_STAFF"

#include "staff/staff_view.h"

#include "toolkit/icons.h"
#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "platform/verify.h"
#include "score/melody_reader.h"
#include "staff/item_drawing.h"
#include "staff/mark_drawing.h"
#include "toolkit/pulldown_menu.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"

// The one staff, then its regions, built from its window in this order.
staffObj staff(12, 22, 0);
regionObj staffR(staff.wpl, staff.wpt, staff.wpl + staff.wpw, staff.wpt + staff.wph, 0);
regionObj staffAcR(staff.wpl + 13, staff.wpt + 16, staff.wpl + staff.wpw - 10,
                   staff.wpt + staff.wph - 10, 0);
regionObj staffScBar(staff.wpl, staff.wpt + staff.wph + 7, staff.wpl + staff.wpw,
                     staff.wpt + staff.wph + 13, 0);

namespace {

bool isType(musicItem* m, classType t) { return m && m->type() == t; }

barLineObj* asBar(musicItem* m) { return static_cast<barLineObj*>(m); }

void copyKey(keyChangeObj& to, const keyChangeObj& from)
{
    to.set(from.sharps);
    to.minor = from.minor;
}

void copyTime(timeChangeObj& to, const timeChangeObj& from) { to.set(from.bpm, from.nwb); }

// Key or time change met on a walk: it becomes the key or time in force.
void takeChange(musicItem* m, keyChangeObj& key, timeChangeObj& time)
{
    if (m->type() == Tkey)
        copyKey(key, *static_cast<keyChangeObj*>(m));
    else if (m->type() == Ttime)
        copyTime(time, *static_cast<timeChangeObj*>(m));
}

} // namespace

staffObj::staffObj(unsigned x, unsigned y, unsigned c1)
    : wpl(x), wpt(y), wpw(640 - 2 * x),
      wph(TOP_SPACE + LINE_SPACE * (LINES - 1) + BOTTOM_SPACE),
      drawX(LEFT_SPACE), leftSP(LEFT_SPACE), curNote(0), numNotes(0), notesShown(0),
      rng1(0), rng2(0), rngB(0), clef1(c1 & 1), visible(0), active(0), bAutoBar(1),
      scroll(0), marksWaiting(0), first(nullptr), cur(nullptr), scBar(nullptr),
      itemWidths(new unsigned char[MAX_ITEM_WIDTHS]), numIW(0), stTime(4, 4), stKey(0),
      menu(nullptr), placed(nullptr)
{
    clefFD = clef1 ? F : D;
}

// ---------------------------------------------------------------------------
// Drawing

void staffObj::show(int frame)
{
    mouse.hide();
    if (frame) {
        paintWindow(wpl - 4, wpt - 4, wpl + wpw + 4, wpt + wph + 4, 10, 0, 1, 15);
    } else {
        setcolor(0);
        setfillstyle(SOLID_FILL, WHITE);
        bar(wpl, wpt, wpl + wpw, wpt + wph);
    }
    setcolor(0);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    for (int i = 0; i < 5; i++) {
        int y = wpt + 64 + 8 * i;
        line(wpl + 6, y, wpl + wpw - 14, y);
    }
    if (clef1) {
        if (pxl[1])
            putimage(wpl + 11, wpt + 64, pxl[1], AND_PUT);
    } else if (pxl[0]) {
        putimage(wpl + 11, wpt + 47, pxl[0], AND_PUT);
    }
    notesShown = 0;
    leftSP = drawX = LEFT_SPACE;
    visible = 1;
    numIW = 0;
    mouse.show();
}

void staffObj::hide()
{
    mouse.hide();
    setfillstyle(BG_FILL, BG_COLOR);
    bar(wpl - 4, wpt - 4, wpl + wpw + 4, wpt + wph + 4);
    active = 0;
    visible = 0;
    mouse.show();
}

void staffObj::activate()
{
    if (!visible) {
        show(1);
        if (first)
            showMelody(0);
        if (rngB)
            invertRange();
        if (scBar)
            upDateBar();
    }
    active = 1;
}

void staffObj::showMelody(int oneBar)
{
    mouse.hide();
    leftSP = LEFT_SPACE;
    // The leading signatures are stKey and stTime, the key and time in force
    // before the window start; the key is drawn on its own, never as a
    // change from another key.  A window that begins with a change shows
    // that change as its first item instead; one that begins with a key
    // change and no time change after it draws the leading time after that
    // key (clef, key, time), as part of the key's width.
    int timeAfterKey = isType(cur, Tkey) && !isType(cur->next(), Ttime);
    if (!isType(cur, Tkey)) {
        drawItem(&stKey, leftSP);
        if (!isType(cur, Ttime))
            drawItem(&stTime, leftSP);
    }
    drawX = leftSP;
    numIW = 0;
    notesShown = 0;

    // The items are read from the window start, in the key and time in force
    // there: a key change draws naturals against the key the reading had
    // before it.  A key change at the window start is drawn as it stands,
    // without naturals against the key before it.
    melodyReadObj rd(cur, curNote, stKey.sharps, stTime.bpm, stTime.nwb);
    readEventObj e;
    musicItem* it = cur;
    // The marks of notation are drawn with the items they belong to.
    markDrawingObj marks(first, cur);
    unsigned minorInForce = stKey.minor;
    while (it && drawX < unsigned(wpw - RIGHT_SPACE)) {
        int step = rd.step(e);
        VERIFY(e.item == it);
        int keyBefore = it == cur && isType(cur, Tkey) ? int(static_cast<keyChangeObj*>(cur)->sharps)
                                                       : e.sharpsBefore;
        unsigned at = drawX;
        drawItem(it, drawX, keyBefore);
        marks.drawn(step, e, at, drawX - at);
        if (it->type() == Tkey)
            minorInForce = static_cast<keyChangeObj*>(it)->minor;
        if (timeAfterKey && it == cur && numIW == 1) {
            drawItem(&stTime, drawX);
            if (numIW == 2)
                itemWidths[0] = (unsigned char)(itemWidths[0] + itemWidths[1]);
            numIW = 1;
        }
        notesShown++;
        it = it->next();
        if (oneBar && isType(it, Tbar))
            break;
    }
    marks.finish(drawX);
    marksWaiting = marks.pending() ? 1 : 0;
    // The key and time in force where the window ends are the ones the
    // signature dialogs offer.
    current_key.set((char)rd.sharps);
    current_key.minor = minorInForce;
    current_time.set(rd.bpm, rd.nwb);
    mouse.show();
}

unsigned char staffObj::yLevel(int y)
{
    return (unsigned char)((unsigned)(y - wpt - 14) >> 2);
}

void staffObj::ledger(int x, signed char level, int XOR)
{
    int l = level;
    if (l >= 11 && l <= 21)
        return;
    mouse.hide();
    if (XOR) {
        setcolor(15);
        setwritemode(XOR_MODE);
    } else {
        setcolor(0);
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    // Lines that would fall outside the window (for a note carried far off
    // the staff) are left out.
    auto draw = [&](int lv) {
        int y = wpt + TOP_SPACE + LINE_SPACE * lv;
        if (y >= wpt && y <= itemBottom())
            line(wpl + x, y, wpl + x + 15, y);
    };
    if (l < 11) {
        if (l & 1)
            l++;
        for (; l <= 10; l += 2)
            draw(l);
    } else {
        if (l & 1)
            l--;
        for (; l >= 22; l -= 2)
            draw(l);
    }
    if (XOR)
        setwritemode(COPY_MODE);
    mouse.show();
}

// ---------------------------------------------------------------------------
// Window moves

void staffObj::goToStart()
{
    curNote = 0;
    cur = first;
    findSignatures(cur);
    if (active) {
        noRange();
        show(0);
        showMelody(0);
        upDateBar();
    }
}

void staffObj::goToEnd()
{
    if (!first)
        return;
    keyChangeObj key(stKey.sharps);
    key.minor = stKey.minor;
    timeChangeObj time(stTime.bpm, stTime.nwb);
    unsigned idx = curNote;
    for (musicItem* it = cur; it; it = it->next(), idx++) {
        takeChange(it, key, time);
        if (it->type() == Tbar) {
            cur = it;
            curNote = idx;
            copyKey(stKey, key);
            copyTime(stTime, time);
        }
    }
    if (active)
        showThrough(numNotes - 1);
}

void staffObj::showThrough(unsigned last)
{
    noRange();
    startAt(barStartOf(last));
    if (showsThrough(last)) {
        // Earlier bars come in as long as the window still holds the item.
        while (curNote > 0) {
            musicItem* c = cur;
            unsigned n = curNote;
            char k = static_cast<char>(stKey.sharps);
            unsigned minor = stKey.minor;
            unsigned bpm = stTime.bpm, nwb = stTime.nwb;
            backOneBar();
            if (!showsThrough(last)) {
                cur = c;
                curNote = n;
                stKey.set(k);
                stKey.minor = minor;
                stTime.set(bpm, nwb);
                break;
            }
        }
    } else {
        // A bar wider than the window shows from the item that leaves just
        // room for the one asked for.
        unsigned lo = curNote, hi = last;
        while (hi - lo > 1) {
            unsigned mid = lo + (hi - lo) / 2;
            startAt(mid);
            if (showsThrough(last))
                hi = mid;
            else
                lo = mid;
        }
        startAt(hi);
    }
    show(0);
    showMelody(0);
    upDateBar();
}

void staffObj::pageForward()
{
    if (!first || !active)
        return;
    unsigned next = curNote + notesShown;   // the first item not drawn
    if (next >= numNotes)
        return;
    noRange();
    unsigned s = barStartOf(next);
    startAt(s > curNote ? s : next);
    show(0);
    showMelody(0);
    upDateBar();
}

void staffObj::pageBack()
{
    if (!first || !active || curNote == 0)
        return;
    showThrough(curNote - 1);
}

void staffObj::scrollTo(unsigned idx)
{
    if (!first || !active)
        return;
    if (idx >= numNotes)
        idx = numNotes - 1;
    unsigned s = barStartOf(idx);
    if (idx - s >= notesShown)
        s = idx;
    if (s == curNote)
        return;
    noRange();
    startAt(s);
    show(0);
    showMelody(0);
    upDateBar();
}

int staffObj::showsThrough(unsigned last)
{
    show(0);
    showMelody(0);
    return curNote + notesShown > last;
}

unsigned staffObj::barStartOf(unsigned idx)
{
    unsigned start = 0, i = 0;
    for (musicItem* it = first; it && i <= idx; it = it->next(), ++i)
        if (it->type() == Tbar)
            start = i;
    return start;
}

void staffObj::startAt(unsigned idx)
{
    cur = (*first)[idx];
    curNote = idx;
    findSignatures(cur);
}

void staffObj::operator++()
{
    if (!first)
        return;
    VERIFY(cur);
    noRange();
    keyChangeObj key(stKey.sharps);
    key.minor = stKey.minor;
    timeChangeObj time(stTime.bpm, stTime.nwb);
    // The count is kept in full, so a bar of any length is stepped over.
    unsigned count = 0;
    for (musicItem* it = cur;;) {
        takeChange(it, key, time);
        it = it->next();
        count++;
        if (!it)
            return;
        if (it->type() == Tbar) {
            cur = it;
            curNote += count;
            copyKey(stKey, key);
            copyTime(stTime, time);
            if (active) {
                show(0);
                showMelody(0);
                upDateBar();
            }
            return;
        }
    }
}

// The bar line (or the first item) that starts the measure before the window
// start, found through the back links.
musicItem* staffObj::measureBefore()
{
    if (cur->type() == Tbar)
        return asBar(cur)->prev;
    if (barLineObj* nb = cur->nextBar())
        return nb->prev;
    musicItem* last = first;
    for (musicItem* it = first; it && it != cur; it = it->next())
        if (it->type() == Tbar)
            last = it;
    return last;
}

void staffObj::backOneBar()
{
    musicItem* ns = measureBefore();
    VERIFY(ns);
    unsigned steps = 0;
    for (musicItem* it = ns; it != cur; it = it->next()) {
        VERIFY(it);
        steps++;
    }
    cur = ns;
    curNote -= steps;
    retakeSignatures();
}

// After the window start moved back to the start of a measure: when that
// measure holds a key or time change, the key and time in force at the new
// start are found again from the melody's head.
void staffObj::retakeSignatures()
{
    musicItem* it = cur->type() == Tbar ? cur->next() : cur;
    for (; it && it->type() != Tbar; it = it->next()) {
        if (it->type() == Tkey || it->type() == Ttime) {
            findSignatures(cur);
            break;
        }
    }
}

void staffObj::operator--()
{
    if (!first)
        return;
    VERIFY(cur);
    noRange();
    if (curNote == 0)
        return;
    backOneBar();
    if (active) {
        show(0);
        showMelody(0);
        upDateBar();
    }
}

// The key and time in force at `to` are the last changes before it, or C
// major and 4/4 when none stands before it.
void staffObj::findSignatures(musicItem* to)
{
    stKey.set(0);
    stKey.minor = 0;
    stTime.set(4, 4);
    for (musicItem* loop = first; loop != to; loop = loop->next()) {
        VERIFY(loop);
        if (loop->type() == Tkey)
            copyKey(stKey, *static_cast<keyChangeObj*>(loop));
        else if (loop->type() == Ttime)
            copyTime(stTime, *static_cast<timeChangeObj*>(loop));
    }
}

void staffObj::moveTo(int x, int y)
{
    if (active)
        hide();
    wpl = x;
    wpt = y;
    wpw = getmaxx() - 2 * x;
}

void staffObj::setScBar(regionObj* sb)
{
    if (sb) {
        scBar = sb;
        upDateBar();
    } else if (scBar) {
        mouse.hide();
        setfillstyle(BG_FILL, BG_COLOR);
        bar(scBar->x1, scBar->y1, scBar->x2, scBar->y2);
        mouse.show();
        scBar = nullptr;
    }
}

void staffObj::upDateBar()
{
    if (!scBar)
        return;
    mouse.hide();
    scrollBar(scBar->x1, scBar->y1, scBar->x2, scBar->y2, curNote, notesShown, numNotes);
    mouse.show();
}

void staffObj::toggleClef()
{
    noRange();
    clef1 = !clef1;
    clefFD = clef1 ? F : D;
    show(0);
    showMelody(0);
}

// ---------------------------------------------------------------------------
// Item widths

unsigned staffObj::addIW(unsigned w)
{
    if (numIW < MAX_ITEM_WIDTHS)
        itemWidths[numIW++] = (unsigned char)w;
    return w;
}

unsigned char staffObj::itemAtX(unsigned short x)
{
    if (x > 65000)
        return WI_BEFORE_FIRST;
    unsigned total = 0;
    for (unsigned i = 0; i < numIW; i++) {
        total += itemWidths[i];
        if (total >= x)
            return (unsigned char)i;
    }
    return WI_AFTER_LAST;
}

// ---------------------------------------------------------------------------
// The selected range

// The items before a value that go with it: the chord symbol and lyric
// syllable it carries, the tuplet that it starts, and a note's accidentals.
static bool carried(musicItem* m, bool note)
{
    return m && ((note && m->type() == Tacc) || m->type() == Tchord || m->type() == Tlyric || m->type() == Ttuplet);
}

// A range that starts at a value takes the items standing directly before
// it that go with it: a note and its signs and marks are cut, copied and
// pasted together.
void staffObj::setRange(unsigned char a, unsigned char b)
{
    rng1 = a < b ? a : b;
    rng2 = a < b ? b : a;
    rngB = 1;
    bool note = cur && isType((*cur)[rng1], Tnote);
    if (note || (cur && isType((*cur)[rng1], Trest)))
        while (rng1 > 0 && carried((*cur)[rng1 - 1u], note))
            rng1--;
}

void staffObj::invertRange()
{
    if (rngB)
        invertRange(rng1, rng2);
}

void staffObj::invertRange(unsigned char a, unsigned char b)
{
    if (a > b) {
        unsigned char t = a;
        a = b;
        b = t;
    }
    unsigned x1 = wpl + leftSP;
    for (unsigned i = 0; i < a; i++)
        x1 += getIW(i);
    unsigned x2 = x1;
    for (unsigned i = a; i <= b; i++)
        x2 += getIW(i);
    invertColumns(x1, x2);
}

void staffObj::invertColumns(unsigned x1, unsigned x2)
{
    setcolor(15);
    mouse.hide();
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setwritemode(XOR_MODE);
    for (unsigned x = x1; x < x2; x++)
        line(x, wpt, x, wpt + wph);
    setwritemode(COPY_MODE);
    mouse.show();
}

void staffObj::noRange()
{
    if (!rngB)
        return;
    if (menu) {
        menu->setSpecial(2, 0, OP_fade);
        menu->setSpecial(2, 1, OP_fade);
    }
    if (active)
        invertRange(rng1, rng2);
    rngB = 0;
}


// When the item just placed lies beyond the right edge of the window, the
// window moves forward by whole bars until it is drawn, but never past the
// bar that holds it (a bar wider than the window shows from its start).  The
// item is only compared with the items of the melody, never read: an edit
// since it was placed may have taken it away.  Bars far from the item are
// stepped over without drawing the window, so that an item appended at the
// end of a long melody is reached at once.
void staffObj::follow()
{
    musicItem* p = placed;
    placed = nullptr;
    if (!p || !cur || !active)
        return;
    unsigned d = 0;
    musicItem* it = cur;
    while (it && it != p) {
        it = it->next();
        d++;
    }
    if (!it)
        return;
    const unsigned at = curNote + d;
    int stale = 0, moved = 0;
    for (;;) {
        unsigned i = at - curNote;
        if (!stale) {
            if (i < notesShown && (i < numIW || numIW >= MAX_ITEM_WIDTHS))
                break;
        } else if (i < MAX_ITEM_WIDTHS) {
            show(0);
            showMelody(0);
            stale = 0;
            continue;
        }
        unsigned k = 1;
        musicItem* nb = cur->next();
        while (nb && nb->type() != Tbar) {
            nb = nb->next();
            k++;
        }
        if (!nb || curNote + k > at)
            break;
        active = 0;
        ++*this;
        active = 1;
        stale = moved = 1;
    }
    if (stale) {
        show(0);
        showMelody(0);
    }
    if (moved)
        upDateBar();
}

// At the head of the melody the key signature stands before the time
// signature, whichever was placed first (clef, key, time).  Returns whether
// the head was put in that order.
