// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/message_box.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/window_frame.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "toolkit/mouse.h"
#include "toolkit/saved_area.h"

namespace {

// Colours shared by the boxes of this file. Each box reads them while it draws, so G_setcolors
// affects the boxes opened after it; the values here hold until its first call.
unsigned char b_color = BLACK;
unsigned char f_color = BLUE;
unsigned char t_color = LIGHTCYAN;
unsigned char f_style = SOLID_FILL;
unsigned char p_color = LIGHTBLUE;

const int BOX_TOP = 100;
// Lines of a message: 8 pixels of text and 2 between; a message box shows at
// most this many.
const int LINE_HEIGHT = 10;
const size_t MAX_LINES = 8;

// Adds "Ok" as handle 1 and "Cancel" as handle 2, the numbers that G_message, G_cursor and
// G_editWord test for. It leaves the fill white and the colour black, so a caller sets both again
// before it draws in the panel.
void drawButtons(int x, int top, regionList& buttons)
{
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar3d(x + 8, top, x + 32, top + 13, 0, 1);
    buttons.add(x + 8, top, x + 32, top + 13, 1);
    bar3d(x + 40, top, x + 96, top + 13, 0, 1);
    buttons.add(x + 40, top, x + 96, top + 13, 2);
    outtextxy(x + 12, top + 3, "Ok");
    outtextxy(x + 44, top + 3, "Cancel");
}

// Button handle under the pointer when the left button was pressed since
// the last look, else -1.
int pressedButton(regionList& buttons)
{
    if (mouse.getPress(0)->numPress == 0)
        return -1;
    mStat_t* ms = mouse.getPos();
    return buttons(ms->x, ms->y);
}

// Puts back the screen under a box.
void closeBox(savedArea& bg)
{
    mouse.hide();
    bg.replace();
    mouse.show();
}

// Left edge of a centred box w pixels wide; a box wider than the screen
// starts at its left edge.
int centredLeft(int w)
{
    int x = (getmaxx() - w) / 2;
    return x < 0 ? 0 : x;
}

} // namespace

void G_setcolors(char text_color, char border_color, char fill_color, char prompt_color, char fill_type)
{
    t_color = (unsigned char)text_color;
    b_color = (unsigned char)border_color;
    f_color = (unsigned char)fill_color;
    p_color = (unsigned char)prompt_color;
    f_style = (unsigned char)fill_type;
}

// Hands out a copy, so a box that took its colours here keeps them if G_setcolors is called later.
boxColors G_colors()
{
    return boxColors{t_color, b_color, f_color, p_color, f_style};
}

// Folds a bioskey code into one number: the character if there is one, else the whole code. Enter,
// 1C0Dh, gives 13, while Up, 4800h, stays 4800h. Characters from 128 up come out negative (E1h
// gives -31), so they cannot be mistaken for a plain character or an extended key.
int keyAnswer(int code)
{
    if (code & 0xFF)
        return (signed char)(code & 0xFF);
    return code & 0xFFFF;
}

int G_message(const char* message)
{
    if (!message)
        message = "";
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    // A message of several lines (separated by new lines) makes the box
    // taller by a line's height for each line after the first.
    std::vector<std::string> lines;
    // An empty message still gives one empty line, so lines.size() - 1 below is not negative. Text
    // after the eighth line is dropped.
    for (const char* p = message;;) {
        const char* nl = std::strchr(p, '\n');
        lines.emplace_back(p, nl ? (size_t)(nl - p) : std::strlen(p));
        if (!nl || lines.size() == MAX_LINES)
            break;
        p = nl + 1;
    }
    int w = 136;
    for (auto& l : lines) {
        int lw = textwidth(l.c_str()) + 16;
        if (lw > w)
            w = lw;
    }
    int x = centredLeft(w);
    // Three lines give 20 more pixels: the box is 58 high instead of 38 and the buttons start at
    // 140 instead of 120.
    int more = LINE_HEIGHT * ((int)lines.size() - 1);

    regionList buttons(2);
    mouse.hide();
    savedArea bg(x, BOX_TOP, x + w, BOX_TOP + 38 + more);
    bg.capture();
    paintWindow(x, BOX_TOP, x + w, BOX_TOP + 38 + more, 10, b_color, f_style, f_color);
    setcolor(t_color);
    for (size_t i = 0; i < lines.size(); i++)
        outtextxy(x + 9, 108 + LINE_HEIGHT * (int)i, lines[i].c_str());
    drawButtons(x, 120 + more, buttons);
    mouse.show();

    for (;;) {
        int h = pressedButton(buttons);
        if (h == 1 || h == 2) {
            closeBox(bg);
            return h == 1 ? 'y' : 'n';
        }
        // bioskey(1) just looks, so the key is still waiting when the box has been closed, and
        // bioskey(0) then takes it. Whatever key it is ends the message.
        if (bioskey(1)) {
            closeBox(bg);
            return keyAnswer(bioskey(0));
        }
    }
}

// Blinks an 8-pixel line at x, y until a key comes or press returns a handle above zero. It
// returns the raw key code with handle -1, or 0 with the handle set. The line is wiped before the
// return, so callers need not erase it when the cursor moves.
int blinkCursor(int x, int y, bool thick, unsigned char on, unsigned char off,
                int (*press)(regionList&), regionList& regions, int& handle)
{
    setlinestyle(SOLID_LINE, 0, thick ? THICK_WIDTH : NORM_WIDTH);
    int answer = 0;
    handle = -1;
    // Odd passes draw the line and even ones wipe it by drawing in the background colour.
    for (unsigned pass = 1;; pass++) {
        setcolor((pass & 1) ? on : off);
        mouse.hide();
        line(x, y, x + 8, y);
        mouse.show();
        handle = press(regions);
        if (bioskey(1))
            answer = bioskey(0);
        if (answer || handle > 0)
            break;
        // The keyboard is looked at again after the pause, so a key pressed during it ends the
        // wait without another pass.
        delay(50);
        if (bioskey(1))
            answer = bioskey(0);
        if (answer)
            break;
    }
    if (answer)
        handle = -1;     // a key overrides a press of the same pass
    setcolor(off);
    mouse.hide();
    line(x, y, x + 8, y);
    mouse.show();
    // Leaves the colour at on and the line thin; G_editWord relies on this colour when it draws
    // typed text after a wait.
    setcolor(on);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    return answer;
}

int G_cursor(unsigned x, unsigned char p, unsigned y, unsigned char ins, regionList& buttons)
{
    int handle;
    int key = blinkCursor(int(x + 8 * p), int(y + 9), ins != 0, t_color, f_color, pressedButton, buttons, handle);
    if (key)
        return keyAnswer(key);
    // Without a key the wait ended on a button, so handle is 1 for "Ok" or 2 for "Cancel"; they
    // become the codes of Enter and Esc, and G_editWord handles both alike.
    return handle == 1 ? 13 : 27;
}

int G_edit(char* buf, unsigned char len, const char* prompt)
{
    return G_editWord(buf, len, prompt, nullptr);
}

// Edits buf in place, so it needs room for len characters and the closing zero, and the changes
// stay there after Esc too. A character found in enders closes the box and is returned without
// being put in buf. The result is -1, with nothing drawn, for a null buf, a zero len, a text
// longer than len or a box too wide for the screen.
int G_editWord(char* buf, unsigned char len, const char* prompt, const char* enders)
{
    unsigned char ins = 1;
    if (!buf || len == 0 || std::strlen(buf) > len)
        return -1;

    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int w = prompt ? textwidth(prompt) : 0;
    int h = prompt ? 36 : 26;
    if (8 * len > w)
        w = 8 * len;
    // On a 640-pixel screen getmaxx() is 639, so a field of 77 characters (616 pixels) still fits
    // and one of 78 is refused.
    if (getmaxx() < w + 20)
        return -1;
    w += 24;
    // The "Cancel" button ends at x + 96, so 104 leaves 8 pixels beside it.
    if (w < 104)
        w = 104;
    h += 16;
    int x = centredLeft(w);

    regionList buttons(2);
    mouse.hide();
    savedArea bg(x, BOX_TOP, x + w, BOX_TOP + h);
    bg.capture();
    paintWindow(x, BOX_TOP, x + w, BOX_TOP + h, 10, b_color, f_style, f_color);
    // Without a prompt the box is shorter: the buttons move up with it,
    // centred between the field's cursor and the panel's edge.
    drawButtons(x, prompt ? 132 : 122, buttons);

    // drawButtons left a white fill. The bars that erase text below need the panel's colour, and
    // nothing in the loop sets the fill again.
    setfillstyle(SOLID_FILL, f_color);
    int tx = x + 9, y = 108;
    if (prompt) {
        setcolor(p_color);
        outtextxy(tx, 108, prompt);
        y = 120;
    }
    setcolor(t_color);
    outtextxy(tx, y, buf);
    mouse.show();

    unsigned curlen = (unsigned)std::strlen(buf), pos = curlen;
    auto erase = [&](unsigned from, unsigned to) { // character cells from .. to
        bar(tx + 8 * from, y, tx + 8 * to + 7, y + 7);
    };
    char one[2] = {0, 0};

    for (;;) {
        int hb = pressedButton(buttons);
        if (hb == 1 || hb == 2) {
            closeBox(bg);
            return hb == 1 ? 13 : 27;
        }
        int key = G_cursor(tx, (unsigned char)pos, y, ins, buttons);
        // The range check keeps strchr from being given 0, which would match the closing zero of
        // enders, or a negative or extended key.
        if (key == 13 || key == 27 || (key >= KEY_F1 && key <= KEY_F10) ||
            (enders && key > 0 && key < 127 && std::strchr(enders, key))) {
            closeBox(bg);
            return key;
        }
        // The pointer stays hidden while the field is redrawn. Each case leaves by break, not by
        // return or continue, so that the show after the switch is reached.
        mouse.hide();
        switch (key) {
        case 25: // Ctrl+Y empties the field
            bar(tx, y, tx + 8 * curlen + 15, y + 7);
            buf[0] = 0;
            curlen = pos = 0;
            break;
        case 8:
        case KEY_DEL:
            // Backspace steps back and then deletes as Del does: in "abc" with pos 2, pos becomes
            // 1 and "ac" is left.
            if (key == 8) {
                if (pos == 0)
                    break;
                pos--;
            } else if (pos >= curlen) {
                break;
            }
            // The curlen - pos bytes moved include the closing zero. The erase uses the old
            // curlen, so the cell of the former last character is cleared as well; curlen drops
            // after that.
            std::memmove(buf + pos, buf + pos + 1, curlen - pos);
            erase(pos, curlen);
            outtextxy(tx + 8 * pos, y, buf + pos);
            curlen--;
            break;
        case KEY_LEFT:
            if (pos > 0)
                pos--;
            break;
        case KEY_RIGHT:
            if (pos < curlen)
                pos++;
            break;
        case KEY_HOME:
            pos = 0;
            break;
        case KEY_END:
            pos = curlen;
            break;
        case KEY_INS:
            ins = !ins;
            break;
        default:
            if (key < 32 || key > 126)
                break;
            one[0] = (char)key;
            if (pos == curlen) {
                if (curlen == len)
                    break;
                buf[pos] = (char)key;
                buf[pos + 1] = 0;
                outtextxy(tx + 8 * pos, y, one);
                pos++;
                curlen++;
            } else if (ins) {
                if (curlen == len)
                    break;
                // One byte more than the tail is moved, to take the closing zero along. The erase
                // again uses the old curlen, which here is the cell the text grows into.
                std::memmove(buf + pos + 1, buf + pos, curlen - pos + 1);
                buf[pos] = (char)key;
                erase(pos, curlen);
                outtextxy(tx + 8 * pos, y, buf + pos);
                curlen++;
                pos++;
            } else {
                // Overwriting keeps the length, so it works in a full field too; at the end of the
                // text a character is appended in either mode, if there is room.
                buf[pos] = (char)key;
                erase(pos, pos);
                outtextxy(tx + 8 * pos, y, one);
                pos++;
            }
            break;
        }
        mouse.show();
    }
}

int G_question(const char* question)
{
    if (!question)
        question = "";
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int w = textwidth(question) + 16;
    if (w < 144)
        w = 144;
    int x = centredLeft(w);

    regionList buttons(3);
    mouse.hide();
    savedArea bg(x, BOX_TOP, x + w, BOX_TOP + 38);
    bg.capture();
    paintWindow(x, BOX_TOP, x + w, BOX_TOP + 38, 10, b_color, f_style, f_color);
    setcolor(t_color);
    outtextxy(x + 9, 108, question);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar3d(x + 8, 120, x + 40, 133, 0, 1);
    // The handle is the answer itself, so the loop returns what the region list gives.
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
            // A press outside the three buttons is used up and the box stays.
            if (h > 0)
                answer = h;
        }
        if (!answer && bioskey(1)) {
            int c = bioskey(0) & 0xFF;
            if (c == 'Y' || c == 'y')
                answer = 'y';
            else if (c == 'N' || c == 'n')
                answer = 'n';
            else if (c == 27)
                answer = 27;
        }
    }
    closeBox(bg);
    return answer;
}
