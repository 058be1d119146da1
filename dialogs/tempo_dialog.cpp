// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/tempo_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/dialog_parts.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

// Shows the old tempo, then polls keyboard and mouse until Enter or a press on a button. t is
// written only after the screen loop has ended with a confirmed entry.
void newTempo(unsigned& t)
{
    regionList buttons(2);
    mStat_t* ms = &mouse.mStat;
    savedArea area(260, 60, 380, 150);
    if (!area.data)
        return;

    // Four digits and the closing zero; a longer t is cut for display only.
    char text[5];
    std::snprintf(text, sizeof text, "%u", t);

    mouse.hide();
    area.capture();
    paintWindow(260, 60, 380, 150, 10, BLACK, SOLID_FILL, BLUE);

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    writeCentred(320, 65, "Tempo");

    // The answers handed over are 2, which confirms, and 1, which closes without a change.
    okCancelButtons(buttons, 368, 122, 2, 1);
    mouse.show();

    // Typed digits only: while it is 0 the old tempo is on show, and the first digit replaces it.
    unsigned typed = 0;
    bool redraw = true;
    int answer = 0;
    while (!answer) {
        if (redraw) {
            mouse.hide();
            setfillstyle(SOLID_FILL, WHITE);
            setcolor(BLACK);
            box(270, 90, 370, 115);
            outtextxy(280, 90, text);
            mouse.show();
            redraw = false;
        }
        if (kbhit()) {
            int c = readKey();
            if (c == 13) {
                answer = 2;
                break;
            }
            if (c == 8) {
                if (typed > 0) {
                    text[--typed] = 0;
                    redraw = true;
                }
            } else if ((c >= '1' && c <= '9' && typed < 4) || (c == '0' && typed >= 1 && typed <= 3)) {
                text[typed++] = char(c);
                text[typed] = 0;
                redraw = true;
            }
        }
        ms = mouse.getPress(0);
        if (ms->numPress) {
            int h = buttons(ms->x, ms->y);
            if (h == 1 || h == 2)
                answer = h;
        }
    }

    // Ok with nothing typed, or with everything erased again, keeps the old t.
    if (answer == 2 && typed > 0)
        t = unsigned(std::strtoul(text, nullptr, 10));

    mouse.hide();
    area.replace();
    mouse.show();
}
