// The staff object: geometry, drawing of the window, window moves, the
// item-width list, the selected range and the scroll-bar link; the editing
// operations, cutting and copying a range, and transposition.
#define VERIFY_MODULE "M_STAFF"

#include "staff/staff_view.h"

#include "toolkit/icons.h"
#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "platform/verify.h"
#include "staff/item_drawing.h"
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

void copyKey(keyChangeObj& to, const keyChangeObj& from) { to.set(from.sharps); }

void copyTime(timeChangeObj& to, const timeChangeObj& from) { to.set(from.bpm, from.nwb); }

// Key or time change met on a walk: it becomes the current key or time.
void takeChange(musicItem* m)
{
    if (m->type() == Tkey)
        current_key.set(static_cast<keyChangeObj*>(m)->sharps);
    else if (m->type() == Ttime)
        copyTime(current_time, *static_cast<timeChangeObj*>(m));
}

int wrapKey(int v)
{
    int r = (v + 7) % 15;
    if (r < 0)
        r += 15;
    return r - 7;
}

int mod12(int v)
{
    int r = v % 12;
    return r < 0 ? r + 12 : r;
}

// Octaves are 4-bit: a note or sign carried past either end stays at the
// nearest octave that can be stored.
int clampOctave(int o) { return o < 0 ? 0 : o > 15 ? 15 : o; }

} // namespace

staffObj::staffObj(unsigned x, unsigned y, unsigned c1)
    : wpl(x), wpt(y), wpw(640 - 2 * x),
      wph(TOP_SPACE + LINE_SPACE * (LINES - 1) + BOTTOM_SPACE),
      drawX(LEFT_SPACE), leftSP(LEFT_SPACE), curNote(0), numNotes(0), notesShown(0),
      rng1(0), rng2(0), rngB(0), clef1(c1 & 1), visible(0), active(0), bAutoBar(1),
      scroll(0), first(nullptr), cur(nullptr), lastBar(nullptr), scBar(nullptr),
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
    // change from whatever key the last drawing left current.  A window that
    // begins with a change shows that change as its first item instead; one
    // that begins with a key change and no time change after it draws the
    // leading time after that key (clef, key, time), as part of the key's
    // width.
    current_key.set(0);
    int timeAfterKey = isType(cur, Tkey) && !isType(cur->next(), Ttime);
    if (!isType(cur, Tkey)) {
        stKey.show(leftSP);
        if (!isType(cur, Ttime))
            stTime.show(leftSP);
    }
    drawX = leftSP;
    numIW = 0;
    notesShown = 0;
    copyTime(current_time, stTime);
    copyKey(current_key, stKey);
    // A key change at the window start is drawn as it stands, without
    // naturals against the key before it.
    if (isType(cur, Tkey))
        copyKey(current_key, *static_cast<keyChangeObj*>(cur));
    current_key.setAccSet(accSet);

    musicItem* it = cur;
    while (it && drawX < unsigned(wpw - RIGHT_SPACE)) {
        it->show(drawX);
        if (timeAfterKey && it == cur && numIW == 1) {
            stTime.show(drawX);
            if (numIW == 2)
                itemWidths[0] = (unsigned char)(itemWidths[0] + itemWidths[1]);
            numIW = 1;
        }
        notesShown++;
        it = it->next();
        if (oneBar && isType(it, Tbar))
            break;
    }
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
    findKTto(cur);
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
    copyKey(current_key, stKey);
    copyTime(current_time, stTime);
    unsigned idx = curNote;
    for (musicItem* it = cur; it; it = it->next(), idx++) {
        takeChange(it);
        if (it->type() == Tbar) {
            cur = it;
            curNote = idx;
            copyKey(stKey, current_key);
            copyTime(stTime, current_time);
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
            unsigned bpm = stTime.bpm, nwb = stTime.nwb;
            backOneBar();
            if (!showsThrough(last)) {
                cur = c;
                curNote = n;
                stKey.set(k);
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
    findKTto(cur);
}

void staffObj::operator++()
{
    if (!first)
        return;
    VERIFY(cur);
    noRange();
    copyKey(current_key, stKey);
    copyTime(current_time, stTime);
    // The count is kept in full, so a bar of any length is stepped over.
    unsigned count = 0;
    for (musicItem* it = cur;;) {
        takeChange(it);
        it = it->next();
        count++;
        if (!it)
            return;
        if (it->type() == Tbar) {
            cur = it;
            curNote += count;
            copyKey(stKey, current_key);
            copyTime(stTime, current_time);
            if (active) {
                show(0);
                showMelody(0);
                upDateBar();
            }
            return;
        }
    }
}

// Index of the bar line (or the first item) that starts the measure before
// the window start, found through the back links.
static musicItem* barBefore(musicItem* first, musicItem* cur)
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
    musicItem* ns = barBefore(first, cur);
    VERIFY(ns);
    unsigned steps = 0;
    for (musicItem* it = ns; it != cur; it = it->next()) {
        VERIFY(it);
        steps++;
    }
    cur = ns;
    curNote -= steps;
    retakeKT();
}

// After the window start moved back to the start of a measure: when that
// measure holds a key or time change, the key and time in force at the new
// start are found again from the melody's head.
void staffObj::retakeKT()
{
    musicItem* it = cur->type() == Tbar ? cur->next() : cur;
    for (; it && it->type() != Tbar; it = it->next()) {
        if (it->type() == Tkey || it->type() == Ttime) {
            findKTto(cur);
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
void staffObj::findKTto(musicItem* to)
{
    stKey.set(0);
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

unsigned char staffObj::calcIbyXfromW(unsigned short x)
{
    if (x > 65000)
        return 254;
    unsigned total = 0;
    for (unsigned i = 0; i < numIW; i++) {
        total += itemWidths[i];
        if (total >= x)
            return (unsigned char)i;
    }
    return 255;
}

// ---------------------------------------------------------------------------
// The selected range

// A range that starts at a note takes the accidental items standing
// directly before it: a note and its signs are cut, copied and pasted
// together.
void staffObj::setRange(unsigned char a, unsigned char b)
{
    rng1 = a < b ? a : b;
    rng2 = a < b ? b : a;
    rngB = 1;
    if (cur && isType((*cur)[rng1], Tnote))
        while (rng1 > 0 && isType((*cur)[rng1 - 1u], Tacc))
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
    _invertRange(x1, x2);
}

void staffObj::_invertRange(unsigned x1, unsigned x2)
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

// ---------------------------------------------------------------------------
// Editing

void staffObj::eraseAfter(musicItem* p)
{
    p->delAfter();
    numNotes--;
}

// The item of a placed chain that the window follows: its last item that
// no later edit of the same step can take away (ties go with checkTies,
// plain bar lines with the automatic bar lines).
static musicItem* lastKept(musicItem* ins)
{
    musicItem* keep = nullptr;
    for (musicItem* it = ins; it; it = it->next())
        if (it->type() != Ttie && !(it->type() == Tbar && asBar(it)->thick == 0))
            keep = it;
    return keep ? keep : ins->getLast();
}

void staffObj::insert(musicItem* ins, int x)
{
    VERIFY(ins);
    int afterLast = 0;
    int chain = ins->next() != nullptr;
    placed = lastKept(ins);
    if (!first) {
        first = cur = ins;
        curNote = 0;
        numNotes = ins->numItems();
        first->remapBars();
    } else {
        unsigned char z = calcIbyXfromW((unsigned short)(x - wpl - leftSP));
        afterLast = z == 255;
        VERIFY(cur);
        numNotes += ins->numItems();
        if (z == 254 && curNote == 0) {
            ins->getLast()->insAfter(first);
            first = cur = ins;
            first->remapBars();
            findKTto(cur);
        } else {
            musicItem* mi;
            if (z == 254) {
                mi = (*first)[curNote - 1];
                cur = ins;
            } else if (afterLast) {
                mi = first->getLast();
            } else {
                mi = (*cur)[z];
            }
            VERIFY(mi);
            mi->insAfter(ins);
            if (chain)
                first->remapBars();
            else if (ins->type() == Tbar)
                asBar(ins)->insAdj(first);
        }
        unsigned linked = numNotes;
        checkTies(cur);
        numNotes = first->numItems();
        // A tie removed anywhere in the window (a lone tie put at the end
        // among them) leaves the drawing and its width list behind the
        // chain: the whole window is drawn again, never the new item alone.
        if (numNotes != linked)
            afterLast = 0;
        if (keyBeforeTime())
            afterLast = 0;
    }
    if (active) {
        if (afterLast && !chain) {
            if (drawX < unsigned(wpw - RIGHT_SPACE)) {
                mouse.hide();
                ins->show(drawX);
                mouse.show();
            }
            notesShown++;
        } else {
            if (!afterLast)
                show(0);
            showMelody(0);
        }
    }
}

int staffObj::removeItem(int x)
{
    unsigned char z = calcIbyXfromW((unsigned short)(x - wpl - leftSP));
    if (z == 254 || z == 255 || !cur)
        return 0;
    if (z > 0) {
        musicItem* mi = (*cur)[z - 1];
        if (!mi || !mi->next())
            return 0;
        musicItem* t = mi->next();
        musicItem* before = mi; // the item left in front of t's place
        if (t->type() == Tbar) {
            if (barLineObj* nb = t->nextBar())
                nb->prev = asBar(t)->prev;
            eraseAfter(mi);
        } else if (mi->type() == Ttie && z > 1) {
            // The tie joins the item before it to t: both go.
            VERIFY(z>1);
            mi = (*cur)[z - 2];
            VERIFY(mi);
            eraseAfter(mi);
            eraseAfter(mi);
            before = mi;
        } else if (mi->type() == Tbar && z > 2 && isType((*cur)[z - 2], Ttie)) {
            // A tie across the bar line into t.
            musicItem* m3 = (*cur)[z - 3];
            VERIFY(m3);
            eraseAfter(m3);
            eraseAfter(mi);
        } else {
            eraseAfter(mi);
        }
        // t's own tie to the next item.
        if (isType(before->next(), Ttie))
            eraseAfter(before);
    } else if (curNote > 0) {
        musicItem* mi = (*first)[curNote - 1];
        VERIFY(mi->next() == cur);
        if (cur->type() == Tbar)
            if (barLineObj* nb = cur->nextBar())
                nb->prev = asBar(cur)->prev;
        eraseAfter(mi);
        if (isType(mi->next(), Ttie))
            eraseAfter(mi);
        if (mi->next()) {
            cur = mi->next();
        } else {
            // The window start was the last item: the window moves to the
            // melody's last bar line.
            cur = first;
            curNote = 0;
            unsigned idx = 0;
            for (musicItem* it = first; it; it = it->next(), idx++)
                if (it->type() == Tbar) {
                    cur = it;
                    curNote = idx;
                }
            findKTto(cur);
        }
    } else {
        do {
            musicItem* old = first;
            first = old->next();
            cur = first;
            old->Pnext = nullptr;
            delete old;
            numNotes--;
        } while (first && first->type() == Ttie);
        if (first)
            first->remapBars();
        findKTto(cur);
    }
    keyBeforeTime();
    VERIFY(numNotes < 0xFFFFFFF0u);
    return 1;
}

int staffObj::stKTins(musicItem* ins, int t)
{
    int r = placeKT(ins, t);
    if (r)
        findKTto(cur);
    return r;
}

int staffObj::placeKT(musicItem* ins, int t)
{
    if (numNotes > 2)
        return 0;
    VERIFY(ins);
    verify(ins->type() == (t ? Ttime : Tkey), "ins->type() == t ? Ttime : Tkey", VERIFY_MODULE,
           __LINE__);
    if (!first) {
        first = cur = ins;
        numNotes = 1;
        curNote = 0;
        return 1;
    }
    if (t) {
        if (first->type() == Tkey) {
            first->insAfter(ins);
            numNotes++;
            musicItem* after = ins->next();
            int curGone = 0;
            if (isType(after, Ttime)) {
                curGone = after == cur;
                eraseAfter(ins);
            }
            if (curGone) {
                // The window started at the replaced time change.
                cur = ins;
                curNote = 1;
            } else if (cur != first) {
                curNote++;
            }
            return 1;
        }
        if (first->type() == Ttime && !first->next()) {
            delete first;
            first = cur = ins;
            curNote = 0;
            return 1;
        }
        return 0;
    }
    if (first->type() == Tkey &&
        (!first->next() || (first->next()->type() == Ttime && !first->next()->next()))) {
        musicItem* old = first;
        ins->Pnext = old->next();
        old->Pnext = nullptr;
        delete old;
        first = cur = ins;
        curNote = 0;
        return 1;
    }
    if (first->type() == Ttime && !first->next()) {
        ins->insAfter(first);
        first = cur = ins;
        numNotes++;
        curNote = 0;
        return 1;
    }
    return 0;
}

void staffObj::setMelody(musicItem* m)
{
    delete first;
    first = cur = m;
    curNote = 0;
    numNotes = m ? m->numItems() : 0;
    placed = nullptr;
    findKTto(cur);
}

void staffObj::swapMelody(musicItem*& m)
{
    musicItem* t = first;
    first = m;
    m = t;
    cur = first;
    curNote = 0;
    numNotes = first ? first->numItems() : 0;
    if (first)
        first->remapBars();
    placed = nullptr;
    findKTto(cur);
}

// The walk of the automatic bar lines starts where a bar starts: at the
// window start when it is the melody's head or a bar line, otherwise (after
// an insertion in front of the window start or the erasing of the bar line
// it was) at the bar line before it, or at a time change between that bar
// line and the window start, which starts a bar of its own.  Counting a bar
// from an item inside it would lengthen that bar and lose its bar line.
void staffObj::autoBar(int f)
{
    int changed = 0;
    if (bAutoBar && first) {
        copyTime(current_time, stTime);
        musicItem* start = cur;
        unsigned before = 0;
        if (cur != first && cur->type() != Tbar) {
            start = barBefore(first, cur);
            for (musicItem* it = start; it != cur; it = it->next()) {
                VERIFY(it);
                if (it->type() == Ttime)
                    start = it;
            }
            for (musicItem* it = start; it != cur; it = it->next())
                before++;
        }
        changed = start->autoBar(first, numNotes);
        if (start != cur) {
            // bar lines may have come in between the bar start and the window start
            unsigned after = 0;
            for (musicItem* it = start; it != cur; it = it->next()) {
                VERIFY(it);
                after++;
            }
            curNote = curNote - before + after;
        }
    }
    if ((changed && active) || f) {
        noRange();
        show(0);
        showMelody(0);
    }
    follow();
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
int staffObj::keyBeforeTime()
{
    unsigned run = 0;
    int sawTime = 0, out = 0;
    musicItem* it = first;
    for (; it && (it->type() == Tkey || it->type() == Ttime); it = it->next(), run++) {
        if (it->type() == Ttime)
            sawTime = 1;
        else if (sawTime)
            out = 1;
    }
    if (!out)
        return 0;
    musicItem* rest = it;
    musicItem *keys = nullptr, *keysEnd = nullptr, *times = nullptr, *timesEnd = nullptr;
    for (it = first; it != rest;) {
        musicItem* n = it->next();
        it->Pnext = nullptr;
        musicItem*& head = it->type() == Tkey ? keys : times;
        musicItem*& end = it->type() == Tkey ? keysEnd : timesEnd;
        if (end)
            end->Pnext = it;
        else
            head = it;
        end = it;
        it = n;
    }
    keysEnd->Pnext = times;
    timesEnd->Pnext = rest;
    first = keys;
    if (curNote < run) {
        cur = first;
        curNote = 0;
    }
    first->remapBars();
    findKTto(cur);
    return 1;
}

int staffObj::crunchTies()
{
    if (!first)
        return 0;
    int n = first->consolidateTies(numNotes);
    // A merge removes items from the end of a tied run; when the window
    // started inside such a run, it moves back to the melody's start.
    unsigned idx = 0;
    musicItem* it = first;
    for (; it && it != cur; it = it->next())
        idx++;
    if (it) {
        curNote = idx;
    } else {
        cur = first;
        curNote = 0;
    }
    findKTto(cur);
    return n;
}

// ---------------------------------------------------------------------------
// Cutting and copying

musicItem* staffObj::extractRange()
{
    VERIFY(rngB && cur);
    musicItem* head;
    musicItem* last;
    if (rng1 == 0) {
        if (curNote == 0) {
            head = first;
            last = (*first)[rng2];
            if (!last)
                last = first->getLast();
            first = cur = last->next();
        } else {
            musicItem* XBf = cur->prev(first);
            VERIFY(XBf);
            head = cur;
            // The window start leaves the melody: the window moves back to
            // the measure before it.
            backOneBar();
            last = (*head)[rng2];
            if (!last)
                last = head->getLast();
            XBf->Pnext = last->next();
        }
    } else {
        musicItem* XBf = cur;
        for (unsigned i = 1; i < rng1; i++) {
            XBf = XBf->next();
            VERIFY(XBf);
        }
        musicItem* Xlast = XBf;
        for (unsigned i = rng1; i <= rng2; i++) {
            Xlast = Xlast->next();
            VERIFY(Xlast);
        }
        head = XBf->next();
        XBf->Pnext = Xlast->next();
        last = Xlast;
    }
    last->Pnext = nullptr;
    if (cur)
        checkTies(cur);
    checkTies(head);
    numNotes = first ? first->numItems() : 0;
    if (first)
        first->remapBars();
    keyBeforeTime();
    findKTto(cur);
    return head;
}

musicItem* staffObj::copyRange()
{
    VERIFY(rngB);
    musicItem* cFirst = cur;
    for (unsigned i = 0; i < rng1; i++) {
        VERIFY(cFirst);
        cFirst = cFirst->next();
    }
    VERIFY(cFirst);
    musicItem* last = cFirst;
    for (unsigned i = rng1; i < rng2 && last->next(); i++)
        last = last->next();
    musicItem* after = last->next();
    last->Pnext = nullptr;
    musicItem* copy = copyList(cFirst);
    last->Pnext = after;
    checkTies(copy);
    return copy;
}

// ---------------------------------------------------------------------------
// Transposition

int staffObj::ChToPA(int ch, accEnum* aSet, accEnum& acc, pitchEnum& pitch, int& newOct,
                     int flats)
{
    static const pitchEnum nnms[12] = {C, C, D, D, E, F, F, G, G, A, A, B};
    static const accEnum nacs[12] = {natural, sharp, natural, sharp, natural, natural,
                                     sharp, natural, sharp, natural, sharp, natural};
    // In a flat key the black keys are named as flats of the letter above.
    static const pitchEnum fnms[12] = {C, D, D, E, E, F, G, G, A, A, B, B};
    static const accEnum facs[12] = {natural, flat, natural, flat, natural, natural,
                                     flat, natural, flat, natural, flat, natural};
    int tc1 = newOct * 12 + ch;
    int r = mod12(ch);
    pitch = flats ? fnms[r] : nnms[r];
    acc = flats ? facs[r] : nacs[r];
    int c2 = getChromatic(pitch, acc);
    verify(r == c2 % 12, "ch % 12 == c2 % 12", VERIFY_MODULE, __LINE__);
    newOct += (ch - c2) / 12;
    int tc2 = newOct * 12 + c2;
    VERIFY(tc1 == tc2);
    return acc != aSet[pitch - 1];
}

void staffObj::transpose(signed char xpn)
{
    noRange();
    show(0);
    // The melody's head is in C major until its first key change.
    int oldK = 0;
    int newK = wrapKey(oldK + xpn);
    accEnum oldAset[7], newAset[7];
    keyChangeObj oldKey(oldK), newKey(newK);
    oldKey.setAccSet(oldAset);
    newKey.setAccSet(newAset);
    if (!first)
        return;

    // Semitone shift: a fifth per sharp gained, folded to the nearest octave.
    int s = xpn;
    if (xpn & 1)
        s = xpn > 0 ? xpn - 6 : xpn + 6;

    musicItem* iter = first;
    musicItem* prev = nullptr;
    if (first->type() != Tkey) {
        keyChangeObj* k = new keyChangeObj(newK);
        k->insAfter(first);
        first = k;
        prev = k;
    }
    accidentalObj* prevAcc = nullptr;
    musicItem* aprev = nullptr;
    // An accidental item that no note directly follows (it stands before a
    // rest, a bar line or another accidental, or ends the melody) still
    // alters later notes of its letter in its bar: the sign itself is moved
    // by the shift, so that it means in the new melody what it meant before.
    auto moveSign = [&](accidentalObj* a) {
        int ch = getChromatic(a->getPitch(), a->getAcc()) + s;
        int oct = a->getOctave();
        accEnum acc;
        pitchEnum np;
        ChToPA(ch, newAset, acc, np, oct, newK < 0);
        a->setAcc(acc);
        a->setPitch(np);
        a->setOctave(clampOctave(oct));
        a->setAccSet(newAset);
    };
    // A note after a tie (across a bar line or not) sounds the pitch of the
    // note before the tie and is written as that note: it takes the new
    // spelling of that note, with no sign of its own, so that the tie still
    // joins two equal notes.  tiedFrom is the note a tie passed last
    // continues from, with its letter and octave before the move.
    noteObj* tiedFrom = nullptr;
    noteObj* lastNote = nullptr;
    pitchEnum lastOldPitch = C, tiedOldPitch = C;
    unsigned lastOldOct = 0, tiedOldOct = 0;
    while (iter) {
        musicItem* next = iter->next();
        int keepAcc = 0;
        classType kind = iter->type();
        noteObj* continues = nullptr;
        if (kind == Tnote && tiedFrom) {
            noteObj* n = static_cast<noteObj*>(iter);
            if (n->getPitch() == tiedOldPitch && n->getOctave() == tiedOldOct)
                continues = tiedFrom;
        }
        if (kind == Ttie && lastNote) {
            tiedFrom = lastNote;
            tiedOldPitch = lastOldPitch;
            tiedOldOct = lastOldOct;
        } else if (kind != Tbar) {
            tiedFrom = nullptr;
        }
        if (kind != Ttie)
            lastNote = nullptr;
        if (prevAcc && iter->type() != Tnote)
            moveSign(prevAcc);
        switch (iter->type()) {
        case Tkey: {
            keyChangeObj* k = static_cast<keyChangeObj*>(iter);
            oldK = k->sharps;
            newK = wrapKey(oldK + xpn);
            oldKey.set(oldK);
            newKey.set(newK);
            oldKey.setAccSet(oldAset);
            newKey.setAccSet(newAset);
            k->set(newK);
            break;
        }
        case Tacc:
            prevAcc = static_cast<accidentalObj*>(iter);
            aprev = prev;
            prevAcc->setAccSet(oldAset);
            keepAcc = 1;
            break;
        case Tbar:
            oldKey.setAccSet(oldAset);
            newKey.setAccSet(newAset);
            break;
        case Tnote: {
            noteObj* n = static_cast<noteObj*>(iter);
            pitchEnum p = n->getPitch();
            if (p < C || p > B)
                break;
            lastNote = n;
            lastOldPitch = p;
            lastOldOct = n->getOctave();
            if (continues) {
                n->setPitch(continues->getPitch());
                n->setOctave(continues->getOctave());
                break;
            }
            int ch = getChromatic(p, oldAset[p - 1]) + s;
            int newOct = n->getOctave();
            accEnum acc;
            pitchEnum np;
            int need = ChToPA(ch, newAset, acc, np, newOct, newK < 0);
            newOct = clampOctave(newOct);
            n->setPitch(np);
            n->setOctave(newOct);
            if (need) {
                if (prevAcc) {
                    prevAcc->setAcc(acc);
                    prevAcc->setPitch(np);
                    prevAcc->setOctave(newOct);
                } else {
                    VERIFY(prev);
                    prevAcc = new accidentalObj(acc, np, (unsigned char)newOct);
                    prev->insAfter(prevAcc);
                }
                prevAcc->setAccSet(newAset);
            } else if (prevAcc) {
                VERIFY(aprev);
                aprev->delAfter();
                prevAcc = nullptr;
            }
            break;
        }
        default:
            break;
        }
        if (!keepAcc)
            prevAcc = nullptr;
        prev = iter;
        iter = next;
    }
    if (prevAcc)
        moveSign(prevAcc);
    // A key change put in front, or a sign removed from the head, leaves
    // the first bar line linking to an item that is no longer the head.
    first->remapBars();
    cur = first;
    curNote = 0;
    numNotes = first->numItems();
    placed = nullptr;
    findKTto(cur);
    showMelody(0);
}
