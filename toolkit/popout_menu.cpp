// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/popout_menu.h"

#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/saved_area.h"

popOutMenuObj::popOutMenuObj(int asmX, int asmY, int asmWid, int asmHi, int abgWid, int abgHi,
                             char nAcross, char nDown, void* image, char color)
    : smX((short)asmX), smY((short)asmY), smWid((short)asmWid), smHi((short)asmHi),
      bgX(0), bgY(0), bgWid((short)abgWid), bgHi((short)abgHi), choiceWid(0), choiceHi(0),
      bColor((unsigned char)color), foreGround(nullptr)
{
    if (nAcross > 0 && nDown > 0) {
        choiceWid = (unsigned char)(bgWid / nAcross);
        choiceHi = (unsigned char)(bgHi / nDown);
    }
    bgX = (short)(smX - (bgWid - smWid) / 2);
    bgY = (short)(smY - (bgHi - smHi) / 2);
    // A picture smaller than its button never opens; neither does one
    // without a usable grid, which could not tell its cells apart.
    if (smWid <= bgWid && smHi <= bgHi && choiceWid && choiceHi)
        foreGround = image;
}

int popOutMenuObj::select()
{
    mStat_t* ms = mouse.getRelease(0);
    if (!foreGround)
        return -1;

    mouse.hide();
    int sl = bgX - 3, st = bgY - 3, sr = bgX + bgWid + 3, sb = bgY + bgHi + 3;
    // The screen under the big area while it is shown.
    savedArea under(sl, st, sr, sb);
    under.capture();

    // The outline grows one pixel a side per step until it reaches the
    // margin around the picture; the outlines are left standing.
    setcolor(bColor);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    int R = 2 * smX + smWid, B = 2 * smY + smHi;
    int x = smX, y = smY;
    while (sl < x || st < y) {
        rectangle(x, y, R - x, B - y);
        if (sl < x)
            x--;
        if (st < y)
            y--;
    }
    putimage(bgX, bgY, foreGround, COPY_PUT);
    mouse.show();

    do
        ms = mouse.getRelease(0);
    while (ms->numPress == 0);
    int rx = ms->x, ry = ms->y;

    if (under.data) {
        mouse.hide();
        under.replace();
        mouse.show();
    }

    if (bgX <= rx && rx < bgX + bgWid && bgY <= ry && ry < bgY + bgHi)
        return (rx - bgX) / choiceWid + 256 * ((ry - bgY) / choiceHi);
    return -1;
}
