// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialog_parts.h"

#include "platform/devices.h"
#include "platform/graphics.h"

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
