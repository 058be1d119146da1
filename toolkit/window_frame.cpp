// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/window_frame.h"

#include "platform/graphics.h"

const char* ok = "Ok";
const char* cancel = "Cancel";

unsigned char BG_FILL = SOLID_FILL;
unsigned char BG_COLOR = BLUE;

void paintWindow(int left, int top, int right, int bottom, int bt, int bc, int bft, int bfc)
{
    if (bt == 10) {
        // Three rings from the outside in; the light edges go last so that
        // they own the top right and bottom left corners of each ring.
        for (int i = 0; i < 3; i++) {
            setcolor(DARKGRAY);
            line(right - i, top + i, right - i, bottom - i);
            line(left + i, bottom - i, right - i, bottom - i);
            setcolor(LIGHTGRAY);
            line(left + i, top + i, right - i, top + i);
            line(left + i, top + i, left + i, bottom - i);
        }
        left += 3;
        top += 3;
        right -= 3;
        bottom -= 3;
        bt = SOLID_LINE;
    }
    setcolor(bc);
    setlinestyle(bt, 0, NORM_WIDTH);
    setfillstyle(bft, bfc);
    // A flat three-dimensional bar: the filled panel with its whole outline.
    bar(left, top, right, bottom);
    rectangle(left, top, right, bottom);
}

void scrollThumb(unsigned x1, unsigned x2, unsigned place, unsigned width, unsigned total, unsigned& t1,
                 unsigned& t2)
{
    if (total == 0)
        total = 1;
    if (width == 0)
        width = 1;
    t1 = x1;
    t2 = x2;
    if (width < total) {
        if (place + width > total)
            place = total - width;
        unsigned long span = x2 - x1;
        t1 = x1 + (unsigned)(span * place / total);
        t2 = x1 + (unsigned)(span * (place + width) / total);
    }
}

void scrollBar(unsigned x1, unsigned y1, unsigned x2, unsigned y2,
               unsigned place, unsigned width, unsigned total)
{
    setcolor(BLACK);
    unsigned t1, t2;
    scrollThumb(x1, x2, place, width, total, t1, t2);
    if (t1 != x1 || t2 != x2) {
        setfillstyle(SOLID_FILL, LIGHTGRAY);
        bar3d(x1, y1, x2, y2, 0, 1);
    }
    setfillstyle(SOLID_FILL, WHITE);
    bar3d(t1, y1, t2, y2, 0, 1);
}
