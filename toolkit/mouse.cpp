// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/mouse.h"

namespace {

// Drives the mouse through interrupt 33h: a method loads reg with a function number and its
// arguments, makes the call, and the queries copy the answer into the shared mStat, which the next
// query overwrites. reset reads the video mode, and that mode picks the divisors by which later
// calls turn driver units into caller units and back. So reset has to run again after the program
// changes the video mode.
struct screenRow {
    unsigned short width, height, xdiv, ydiv;
};

// Driver virtual screen and the divisors from driver units to caller units,
// by BIOS video mode 0 to 19.
const screenRow screenTable[20] = {
    {640, 200, 16, 8}, {640, 200, 16, 8}, // 0, 1
    {640, 200, 8, 8},  {640, 200, 8, 8},  // 2, 3
    {640, 200, 2, 1},  {640, 200, 2, 1},  // 4, 5
    {640, 200, 1, 1},                     // 6
    {640, 200, 8, 8},                     // 7
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, // 8 to 12
    {640, 200, 2, 1},                     // 13
    {640, 200, 1, 1},                     // 14
    {640, 350, 1, 1}, {640, 350, 1, 1},   // 15, 16
    {640, 480, 1, 1}, {640, 480, 1, 1},   // 17, 18
    {640, 200, 1, 1},                     // 19
};

// The modes the table has no divisors for (and modes beyond it) count in
// driver units, so a conversion never divides by zero.
const screenRow& rowFor(short mode)
{
    static const screenRow plain = {0, 0, 1, 1};
    if (mode < 0 || mode > 19 || screenTable[mode].xdiv == 0)
        return plain;
    return screenTable[mode];
}

} // namespace

msMouse mouse;

msMouse::msMouse() : reg{}, seg{}, mStat{}
{
    if (mouse_driver_installed())
        reset();
}

msMouse::~msMouse()
{
    if (mStat.verify) {
        reg.ax = 0;
        mouse_int33(reg);
    }
}

int msMouse::textOffset() const
{
    return (mStat.crtMode >= 0 && mStat.crtMode <= 3) ? 1 : 0;
}

unsigned msMouse::xDiv() const { return rowFor(mStat.crtMode).xdiv; }
unsigned msMouse::yDiv() const { return rowFor(mStat.crtMode).ydiv; }

short msMouse::toCallerX(unsigned short v) const
{
    // In mode 3 the last driver unit, 639, gives 639 / 8 + 1 = column 80; in mode 4 the same 639
    // gives pixel 319.
    return (short)(v / xDiv() + textOffset());
}

short msMouse::toCallerY(unsigned short v) const
{
    return (short)(v / yDiv() + textOffset());
}

mStat_t* msMouse::reset()
{
    reg.ax = 0x0F00;
    bios_int10_getmode(reg);
    mStat.crtMode = reg.ax & 0xFF;
    mStat.crtPage = reg.bx >> 8;
    // Cleared before the call, so that without an answer of FFFFh the status stays 0 and the old
    // limits stay untouched.
    mStat.verify = 0;
    reg.ax = 0;
    mouse_int33(reg);
    if (reg.ax == 0xFFFF) {
        const screenRow& row = (mStat.crtMode >= 0 && mStat.crtMode <= 19)
                                   ? screenTable[mStat.crtMode] : rowFor(mStat.crtMode);
        mStat.cursorOn = -1;
        mStat.verify = -1;
        mStat.buttons = mStat.numPress = 0;
        mStat.x = mStat.y = 0;
        mStat.minx = mStat.miny = 0;
        // A mode without a size gives -1 here, which setPos reads as FFFFh, so no position is too
        // large.
        mStat.maxx = (short)(row.width - 1);
        mStat.maxy = (short)(row.height - 1);
    }
    return &mStat;
}

void msMouse::show()
{
    reg.ax = 1;
    mouse_int33(reg);
}

void msMouse::hide()
{
    // The driver counts hides, so each one needs its own show before the pointer appears again.
    reg.ax = 2;
    mouse_int33(reg);
}

mStat_t* msMouse::getPos()
{
    reg.ax = 3;
    mouse_int33(reg);
    mStat.buttons = (short)reg.bx;
    mStat.x = toCallerX(reg.cx);
    mStat.y = toCallerY(reg.dx);
    return &mStat;
}

mStat_t* msMouse::setPos(int x, int y)
{
    mStat.x = (short)x;
    mStat.y = (short)y;
    int t = textOffset();
    unsigned short dx = (unsigned short)((x - t) * (int)xDiv());
    unsigned short dy = (unsigned short)((y - t) * (int)yDiv());
    // A coordinate below the first wraps to a large unsigned value: column 0 in mode 3 gives -8,
    // or 65528, which is over 639. A refused position is not clamped; the pointer goes to driver
    // position 0, 0.
    if (dx < (unsigned short)mStat.minx || dx > (unsigned short)mStat.maxx ||
        dy < (unsigned short)mStat.miny || dy > (unsigned short)mStat.maxy) {
        dx = dy = 0;
        mStat.x = mStat.y = 0;
    }
    reg.ax = 4;
    reg.cx = dx;
    reg.dx = dy;
    mouse_int33(reg);
    return &mStat;
}

mStat_t* msMouse::getPorR(int button, int fn)
{
    reg.ax = (unsigned short)fn;
    reg.bx = (unsigned short)button;
    // The driver clears the button's count as it reports it, and the position it gives is that of
    // the last press or release, not where the pointer is now.
    mouse_int33(reg);
    mStat.buttons = (short)reg.ax;
    mStat.numPress = (short)reg.bx;
    mStat.x = toCallerX(reg.cx);
    mStat.y = toCallerY(reg.dx);
    return &mStat;
}

void msMouse::zonex(int min, int max)
{
    int t = textOffset();
    reg.ax = 7;
    reg.cx = (unsigned short)((min - t) * (int)xDiv());
    reg.dx = (unsigned short)((max - t) * (int)xDiv());
    mouse_int33(reg);
    // The recorded limits are not moved to the new zone; in the text modes
    // they drop by one, as they always have.
    if (t) {
        mStat.minx--;
        mStat.maxx--;
    }
}

void msMouse::zoney(int min, int max)
{
    int t = textOffset();
    reg.ax = 8;
    reg.cx = (unsigned short)((min - t) * (int)yDiv());
    reg.dx = (unsigned short)((max - t) * (int)yDiv());
    mouse_int33(reg);
    if (t) {
        mStat.miny--;
        mStat.maxy--;
    }
}

void msMouse::setCursor(void* mask, int hotX, int hotY)
{
    reg.ax = 9;
    reg.bx = (unsigned short)hotX;
    reg.cx = (unsigned short)hotY;
    mouse_int33(reg, mask);
}

void msMouse::resetCursor()
{
    // The driver reset centres the pointer and gives it the default shape, so the position is read
    // first and put back in driver units, without rounding. The pointer stays hidden until show is
    // called.
    reg.ax = 3;
    mouse_int33(reg);
    unsigned short cx = reg.cx, dx = reg.dx;
    reg.ax = 0;
    mouse_int33(reg);
    reg.ax = 4;
    reg.cx = cx;
    reg.dx = dx;
    mouse_int33(reg);
}
