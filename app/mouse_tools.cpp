// SPDX-License-Identifier: GPL-3.0-or-later
// The editing tools.  Each tool inverts its palette button while it runs,
// follows the pointer and acts on every press inside the staff's active
// area; the first press outside the area ends it, and the main loop serves
// that same press.
#include "app/mouse_tools.h"

#include <initializer_list>

#include "app/desktop_title.h"
#include "app/entry_point.h"
#include "app/notation_marks.h"
#include "toolkit/icons.h"
#include "app/unsaved_work.h"
#include "app/undo.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/verify.h"
#include "score/items.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/message_box.h"

#define VERIFY_MODULE "M_TOOLS"

namespace {

int inArea(int x, int y)
{
    return staffAcR.contains(x, y);
}

// The pitch level of an item placed at screen y: notes and accidentals take
// their letter and octave from it.
char levelAt(int y)
{
    unsigned char L = staff.yLevel(y);
    return static_cast<char>(clefOffset() + 48 - L);
}

// The undo or redo key that ended a wait (UNDO_KEY).
int undoCode = 0;

enum { UNDO_KEY = -2 };

// An undo or redo key waiting: taken, and kept in undoCode.  Other keys mean
// nothing to a tool and are dropped.
int undoKeyWaiting()
{
    keepIdle();
    if (!bioskey(1))
        return 0;
    int k = bioskey(0);
    if (k != KEY_CTRL_Z && k != KEY_CTRL_Y)
        return 0;
    undoCode = k;
    return 1;
}

// Waits for a left press, calling follow(x, y) (pointer hidden) whenever the
// pointer has moved.  Returns 0 with the press position, -1 when the user
// asked to close the window (the tool then ends as for a press outside), or
// UNDO_KEY for an undo or redo key (the tool serves it and goes on).
template <class F>
int waitPress(int& x, int& y, F follow)
{
    int lx = -1, ly = -1;
    for (;;) {
        mStat_t* ms = mouse.getPress(0);
        if (ms->numPress) {
            x = ms->x;
            y = ms->y;
            return 0;
        }
        if (quit_requested())
            return -1;
        if (undoKeyWaiting())
            return UNDO_KEY;
        titleFollow();
        ms = mouse.getPos();
        if (ms->x == lx && ms->y == ly)
            continue;
        lx = ms->x;
        ly = ms->y;
        mouse.hide();
        follow(lx, ly);
        mouse.show();
    }
}

// The preview of a placing tool at pointer (x, y), drawn over the saved
// background in bCap.  Ledger lines are drawn in XOR so that drawing them
// again removes them.
void showPreview(unsigned iconN, int x, int y, savedArea* bCap)
{
    unsigned ix = static_cast<unsigned>(x - staff.getX() - 4);
    if (iconN <= 6) {
        noteObj n(levelAt(y), static_cast<timeExpEnum>(iconN), 0);
        drawItem(&n, ix, 0, bCap);
    } else if (iconN <= 13) {
        restObj r(static_cast<timeExpEnum>(iconN - 7), 0);
        drawItem(&r, ix, 0, bCap);
    } else {
        accEnum a = acc_icon_order[iconN - 14];
        accidentalObj ac(a, levelAt(y));
        signed char L = static_cast<signed char>(staff.yLevel(y));
        staff.ledger(x - staff.getX() - 7, L, 1);
        bCap->capture(x - 4, staff.getY() + 16 + 4 * L + accYadj[a]);
        // The preview is not a window item: its width must not reach the
        // staff's width list.
        unsigned char n = staff.numIW;
        drawItem(&ac, ix);
        staff.numIW = n;
    }
}

// Removes the preview drawn at (x, y).
void removePreview(unsigned iconN, int x, int y, savedArea* bCap)
{
    bCap->replace();
    signed char L = static_cast<signed char>(staff.yLevel(y));
    if (iconN <= 6)
        staff.ledger(x - staff.getX() - 4, L, 1);
    else if (iconN >= 14)
        staff.ledger(x - staff.getX() - 7, L, 1);
}

} // namespace

void afterInsert()
{
    checkTies(staff.getCur());
    staff.numNotes = staff.getFirst() ? staff.getFirst()->numItems() : 0;
    staff.autoBar(0);
}

void cursorTool(unsigned iconN)
{
    const int eraser = iconN == TOOL_ERASER;
    const int c = iconN % 19, r = iconN / 19;
    int w, h;
    iconSize(iconN + 2, w, h);

    mouse.hide();
    savedArea icon(17 + 32 * c, 231 + 32 * r, 45 + 32 * c, 259 + 32 * r);
    VERIFY(icon.data);
    icon.capture();
    savedArea* bCap = new savedArea(w, h);
    VERIFY(bCap && (void *)(*bCap));
    icon.invert();
    if (eraser)
        mouse.setCursor(dCursor, 8, 8);

    int inside;
    do {
        int oldx = -1, oldy = -1, oldIn = 0;
        int x = 0, y = 0;
        mouse.show();
        int quit = waitPress(x, y, [&](int px, int py) {
            // The indicator's tick can reach into the area a low preview
            // saves: it goes first, so that no saved background holds it.
            indicatorAtX(static_cast<unsigned>(-1));
            if (oldIn) {
                if (eraser)
                    mouse.setCursor(dCursor, 8, 8);
                else
                    removePreview(iconN, oldx, oldy, bCap);
            } else if (oldx != -1 && eraser) {
                mouse.resetCursor();
            }
            int in = inArea(px, py);
            if (in) {
                if (!eraser)
                    showPreview(iconN, px, py, bCap);
                indicatorAtX(static_cast<unsigned>(px));
            } else {
                indicatorAtX(static_cast<unsigned>(-1));
            }
            oldx = px;
            oldy = py;
            oldIn = in;
        });

        mouse.hide();
        indicatorAtX(static_cast<unsigned>(-1));
        // The preview goes from where it was drawn, even when the press was
        // recorded somewhere else.
        if (oldIn && !eraser)
            removePreview(iconN, oldx, oldy, bCap);
        if (quit == UNDO_KEY) {
            undoKey(undoCode);
            inside = 1;
            continue;
        }
        inside = !quit && inArea(x, y);
        if (!inside)
            break;

        musicItem* placed = nullptr;
        if (iconN <= 6)
            placed = new noteObj(levelAt(y), static_cast<timeExpEnum>(iconN), 0);
        else if (iconN <= 13)
            placed = new restObj(static_cast<timeExpEnum>(iconN - 7), 0);
        else if (iconN <= 18)
            placed = new accidentalObj(acc_icon_order[iconN - 14], levelAt(y));
        if (placed) {
            // What the bar lines split of the item still counts as placed.
            unsigned f = iconN <= 13 ? static_cast<restObj*>(placed)->getf256() : 0;
            staff.insert(placed, x);
            if (iconN <= 13 && groupRunsOver(placed)) {
                // a value too long for the rest of its tuplet group
                takeOut(placed);
                staff.show(0);
                staff.showMelody(0);
                mouse.show();
                G_message(tupletFitMessage);
                mouse.hide();
            } else {
                afterInsert();
                entryPlaced(placed, f);
            }
        } else if (eraser) {
            // A value's marks go with it.
            unsigned char z = windowIndexAt(x);
            eraseMarksObj marks;
            marks.before(z < WI_NOT_DRAWN && staff.getCur() ? (*staff.getCur())[z] : nullptr);
            if (staff.removeItem(x)) {
                marks.after();
                staff.autoBar(1);
                if (marks.settle()) {
                    staff.show(0);
                    staff.showMelody(0);
                }
            }
        }
        undoCheckpoint();
    } while (inside);

    icon.replace();
    if (eraser)
        mouse.resetCursor();
    mouse.show();
    delete bCap;
}

int tiesTo(musicItem* a, musicItem* b)
{
    if (!b || b->type() != a->type())
        return 0;
    if (a->type() != Tnote)
        return 1;
    noteObj* p = static_cast<noteObj*>(a);
    noteObj* q = static_cast<noteObj*>(b);
    return p->getPitch() == q->getPitch() && p->getOctave() == q->getOctave();
}

namespace {

// The item the dot and tie tools work on: window index i from the window
// start, or null.
musicItem* windowItem(unsigned char i)
{
    musicItem* it = staff.getCur();
    if (it && i)
        it = (*it)[i];
    return it;
}

// Waits for a press while the item indicator follows the pointer over the
// staff, then takes the indicator away.  Returns waitPress's result.
int pickItem(int& x, int& y)
{
    int quit = waitPress(x, y, [](int px, int py) {
        indicatorAtX(inArea(px, py) ? static_cast<unsigned>(px) : static_cast<unsigned>(-1));
    });
    mouse.hide();
    indicatorAtX(static_cast<unsigned>(-1));
    mouse.show();
    return quit;
}

} // namespace

void dot_tie_tool(char del, char tie)
{
    const int b = tie ? (del ? 49 : 17) : (del ? 113 : 81);
    mouse.hide();
    savedArea icon(b, 263, b + 28, 291);
    VERIFY(icon.data);
    icon.capture();
    icon.invert();
    mouse.show();

    for (;;) {
        int x = 0, y = 0;
        int quit = pickItem(x, y);
        if (quit == UNDO_KEY) {
            undoKey(undoCode);
            continue;
        }
        if (quit || !inArea(x, y))
            break;
        unsigned char i = windowIndexAt(x);
        if (i == WI_BEFORE_FIRST || i == WI_AFTER_LAST)
            break;
        musicItem* it = windowItem(i);
        if (!it)
            break;
        if (it->type() != Trest && it->type() != Tnote)
            continue;

        if (!tie) {
            restObj* ri = static_cast<restObj*>(it);
            unsigned had = ri->getDots();
            ri->setDots(del ? 0 : (had + 1) % 8);
            if (groupRunsOver(ri)) {
                // the dot would make it too long for the rest of its group
                ri->setDots(had);
                G_message(tupletFitMessage);
                continue;
            }
            staff.autoBar(0);
        } else if (!del) {
            musicItem* n = it->next();
            if (n && (tiesTo(it, n) || (n->type() == Tbar && tiesTo(it, n->next())))) {
                it->insAfter(new tieObj());
                staff.numNotes++;
            }
        } else {
            musicItem* n = it->next();
            if (n && n->type() == Ttie) {
                it->delAfter();
                staff.numNotes--;
            }
        }
        mouse.hide();
        staff.show(0);
        staff.showMelody(0);
        mouse.show();
        undoCheckpoint();
    }

    mouse.hide();
    icon.replace();
    mouse.show();
}

namespace {

// Waits, with the insertion cursor, for a press (undoing at the undo key
// meanwhile); true when it fell on the staff, at x.  The cursor stays until
// the caller resets it.
bool pressOnStaff(int& x)
{
    mouse.setCursor(iCursor, 0, 0);
    int y = 0;
    int quit;
    while ((quit = pickItem(x, y)) == UNDO_KEY)
        undoKey(undoCode);
    return !quit && inArea(x, y);
}

} // namespace

int cursorIns(musicItem* ins, char mh)
{
    int x = 0;
    int inside = pressOnStaff(x);
    if (inside) {
        if (mh)
            mouse.hide();
        musicItem* last = ins->getLast();
        staff.insert(ins, x);
        entryPlaced(last, 0);
        if (mh)
            mouse.show();
    }
    mouse.resetCursor();
    mouse.show();
    return inside;
}

int pickPlace(unsigned char& z)
{
    int x = 0;
    int inside = pressOnStaff(x);
    if (inside)
        z = windowIndexAt(x);
    mouse.resetCursor();
    mouse.show();
    return inside;
}

namespace {

// Window index of the item under x for a range end: right of the last shown
// item counts as the last shown item, left of the first as the first.
unsigned char rangeEnd(int x)
{
    unsigned char i = windowIndexAt(x);
    if (i == WI_AFTER_LAST)
        return staff.notesShown ? staff.notesShown - 1 : 0;
    if (i == WI_BEFORE_FIRST)
        return 0;
    return i;
}

int between(unsigned i, unsigned a, unsigned b)
{
    return a <= b ? (i >= a && i <= b) : (i >= b && i <= a);
}

} // namespace

int rangeTool(unsigned)
{
    mouse.hide();
    savedArea icon(209, 263, 237, 291);
    VERIFY(icon.data);
    icon.capture();
    icon.invert();
    mouse.show();

    mouse.getRelease(0);
    int shaped = 0;
    int lx = -1, ly = -1;
    mStat_t* ms = mouse.getPos();
    int quit = 0;
    while (!(ms->buttons & 1)) {
        if (quit_requested()) {
            quit = 1;
            break;
        }
        if (undoKeyWaiting())
            undoKey(undoCode);
        if (ms->x != lx || ms->y != ly) {
            lx = ms->x;
            ly = ms->y;
            int in = inArea(lx, ly);
            if (in && !shaped) {
                mouse.setCursor(rCursor, 8, 8);
                shaped = 1;
            } else if (!in && shaped) {
                mouse.resetCursor();
                mouse.show();
                shaped = 0;
            }
        }
        ms = mouse.getPos();
    }

    int x = ms->x, y = ms->y;
    int made = !quit && inArea(x, y);
    unsigned char b1 = 0, b2 = 0;
    if (made) {
        b1 = b2 = rangeEnd(x);
        mouse.hide();
        staff.invertRange(b1, b1);
        mouse.show();
        int last = x;
        for (;;) {
            ms = mouse.getPos();
            if (!(ms->buttons & 1))
                break;
            if (!inArea(ms->x, ms->y) || ms->x == last)
                continue;
            last = ms->x;
            unsigned char nb = rangeEnd(last);
            if (nb == b2)
                continue;
            // Invert exactly the items whose state changes.
            mouse.hide();
            unsigned lo = b1, hi = b1;
            for (unsigned v : {static_cast<unsigned>(b2), static_cast<unsigned>(nb)}) {
                if (v < lo)
                    lo = v;
                if (v > hi)
                    hi = v;
            }
            for (unsigned i = lo; i <= hi; ++i)
                if (between(i, b1, b2) != between(i, b1, nb))
                    staff.invertRange(static_cast<unsigned char>(i), static_cast<unsigned char>(i));
            mouse.show();
            b2 = nb;
        }
    }

    mouse.hide();
    mouse.resetCursor();
    icon.replace();
    mouse.show();

    if (!made)
        return 0;
    unsigned char lo = b1 < b2 ? b1 : b2;
    staff.setRange(lo, b1 < b2 ? b2 : b1);
    // A range from a note took the signs before it: they are highlighted too.
    if (staff.rng1 < lo) {
        mouse.hide();
        staff.invertRange(staff.rng1, static_cast<unsigned char>(lo - 1));
        mouse.show();
    }
    return 1;
}
