// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialog_parts.h"

#include "platform/devices.h"
#include "platform/graphics.h"
#include "toolkit/region.h"
#include "toolkit/window_frame.h"

// Supplies the key reading and drawing that dialogs share. The drawing uses whatever text style,
// fill and colour the caller has set, so those must be chosen first.
int readKey()
{
    int c = getch();
    if (c == 0) {
        getch();
        return 0;
    }
    return c;
}

void box(int l, int t, int r, int b) { bar3d(l, t, r, b, 0, 1); }

void writeCentred(int cx, int y, const char* s) { outtextxy(cx - textwidth(s) / 2, y, s); }

// Works leftwards from r: with r = 500 and texts 50 and 20 wide, Cancel spans 444 to 500 and Ok
// 414 to 440.
void okCancelButtons(regionList& buttons, int r, int t, int okName, int cancelName)
{
    int cw = textwidth(cancel);
    int ow = textwidth(ok);
    box(r - 6 - cw, t, r, t + 22);
    buttons.add(r - 6 - cw, t, r, t + 22, cancelName);
    outtextxy(r - 2 - cw, t, cancel);
    box(r - 16 - ow - cw, t, r - 10 - cw, t + 22);
    buttons.add(r - 16 - ow - cw, t, r - 10 - cw, t + 22, okName);
    outtextxy(r - 12 - ow - cw, t, ok);
    rectangle(r - 14 - ow - cw, t + 2, r - 12 - cw, t + 20);
}
