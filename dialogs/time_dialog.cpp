// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/time_dialog.h"

#include <new>

#include "dialogs/dialog_parts.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

// Halves x down to 1, refusing it when bit 1 is set in a value above 3: 8 passes by way of 4 and
// 2, while 12 becomes 6 and is refused.
int pow2(unsigned char x)
{
    while (x > 1) {
        if ((x & 2) && x > 3)
            return 0;
        x = (unsigned char)(x >> 1);
    }
    return 1;
}

namespace {

// The two strings pair up by index: 4/4, 3/4, 2/4, 2/2, 3/8, 6/8. The index is also the region's
// answer, 0 to 5.
const char presetUpper[] = "432236";
const char presetLower[] = "444288";

// The typed time signature: up to two digits of each number and the state
// of the typing table.
struct timeTyping {
    char upper[3] = "";
    char lower[3] = "";
    // States 0 to 2 belong to the upper number and 3 to 5 to the lower, each counting the digits
    // it has. A space moves on once there is a digit; "6 8" goes 1, 3, 4.
    int state = 0;

    // Feeds one key; returns 1 when the key was a digit (the field is then
    // redrawn for the new state).
    int key(int c)
    {
        bool digit = c >= '0' && c <= '9';
        switch (state) {
        case 0:
            if (c >= '1' && c <= '9') {
                upper[0] = char(c);
                upper[1] = 0;
                state = 1;
            }
            break;
        case 1:
            if (digit) {
                upper[1] = char(c);
                upper[2] = 0;
                state = 2;
            } else if (c == ' ') {
                state = 3;
            }
            break;
        case 2:
            if (c == ' ')
                state = 3;
            break;
        case 3:
            if (c >= '1' && c <= '9') {
                lower[0] = char(c);
                lower[1] = 0;
                state = 4;
            }
            break;
        case 4:
            if (digit) {
                lower[1] = char(c);
                lower[2] = 0;
                state = 5;
            } else if (c == ' ') {
                state = 0;
            }
            break;
        case 5:
            if (c == ' ')
                state = 0;
            break;
        }
        // A digit that was not taken also gives 1, which costs the caller no more than a needless
        // redraw.
        return digit ? 1 : 0;
    }
};

// The text must hold at least one digit; a zero in second place marks a single one, so "6" gives 6
// and "12" gives 12.
unsigned digitsValue(const char* d)
{
    if (!d[1])
        return unsigned(d[0] - '0');
    return unsigned(d[0] - '0') * 10 + unsigned(d[1] - '0');
}

} // namespace

timeChangeObj* selectTime()
{
    // Defaults for Ok: a number that is not typed keeps its current value.
    unsigned upper = current_time.bpm;
    unsigned lower = current_time.nwb;

    regionList buttons(8);
    savedArea area(235, 54, 405, 165);
    if (!area.data)
        return nullptr;

    mouse.hide();
    area.capture();
    paintWindow(235, 54, 405, 165, 10, BLACK, SOLID_FILL, BLUE);

    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    setcolor(LIGHTBLUE);
    writeCentred(345, 106, "Select");
    writeCentred(345, 116, "Time Signature");

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    for (int i = 0; i < 6; i++) {
        int l = 247 + 26 * i;
        box(l, 64, l + 14, 98);
        buttons.add(l, 64, l + 14, 98, i);
        char up[2] = {presetUpper[i], 0};
        char lo[2] = {presetLower[i], 0};
        outtextxy(249 + 26 * i, 62, up);
        outtextxy(249 + 26 * i, 78, lo);
    }

    // 7 confirms and 6 cancels, the same answers that Enter and Esc give below.
    okCancelButtons(buttons, 393, 137, 7, 6);

    setfillstyle(SOLID_FILL, LIGHTBLUE);
    box(247, 105, 280, 159);
    mouse.show();
    setcolor(WHITE);

    timeTyping typed;
    int answer = -1;
    while (answer < 0) {
        mStat_t* ms = mouse.getPress(0);
        if (ms->numPress) {
            ms = mouse.getPos();
            int h = buttons(ms->x, ms->y);
            if (h >= 0)
                answer = h;
        } else if (kbhit()) {
            int c = readKey();
            if (c == 13) {
                answer = 7;
            } else if (c == 27) {
                answer = 6;
            } else if (c != 0 && typed.key(c)) {
                mouse.hide();
                setfillstyle(SOLID_FILL, LIGHTBLUE);
                setcolor(WHITE);
                // The state after the key tells which half of the entry box changed; the bars stay
                // inside its outline.
                if (typed.state == 1 || typed.state == 2) {
                    bar(248, 106, 279, 131);
                    writeCentred(264, 106, typed.upper);
                } else if (typed.state == 4 || typed.state == 5) {
                    bar(248, 132, 279, 158);
                    writeCentred(264, 132, typed.lower);
                }
                mouse.show();
            }
        }
    }

    mouse.hide();
    area.replace();
    mouse.show();

    if (answer <= 5) {
        upper = unsigned(presetUpper[answer] - '0');
        lower = unsigned(presetLower[answer] - '0');
    } else if (answer == 6) {
        return nullptr;
    } else if (typed.upper[0]) {
        upper = digitsValue(typed.upper);
        if (typed.lower[0])
            lower = digitsValue(typed.lower);
    }

    // Applies to presets, typed numbers and the current value alike; a refused number gives the
    // caller the same null as a cancel.
    if (!pow2((unsigned char)lower))
        return nullptr;
    return new (std::nothrow) timeChangeObj(upper, lower);
}
