// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/background_dialog.h"

#include "dialogs/dialog_parts.h"
#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

// Shows a row of swatches over the saved screen, polls mouse button 0 until a press lands inside
// the row, puts the screen back and turns the press's x into the choice.
char cf_select(char cf)
{
    int x1 = getmaxx() / 6;
    int y1 = getmaxy() / 3 - 20;
    int x2 = getmaxx() - x1;
    int y2 = getmaxy() / 3 + 20;
    unsigned n = cf ? 11 : 16;
    // One cell more than n is allowed for, and half of it becomes the left margin: 427 pixels and
    // 16 colours give w = 25, m = 12.
    unsigned w = unsigned(x2 - x1) / (n + 1);
    unsigned m = w / 2;
    const char* title = cf ? "Select New Background Pattern" : "Select New Background Color";

    savedArea area(x1, y1, x2, y2);
    if (!area.data)
        return 0;

    mouse.hide();
    area.capture();
    paintWindow(x1, y1, x2, y2, 10, BLACK, SOLID_FILL, WHITE);

    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(BLACK);
    outtextxy(x1 + (x2 - x1 - textwidth(title)) / 2, y1 + 5, title);

    for (unsigned i = 0; i < n; i++) {
        if (cf)
            setfillstyle(int(i) + 1, WHITE);
        else
            setfillstyle(SOLID_FILL, int(i));
        box(x1 + int(m + w * i), y1 + 15, x1 + int(m + w * (i + 1)) - 1, y1 + 32);
    }
    mouse.show();

    int sx1 = x1 + int(m), sx2 = x1 + int(m + w * n) - 1;
    int px;
    for (;;) {
        mStat_t* ms = mouse.getPress(0);
        if (ms->numPress && ms->x >= sx1 && ms->x <= sx2 && ms->y >= y1 + 15 && ms->y <= y1 + 32) {
            px = ms->x;
            break;
        }
    }

    mouse.hide();
    area.replace();
    mouse.show();

    // The loop let only presses within the row through, so i stays below n; with w = 25, 52 pixels
    // into the row gives 2. Patterns count from 1.
    unsigned i = unsigned(px - x1 - int(m)) / w;
    return char(cf ? i + 1 : i);
}
