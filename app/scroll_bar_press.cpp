// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scroll_bar_press.h"

#include "platform/devices.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/window_frame.h"

void scrollBarPress(int x)
{
    regionObj* sb = staff.getScBar();
    if (!sb || !staff.getFirst())
        return;
    const unsigned x1 = sb->x1, x2 = sb->x2;
    unsigned t1, t2;
    scrollThumb(x1, x2, staff.curNN(), staff.notesShown, staff.numNN(), t1, t2);
    mouse.hide();
    if (x < int(t1)) {
        staff.pageBack();
    } else if (x > int(t2)) {
        staff.pageForward();
    } else {
        // The thumb keeps its place under the pointer: its left end goes
        // where the pointer puts it, and the window starts at the item
        // that place stands for.
        mouse.show();
        const int grab = x - int(t1);
        int last = x;
        for (;;) {
            mStat_t* ms = mouse.getPos();
            if (!(ms->buttons & 1) || quit_requested())
                break;
            if (ms->x == last)
                continue;
            last = ms->x;
            long left = long(last) - grab - long(x1);
            if (left < 0)
                left = 0;
            const unsigned total = staff.numNN();
            unsigned long place = (unsigned long)left * total / (x2 - x1);
            mouse.hide();
            if (place + staff.notesShown >= total) {
                // The thumb at the right end: the end, as End shows it.
                if (staff.curNN() + staff.notesShown < total)
                    staff.showThrough(total - 1);
            } else {
                staff.scrollTo(unsigned(place));
            }
            mouse.show();
        }
        mouse.hide();
    }
    mouse.show();
}
