// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver: position, buttons with their press and release counters,
// the show/hide nesting counter, limits and the graphics pointer shape.
// Backends feed it movements in screen pixels and button changes.
#include "platform/mouse_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/core.h"
#include "platform/devices.h"

namespace plat {

namespace {

// Keeps the state of one emulated mouse and answers driver calls from it. Backends report movement
// and button changes through mouseMoveScreen and mouseButton, programs read and set the same state
// through mouse_int33, and drawPointer lays the pointer over a finished picture. Positions are
// held in the units of the virtual screen chosen at the last reset and converted to picture pixels
// for drawing. The change counter tells a backend when the pointer may need drawing again.
struct Counted {
    unsigned short count;
    short x, y;
};

struct Driver {
    int vw, vh;               // virtual screen of the mode found at the last reset
    int x, y;                 // position in driver units
    int minx, maxx, miny, maxy;
    int counter;              // 0: pointer shown; each hide lowers it
    unsigned buttons;
    Counted press[3], release[3];
    unsigned short screenMask[16], cursorMask[16];
    int hotX, hotY;
    unsigned long changes;
};

// The driver's own arrow: X outline (black), o inside (white).
const char* const arrow[16] = {
    "X...............",
    "XX..............",
    "XoX.............",
    "XooX............",
    "XoooX...........",
    "XooooX..........",
    "XoooooX.........",
    "XooooooX........",
    "XoooooooX.......",
    "XooooooooX......",
    "XooooooXXXX.....",
    "XooXoooX........",
    "XoX.XoooX.......",
    "XX..XoooX.......",
    "X....XoooX......",
    "......XXX.......",
};

// Builds both masks from the drawing, leftmost column in the top bit. Row 2, "XoX" and dots, gives
// screen mask 0x1FFF and cursor mask 0x4000.
void defaultShape(Driver& d)
{
    for (int r = 0; r < 16; ++r) {
        unsigned short sm = 0, cm = 0;
        for (int c = 0; c < 16; ++c) {
            unsigned short bit = (unsigned short)(0x8000 >> c);
            if (arrow[r][c] == '.')
                sm |= bit;
            else if (arrow[r][c] == 'o')
                cm |= bit;
        }
        d.screenMask[r] = sm;
        d.cursorMask[r] = cm;
    }
    d.hotX = d.hotY = 0;
}

// Built on first use, so that a global object's constructor can call the driver before main runs.
Driver& drv()
{
    static Driver d = [] {
        Driver e;
        std::memset(&e, 0, sizeof e);
        e.vw = 640;
        e.vh = 200;
        e.x = 320;
        e.y = 100;
        e.maxx = 639;
        e.maxy = 199;
        e.counter = -1;
        defaultShape(e);
        return e;
    }();
    return d;
}

void virtualScreen(int mode, int& w, int& h)
{
    w = 640;
    if (mode == 15 || mode == 16)
        h = 350;
    else if (mode == 17 || mode == 18)
        h = 480;
    else
        h = 200;
}

// The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
void clampPosition(Driver& d)
{
    d.x = std::clamp(d.x, d.minx, std::max(d.minx, d.maxx));
    d.y = std::clamp(d.y, d.miny, std::max(d.miny, d.maxy));
}

// Leaves the buttons alone, since a reset does not release one that is held down. A later mode
// change has no effect on the units until the next reset.
void reset(Driver& d)
{
    virtualScreen(biosvideomode(), d.vw, d.vh);
    d.minx = 0;
    d.maxx = d.vw - 1;
    d.miny = 0;
    d.maxy = d.vh - 1;
    d.x = d.vw / 2;
    d.y = d.vh / 2;
    d.counter = -1;
    std::memset(d.press, 0, sizeof d.press);
    std::memset(d.release, 0, sizeof d.release);
    defaultShape(d);
    ++d.changes;
}

} // namespace

void mousePowerOn()
{
    Driver& d = drv();
    unsigned long ch = d.changes;
    reset(d);
    d.buttons = 0;
    d.changes = ch + 1;
}

void mouseMoveScreen(int x, int y)
{
    Driver& d = drv();
    x = std::clamp(x, 0, SCREEN_W - 1);
    y = std::clamp(y, 0, SCREEN_H - 1);
    // With a 200-line mode on the 350-line picture, y = 175 becomes 100, and pointerScreenY turns
    // it back into 175.
    int nx = x * d.vw / SCREEN_W, ny = y * d.vh / SCREEN_H;
    if (nx == d.x && ny == d.y)
        return;
    d.x = nx;
    d.y = ny;
    clampPosition(d);
    ++d.changes;
}

void mouseButton(int button, bool down)
{
    if (button < 0 || button > 2)
        return;
    Driver& d = drv();
    unsigned bit = 1u << button;
    // A repeated report of the same state is dropped, so the counters count real changes only.
    if (bool(d.buttons & bit) == down)
        return;
    Counted& c = down ? d.press[button] : d.release[button];
    // Stops at 0xFFFF rather than wrapping to 0, which would read as no press at all.
    if (c.count < 0xFFFF)
        ++c.count;
    c.x = short(d.x);
    c.y = short(d.y);
    if (down)
        d.buttons |= bit;
    else
        d.buttons &= ~bit;
}

bool pointerShown()
{
    return backend()->driverInstalled() && drv().counter == 0;
}

int pointerScreenX() { return drv().x * SCREEN_W / drv().vw; }
int pointerScreenY() { return drv().y * SCREEN_H / drv().vh; }
unsigned long pointerChanges() { return drv().changes; }

void drawPointer(std::uint8_t (*pic)[SCREEN_W])
{
    if (!pointerShown())
        return;
    const Driver& d = drv();
    int sx = pointerScreenX() - d.hotX, sy = pointerScreenY() - d.hotY;
    for (int r = 0; r < 16; ++r) {
        int y = sy + r;
        if (y < 0 || y >= SCREEN_H)
            continue;
        for (int c = 0; c < 16; ++c) {
            int x = sx + c;
            if (x < 0 || x >= SCREEN_W)
                continue;
            unsigned short bit = (unsigned short)(0x8000 >> c);
            std::uint8_t p = pic[y][x];
            // A clear screen bit blackens the pixel, then a set cursor bit inverts its four colour
            // bits. Clear and set together give white (15); set in both masks inverts the picture
            // beneath.
            if (!(d.screenMask[r] & bit))
                p = 0;
            if (d.cursorMask[r] & bit)
                p ^= 15;
            pic[y][x] = p;
        }
    }
}

} // namespace plat

using namespace plat;

int mouse_driver_installed()
{
    return backend()->driverInstalled() ? 1 : 0;
}

void mouse_int33(REGS16& r, const void* esdx)
{
    if (!backend()->driverInstalled())
        return;
    Driver& d = drv();
    switch (r.ax) {
    case 0:
        reset(d);
        r.ax = 0xFFFF;
        r.bx = 3;
        break;
    case 1:
        // Never rises above 0, so surplus show calls are not saved up: after two hides from 0, two
        // shows are needed.
        if (d.counter < 0) {
            ++d.counter;
            ++d.changes;
        }
        break;
    case 2:
        if (d.counter > -32767) {
            --d.counter;
            ++d.changes;
        }
        break;
    case 3:
        // Takes in waiting input first, so that a program looping on this call sees fresh values.
        backend()->poll();
        r.bx = (unsigned short)d.buttons;
        r.cx = (unsigned short)d.x;
        r.dx = (unsigned short)d.y;
        break;
    case 4:
        d.x = (short)r.cx;
        d.y = (short)r.dx;
        clampPosition(d);
        ++d.changes;
        break;
    case 5:
    case 6: {
        // Which function and which button must be read before ax and bx are overwritten with the
        // answer.
        bool press = r.ax == 5;
        backend()->poll();
        unsigned b = r.bx;
        r.ax = (unsigned short)d.buttons;
        if (b > 2) {
            r.bx = r.cx = r.dx = 0;
            break;
        }
        Counted& c = press ? d.press[b] : d.release[b];
        r.bx = c.count;
        r.cx = (unsigned short)c.x;
        r.dx = (unsigned short)c.y;
        // Reading clears the count but not the position, so a second call without a new press
        // reports 0 at the same place.
        c.count = 0;
        break;
    }
    case 7:
    case 8: {
        int a = (short)r.cx, b = (short)r.dx;
        // Limits given in the wrong order are swapped: 500 and 100 mean 100 to 500.
        if (r.ax == 7) {
            d.minx = std::min(a, b);
            d.maxx = std::max(a, b);
        } else {
            d.miny = std::min(a, b);
            d.maxy = std::max(a, b);
        }
        clampPosition(d);
        ++d.changes;
        break;
    }
    case 9:
        if (esdx) {
            const unsigned short* w = static_cast<const unsigned short*>(esdx);
            // The 16 screen mask words come first, the 16 cursor mask words after them.
            std::memcpy(d.screenMask, w, sizeof d.screenMask);
            std::memcpy(d.cursorMask, w + 16, sizeof d.cursorMask);
            d.hotX = (short)r.bx;
            d.hotY = (short)r.cx;
            ++d.changes;
        }
        break;
    default:
        break;
    }
}

void bios_int10_getmode(REGS16& r)
{
    // The high byte holds the 80 text columns: mode 16 answers 0x5010.
    r.ax = (unsigned short)((80 << 8) | (biosvideomode() & 0xFF));
    r.bx = (unsigned short)(r.bx & 0x00FF);   // page 0
}
