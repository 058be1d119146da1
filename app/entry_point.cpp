// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point and the item indicator.
//
// The entry point is kept as the item before it.  It is looked up in the
// melody before every use: an item that has left the melody (erased with
// the mouse, or a melody replaced) puts the entry point at the end.  The
// item before the entry point is never a tie: a tie belongs to the note it
// follows, and the entry point steps over it.
//
// The indicator is a line under the staff window with a tick at its right
// end, drawn in blue under one window item and erased in white.
#include "app/entry_point.h"

#include "playback/playback.h"
#include "platform/graphics.h"
#include "score/items.h"
#include "score/notation.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"

namespace {

musicItem* after = nullptr;    // the item before the entry point; null: see atStart
int atStart = 0;               // with after null: 1 before the first item, 0 after the last
musicItem* tieFrom = nullptr;  // T: tie this rest or note to the next one placed

// Index of the item the indicator underlines; WI_NOT_DRAWN while none is shown.
unsigned char underlined = WI_NOT_DRAWN;

// Looks for the item `after` from `from` (chain index base) on, at most
// limit items; sets the entrySpot when it is found.
bool findFrom(entrySpot& s, musicItem* from, unsigned base, unsigned long limit)
{
    musicItem* p = nullptr;
    unsigned i = base;
    for (musicItem* m = from; m && i - base < limit; p = m, m = m->next()) {
        ++i;
        if (m == after) {
            s.before = m;
            s.prev = m == from ? itemBefore(m) : p;
            s.index = i;
            return true;
        }
    }
    return false;
}

// Draws (on non-zero) or erases the indicator of window index iz.
void drawIndicator(unsigned char iz, char on)
{
    int s = staff.getX() + staff.leftSpace();
    int x1, x2;
    if (iz == WI_BEFORE_FIRST) {
        x1 = s;
        x2 = s - static_cast<int>(staff.leftSpace() / 2);
    } else if (iz == WI_AFTER_LAST) {
        x1 = s;
        for (unsigned i = 0; i < staff.nIW(); ++i)
            x1 += staff.getIW(i);
        x2 = staff.getX() + staff.getW() - 30;
    } else {
        x1 = s;
        for (unsigned i = 0; i < iz; ++i)
            x1 += staff.getIW(i);
        unsigned w = iz < staff.notesShown ? staff.getIW(iz) : 0;
        x2 = w ? x1 + static_cast<int>(w) : staff.getX() + staff.getW() - 30;
        // A mark of notation takes no room: the indicator shows its place
        // with the tick alone, at the start of the value it belongs to.
        if (!w && iz < staff.notesShown && staff.getCur()) {
            musicItem* m = (*staff.getCur())[iz];
            if (m && isNotationMark(m->type()))
                x2 = x1 + 3;
        }
    }
    // The last items shown may run past the window's right edge; the line
    // stays inside the window, where the staff's redraw clears it.
    int right = staff.getX() + staff.getW();
    x1 = x1 < right ? x1 : right;
    x2 = x2 < right ? x2 : right;
    int y = staff.getY() + staff.getH() - 2;
    int old = getcolor();
    setcolor(on ? BLUE : WHITE);
    line(x1, y, x2, y);
    line(x2, y, x2, y - 4);
    setcolor(old);
}

// While playing, the indicator stands under the value that sounds.
void indPlaying(unsigned char iz)
{
    // A selected range shows no indicator (its highlight would turn the
    // indicator's erasing into a line of its own).
    if (staff.hasRange())
        return;
    mouse.hide();
    if (underlined != WI_NOT_DRAWN)
        drawIndicator(underlined, 0);
    underlined = iz;
    if (underlined != WI_NOT_DRAWN)
        drawIndicator(underlined, 1);
    mouse.show();
}

const bool indHooked = (playingItem = indPlaying, true);

} // namespace

musicItem* itemBefore(musicItem* m)
{
    musicItem* first = staff.getFirst();
    if (!m || m == first)
        return nullptr;
    if (m->type() == Tbar) {
        musicItem* b = static_cast<barLineObj*>(m)->prev;
        for (musicItem* q = b; q && q != m; q = q->next())
            if (q->next() == m)
                return q;
    }
    return m->prev(first);
}

entrySpot entryLocate()
{
    entrySpot s;
    musicItem* first = staff.getFirst();
    if (!first) {
        after = nullptr;
        atStart = 0;
        return s;
    }
    if (!after && atStart)
        return s;
    // Near the window first, where the entry point mostly is; then the
    // whole melody.  An item not in it puts the entry point at the end.
    bool found = after && staff.getCur() && findFrom(s, staff.getCur(), staff.curNN(), 512);
    if (!found && after)
        found = findFrom(s, first, 0, ~0UL);
    if (!found) {
        musicItem *p = nullptr, *pp = nullptr;
        unsigned n = 0;
        for (musicItem* m = staff.getCur() ? staff.getCur() : first; m; pp = p, p = m, m = m->next())
            ++n;
        s.before = p;
        s.prev = pp ? pp : itemBefore(p);
        s.index = staff.curNN() + n;
    }
    if (s.before && s.before->type() == Ttie) {
        s.before = s.prev;
        s.index--;
        s.prev = itemBefore(s.before);
    }
    after = s.before;
    atStart = !after;
    return s;
}

unsigned windowItemsDrawn()
{
    return staff.notesShown < staff.nIW() ? staff.notesShown : staff.nIW();
}

void entrySettle(musicItem* it, unsigned f)
{
    after = it;
    atStart = 0;
    if (!it || (it->type() != Tnote && it->type() != Trest) || !f)
        return;
    unsigned sum = static_cast<restObj*>(it)->getf256();
    for (musicItem* m = it->next(); m && sum < f; m = m->next()) {
        if (m->type() == Ttie || m->type() == Tbar)
            continue;
        if (m->type() != it->type())
            break;
        sum += static_cast<restObj*>(m)->getf256();
        after = m;
    }
}

void entryAfter(musicItem* it)
{
    after = it;
    atStart = !it;
}

musicItem* entryTie()
{
    return tieFrom;
}

void entrySetTie(musicItem* it)
{
    tieFrom = it;
}

void entryItems(musicItem**& a, musicItem**& tie)
{
    a = &after;
    tie = &tieFrom;
}

void entryShow()
{
    if (staff.hasRange()) {
        entryHide();
        return;
    }
    entrySpot s = entryLocate();
    unsigned char iz = WI_NOT_DRAWN;
    unsigned c = staff.curNN();
    if (!staff.getFirst()) {
        // An empty staff: nothing to point at, the entry point is plain.
    } else if (!s.before) {
        if (c == 0)
            iz = WI_BEFORE_FIRST;
    } else if (s.index - 1 >= c && s.index - 1 < c + windowItemsDrawn()) {
        iz = static_cast<unsigned char>(s.index - 1 - c);
    }
    mouse.hide();
    indicatorAt(iz);
    mouse.show();
}

void entryHide()
{
    mouse.hide();
    indicatorAt(WI_NOT_DRAWN);
    mouse.show();
}

void entryPlaced(musicItem* it, unsigned f)
{
    tieFrom = nullptr;
    entrySettle(it, f);
}

void entryReset()
{
    after = nullptr;
    atStart = 0;
    tieFrom = nullptr;
}

unsigned char windowIndexAt(int x)
{
    return staff.itemAtX(static_cast<unsigned short>(x - staff.getX() - staff.leftSpace()));
}

void indicatorAt(unsigned char nz)
{
    if (underlined != WI_NOT_DRAWN && underlined != nz)
        drawIndicator(underlined, 0);
    if (nz != WI_NOT_DRAWN)
        drawIndicator(nz, 1);
    underlined = nz;
}

void indicatorAtX(unsigned x)
{
    if (x == static_cast<unsigned>(-1)) {
        if (underlined != WI_NOT_DRAWN) {
            drawIndicator(underlined, 0);
            underlined = WI_NOT_DRAWN;
        }
        return;
    }
    unsigned char nz = windowIndexAt(static_cast<int>(x));
    if (nz == underlined)
        return;
    if (underlined != WI_NOT_DRAWN)
        drawIndicator(underlined, 0);
    drawIndicator(nz, 1);
    underlined = nz;
}
