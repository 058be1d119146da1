// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/instrument_dialog.h"

#include <algorithm>

#include "dialogs/dialog_parts.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "playback/instruments.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

// Lets the user step through the instrument names in a window and returns the chosen index, or -1
// on Cancel or when the window's save area has no memory. Without sounds the same window shows
// only this message and an Ok button, and the answer is 0. Buttons are registered as numbered
// regions while they are drawn; the loop then turns keys and presses into those numbers until Ok
// or Cancel is reached.
const char* const noInstrumentSounds = "No instrument sounds are installed.";

namespace {

// The window, centred on the screen; wide enough for the longest text.
constexpr int top = 60, bottom = 160, nameTop = 88, nameBottom = 113, rowTop = 126, rowBottom = 148;

// Repaints the whole box before writing, so a shorter name leaves nothing of a longer one behind.
void showName(int l, int r, const char* s)
{
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    box(l, nameTop, r, nameBottom);
    writeCentred((l + r) / 2, nameTop, s);
}

} // namespace

int chooseInstrument(int current, bool sounds)
{
    // An index outside the table starts at the first instrument, as current is used to index
    // instruments below.
    if (current < 0 || current >= instrumentCount)
        current = 0;
    // The style has to be set before measuring, since textwidth answers for the current one.
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    int widest = textwidth(noInstrumentSounds);
    for (const instrumentObj& i : instruments)
        widest = std::max(widest, textwidth(i.name));
    // 30 pixels are left on each side of the longest text, with 240 as the least width: a text of
    // 300 gives half = 180, a window from 140 to 500.
    const int half = std::max(120, widest / 2 + 30);
    const int left = 320 - half, right = 320 + half;

    regionList buttons(4);
    mStat_t* ms = &mouse.mStat;
    savedArea area(left, top, right, bottom);
    if (!area.data)
        return -1;

    mouse.hide();
    area.capture();
    paintWindow(left, top, right, bottom, 10, BLACK, SOLID_FILL, BLUE);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    writeCentred(320, top + 5, "Instrument");

    const int nl = left + 12, nr = right - 12;
    int ow = textwidth(ok), cw = textwidth(cancel);
    if (!sounds) {
        // Only the message, and Ok.
        showName(nl, nr, noInstrumentSounds);
        box(320 - ow / 2 - 6, rowTop, 320 + ow / 2 + 6, rowBottom);
        buttons.add(320 - ow / 2 - 6, rowTop, 320 + ow / 2 + 6, rowBottom, 2);
        outtextxy(320 - ow / 2 - 2, rowTop, ok);
        rectangle(320 - ow / 2 - 4, rowTop + 2, 320 + ow / 2 + 4, rowBottom - 2);
    } else {
        // < and > step through the names; Ok and Cancel between them.
        const int aw = 30;
        box(nl, rowTop, nl + aw, rowBottom);
        buttons.add(nl, rowTop, nl + aw, rowBottom, 0);
        writeCentred(nl + aw / 2, rowTop, "<");
        box(nr - aw, rowTop, nr, rowBottom);
        buttons.add(nr - aw, rowTop, nr, rowBottom, 3);
        writeCentred(nr - aw / 2, rowTop, ">");
        int gap = 12;
        // Both buttons and the 4 pixels between them are centred as one group: texts 20 and 50
        // wide give 122 in all, so Ok runs from 259 to 303 and Cancel from 307 to 381.
        int ol = 320 - (ow + cw + 4 * gap + 4) / 2;
        int orr = ol + ow + 2 * gap, cl = orr + 4, cr = cl + cw + 2 * gap;
        box(ol, rowTop, orr, rowBottom);
        buttons.add(ol, rowTop, orr, rowBottom, 2);
        outtextxy(ol + gap, rowTop, ok);
        rectangle(ol + 2, rowTop + 2, orr - 2, rowBottom - 2);
        box(cl, rowTop, cr, rowBottom);
        buttons.add(cl, rowTop, cr, rowBottom, 1);
        outtextxy(cl + gap, rowTop, cancel);
        showName(nl, nr, instruments[current].name);
    }
    mouse.show();

    int answer = 0;
    while (!answer) {
        if (kbhit()) {
            // Enter counts as Ok and Esc as Cancel, but with no sounds Esc also gives 2, the
            // number of the only button there.
            int c = readKey();
            if (c == 13)
                answer = 2;
            else if (c == 27)
                answer = sounds ? 1 : 2;
        }
        ms = mouse.getPress(0);
        if (!ms->numPress)
            continue;
        int h = buttons(ms->x, ms->y);
        if (h == 1 || h == 2) {
            answer = h;
        } else if (h == 0 || h == 3) {
            // Adding the count less one steps back without going negative, so both ends wrap: with
            // 5 instruments, 0 goes back to 4 and 4 goes on to 0.
            current = (current + (h == 0 ? instrumentCount - 1 : 1)) % instrumentCount;
            mouse.hide();
            showName(nl, nr, instruments[current].name);
            mouse.show();
        }
    }

    mouse.hide();
    area.replace();
    mouse.show();
    if (!sounds)
        return 0;
    return answer == 2 ? current : -1;
}
