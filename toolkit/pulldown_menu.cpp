// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/pulldown_menu.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/saved_area.h"

namespace {

// Draws a bar of titles and runs one pane at a time under it. menuBarObj::show comes first, since
// it lays out the title zones that which and select test. select finds the title over the pointer,
// calls the pane's show, loop and hide in that order, and starts again when the pointer has slid
// along the bar. Marking is done by inverting pixels, so a second highlight of the same area takes
// the first one away.
const char* textOf(const char* s) { return s ? s : ""; }

} // namespace

// One saved area serves all panes, so a pane must be hidden before another is shown.
savedArea* paneObj::map = nullptr;

void highlight(unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    savedArea img(x1, y1, x2, y2);
    if (!img.data)
        return;
    mouse.hide();
    img.capture();
    img.invert();
    mouse.show();
}

// ---------------------------------------------------------------- panes

paneObj::paneObj()
    : width(0), height(0), choices(nullptr), special(nullptr), title(nullptr), right(0), left(0)
{
}

paneObj::paneObj(char n, const char* atitle, const char* const* achoices)
    : width(0), height((unsigned char)n), choices(achoices), special(nullptr), title(atitle),
      right(0), left(0)
{
    if (height)
        special = new (std::nothrow) optionEnum[height];
    // With anything missing the pane becomes an empty one: the height of 0 keeps the other methods
    // from reading choices or special.
    if (!title || !choices || !special) {
        height = 0;
        return;
    }
    for (unsigned i = 0; i < height; i++) {
        special[i] = OP_none;
        std::size_t l = std::strlen(textOf(choices[i]));
        if (l > width)
            width = (unsigned char)l;
    }
}

paneObj::~paneObj()
{
    delete[] special;
}

void paneObj::setSpecial(unsigned char i, optionEnum o)
{
    if (i < height)
        special[i] = o;
}

optionEnum paneObj::getSpecial(unsigned char i) const
{
    return i < height ? special[i] : OP_none;
}

void paneObj::show()
{
    highlight(left, 0, right, 8);
    if (height == 0) {
        map = nullptr;
        return;
    }
    // Characters are 8 pixels wide and rows 10 high: a width of 10 and a height of 3 give r = left
    // + 98 and b = 42.
    int r = left + 8 * width + 18, b = 10 * height + 12;
    setfillstyle(SOLID_FILL, WHITE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(BLACK);
    map = new (std::nothrow) savedArea(left, 9, r, b);
    if (map && !map->data) {
        delete map;
        map = nullptr;
    }
    // Without a saved copy the box is not drawn, since hide could not put the screen back.
    if (!map)
        return;
    mouse.hide();
    map->capture();
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar(left, 9, r, b);
    rectangle(left, 9, r, b);
    for (unsigned i = 0; i < height; i++) {
        setcolor((special[i] & OP_fade) ? LIGHTGRAY : BLACK);
        if (special[i] & OP_check)
            outtextxy(left + 1, 10 * i + 12, "\xFB");
        outtextxy(left + 9, 10 * i + 12, textOf(choices[i]));
    }
    mouse.show();
}

void paneObj::hide()
{
    highlight(left, 0, right, 8);
    if (map) {
        mouse.hide();
        map->replace();
        mouse.show();
        delete map;
        map = nullptr;
    }
}

unsigned char paneObj::loop()
{
    unsigned prev = 0, c = 0;
    unsigned boxRight = left + 8 * width + 18;
    auto band = [this](unsigned k) {
        highlight(left + 1, 10 * k, left + 8 * width + 17, 10 * k + 11);
    };
    mStat_t* ms;
    do {
        ms = mouse.getPos();
        unsigned x = (unsigned short)ms->x, y = (unsigned short)ms->y;
        if (ms->y < 10 && (x < left || x > right)) {
            // Back on the bar beside this title: another pane may open.
            // The hovered band is put right first, so that nothing stays
            // inverted where the pane could not save the screen.
            if (prev)
                band(prev);
            return MENU_OTHER_TITLE;
        }
        if (x < left || x > boxRight) {
            c = 0;
        } else {
            // With three choices, y = 25 gives choice 2, while y = 45 gives 4, past the last, and
            // so 0 for none.
            c = y / 10;
            if (c > height)
                c = 0;
        }
        if (c != prev) {
            if (prev)
                band(prev);
            if (c)
                band(c);
            prev = c;
        }
    } while (ms->buttons & 1);
    if (c && (special[c - 1] & OP_fade)) {
        band(c); // a faded choice is refused; take its band away
        c = 0;
    }
    if (c) {
        // The band is on here; three inversions make it blink and leave it off.
        band(c);
        band(c);
        band(c);
    }
    // Counted from 0 for the caller: 2 becomes 1, and 0 wraps to FFh for none.
    return (unsigned char)(c - 1);
}

// ---------------------------------------------------------------- the bar

menuBarObj::menuBarObj(unsigned n, ...) : numPanes((unsigned char)(n > 255 ? 255 : n)), panes(nullptr)
{
    if (n)
        panes = new (std::nothrow) paneObj*[n];
    if (!panes) {
        numPanes = 0;
        return;
    }
    va_list ap;
    va_start(ap, n);
    for (unsigned i = 0; i < n; i++)
        panes[i] = va_arg(ap, paneObj*);
    va_end(ap);
}

menuBarObj::~menuBarObj()
{
    // Just the array is freed; the panes stay the caller's.
    delete[] panes;
}

void menuBarObj::show()
{
    setfillstyle(SOLID_FILL, WHITE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    mouse.hide();
    bar(0, 0, getmaxx(), 9);
    setcolor(BLACK);
    int x = 10;
    moveto(x, 1);
    for (unsigned i = 0; i < numPanes; i++) {
        const char* t = textOf(panes[i]->title);
        // A zone reaches 5 pixels past the title on both sides. A first title 32 pixels wide has
        // the zone 5 to 47, and the next zone starts at 47 too; which gives that shared column to
        // the earlier title.
        panes[i]->left = (unsigned short)(x - 5);
        outtextxy(x, 1, t);
        x += textwidth(t);
        panes[i]->right = (unsigned short)(x + 5);
        x += 10;
        moveto(x, 1);
    }
    mouse.show();
}

unsigned char menuBarObj::which(unsigned x, unsigned y) const
{
    if (y > 9)
        return MENU_NO_PANE;
    for (unsigned i = 0; i < numPanes; i++)
        if (panes[i]->left <= x && x <= panes[i]->right)
            return (unsigned char)i;
    return MENU_NO_PANE;
}

unsigned short menuBarObj::select()
{
    unsigned last = 0;
    for (;;) {
        mStat_t* ms = mouse.getPos();
        // Row 0 is passed whatever the pointer's height, so only its column picks the pane.
        unsigned p = which((unsigned short)ms->x, 0);
        if (p == MENU_NO_PANE) {
            // After a pane was left for a part of the bar without a title, the search goes on with
            // no pane open until the pointer reaches one.
            if (last == MENU_OTHER_TITLE)
                continue;
            return MENU_NOT_CHOSEN;
        }
        panes[p]->show();
        last = panes[p]->loop();
        panes[p]->hide();
        if (last == MENU_OTHER_TITLE)
            continue;
        // The third choice of pane 1 gives 1 * 256 + 2 = 258.
        return (unsigned short)(p * 256 + last);
    }
}

void menuBarObj::setSpecial(unsigned char pane, unsigned char i, optionEnum o)
{
    if (pane < numPanes)
        panes[pane]->setSpecial(i, o);
}

optionEnum menuBarObj::getSpecial(unsigned char pane, unsigned char i) const
{
    return pane < numPanes ? panes[pane]->getSpecial(i) : OP_none;
}
