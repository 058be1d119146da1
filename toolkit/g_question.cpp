/*
 * Draws a small centred panel with a question and three buttons, then polls mouse and keyboard
 * until one of the three answers comes. Each button's region is registered with the answer itself
 * as its handle, so a hit is returned without translation. The pointer is hidden around the
 * drawing at both ends, and the area's background object lives just as long as the box.
 */
#include "toolkit/g_question.h"

#include <optional>

#include "dialogs/m_window.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "toolkit/g_msg_io.h"
#include "toolkit/msmouse.h"

int G_question(const char* question)
{
    if (!question)
        question = "";
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int w = textwidth(question) + 16;
    if (w < 144)
        w = 144;
    int x = (getmaxx() - w) / 2;
    if (x < 0)
        x = 0;
    const int top = 100;

    regionList buttons(3);
    mouse.hide();
    // The optional lets bg be destroyed at a chosen point, by the reset while the pointer is
    // hidden, instead of at the function's end.
    std::optional<capBG> bg;
    bg.emplace(x, top, x + w, top + 38);
    // The colours of the message box: black outline, blue panel, light cyan text.
    paintWindow(x, top, x + w, top + 38, 10, BLACK, SOLID_FILL, BLUE);
    setcolor(LIGHTCYAN);
    outtextxy(x + 9, 108, question);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar3d(x + 8, 120, x + 40, 133, 0, 1);
    buttons.add(x + 8, 120, x + 40, 133, 'y');
    bar3d(x + 48, 120, x + 72, 133, 0, 1);
    buttons.add(x + 48, 120, x + 72, 133, 'n');
    bar3d(x + 80, 120, x + 136, 133, 0, 1);
    buttons.add(x + 80, 120, x + 136, 133, 27);
    outtextxy(x + 12, 123, "Yes");
    outtextxy(x + 52, 123, "No");
    outtextxy(x + 84, 123, "Cancel");
    mouse.show();

    int answer = 0;
    while (!answer) {
        if (mouse.getPress(0)->numPress) {
            mStat_t* ms = mouse.getPos();
            int h = buttons(ms->x, ms->y);
            if (h > 0)
                answer = h;
        }
        if (!answer && bioskey(1)) {
            // A key without a character, such as F1, has a low byte of 0: it is taken from the
            // queue and ignored.
            int c = bioskey(0) & 0xFF;
            if (c == 'Y' || c == 'y')
                answer = 'y';
            else if (c == 'N' || c == 'n')
                answer = 'n';
            else if (c == 27)
                answer = 27;
        }
    }
    mouse.hide();
    bg.reset();
    mouse.show();
    return answer;
}
