// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/file_box.h"

#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"
#include "toolkit/name_field.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

namespace {

// The entry box's colours: text, panel and its fill pattern, frame outline
// and prompt, read when the box opens.
unsigned char T_COLOR, F_COLOR, F_STYLE, B_COLOR, P_COLOR;

// Handles that the loop in G_fileName gets back from the region list. They are all above zero
// because the loop and blinkCursor go on waiting when a handle is 0 or less. H_ROW stays the
// highest, as row r is registered as H_ROW + r (10 to 17 for eight rows) and the loop tests for
// handle >= H_ROW.
enum { H_OK = 1, H_CANCEL = 2, H_UP = 3, H_DOWN = 4, H_FIELD = 5, H_ROW = 10 };

// The drawn rectangle and the click region are given the same corners, so the two stay together
// when a button is moved. The fill, colour and line settings made here stay in force, so a caller
// sets its own before it draws anything else.
void button(int x1, int y1, int x2, int y2, const char* caption, int tx, regionList& regions, int handle)
{
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar3d(x1, y1, x2, y2, 0, 1);
    regions.add(x1, y1, x2, y2, handle);
    outtextxy(tx, y1 + 3, caption);
}

struct fileBox {
    nameField field;
    // Null for a box without a list; an empty list still gets the wide field and the panel. The
    // names belong to the caller and must outlive the box.
    const std::vector<std::string>* list;
    int x = 0, tx = 0, y = 0;      // box's left edge, text column, field line
    int listCells = 0;             // characters a list row shows
    int top = 0;                   // first name the list shows
    int picked = -1;               // the name picked in the list, or -1

    fileBox(const std::string& name, const std::vector<std::string>* l)
        : field(name, l ? FILE_BOX_LIST_CELLS : FILE_BOX_CELLS), list(l)
    {
    }

    int count() const { return list ? (int)list->size() : 0; }

    void drawField()
    {
        setfillstyle(SOLID_FILL, F_COLOR);
        bar(tx, y, tx + 8 * (int)field.cells + 7, y + 7);
        std::string s = field.shown();
        if (field.selected && !s.empty()) {
            // Selected text is shown in reverse: the bar covers just the characters, so 5 of them
            // fill 40 pixels from tx, and the text goes over it in the panel's colour.
            setfillstyle(SOLID_FILL, T_COLOR);
            bar(tx, y, tx + 8 * (int)s.size() - 1, y + 7);
            setcolor(F_COLOR);
        } else {
            setcolor(T_COLOR);
        }
        outtextxy(tx, y, s.c_str());
        setcolor(T_COLOR);
    }

    void drawList()
    {
        int right = tx + 8 * listCells;
        setfillstyle(SOLID_FILL, F_COLOR);
        bar(tx - 1, FILE_BOX_ROW_TOP - 1, right, FILE_BOX_ROW_TOP + FILE_BOX_ROWS * FILE_BOX_ROW_H - 2);
        for (int r = 0; r < FILE_BOX_ROWS && top + r < count(); ++r) {
            const std::string& n = (*list)[top + r];
            // A name too long for its row gives up the last cell to a mark: with 37 cells, a
            // 50-character name shows 36 characters and the mark.
            std::string s = n.size() > (unsigned)listCells ? n.substr(0, listCells - 1) + "\xAF" : n;
            int ry = FILE_BOX_ROW_TOP + r * FILE_BOX_ROW_H;
            if (top + r == picked) {
                setfillstyle(SOLID_FILL, T_COLOR);
                bar(tx - 1, ry - 1, right, ry + 8);
                setcolor(F_COLOR);
            } else {
                setcolor(T_COLOR);
            }
            outtextxy(tx, ry, s.c_str());
        }
        setcolor(T_COLOR);
    }

    // The list shows the picked name.
    void showPicked()
    {
        if (picked < 0)
            return;
        // Scrolls no further than needed: with top 0 and name 10 picked, top becomes 3 and the
        // rows show names 3 to 10.
        if (picked < top)
            top = picked;
        if (picked >= top + FILE_BOX_ROWS)
            top = picked - FILE_BOX_ROWS + 1;
    }

    // i must be a valid index, as the list is read unchecked. Nothing is redrawn here; the caller
    // draws the list and the field afterwards.
    void pick(int i)
    {
        picked = i;
        field.offer((*list)[i]);
        showPicked();
    }

    // After an edit the list marks the name typed, when it lists it.
    void matchTyped()
    {
        // Starting from -1 drops the old mark when the text matches no name. The search runs on to
        // the end, so of equal names the last is marked.
        picked = -1;
        for (int i = 0; i < count(); ++i)
            if ((*list)[i] == field.text)
                picked = i;
        showPicked();
    }

    void scroll(int by)
    {
        // The highest top that still fills the rows: 20 names give 12, so a page down from 8 stops
        // at 12 instead of 16. With 8 names or fewer it is 0.
        int most = count() > FILE_BOX_ROWS ? count() - FILE_BOX_ROWS : 0;
        top += by;
        if (top > most)
            top = most;
        if (top < 0)
            top = 0;
    }

    // The region under the pointer when the left button was pressed since
    // the last look, else -1.
    // (The press's own place: the pointer may have moved on since.)
    static int pressX;
    // Static so that it fits the plain function pointer blinkCursor takes, which is why the column
    // of the press goes out through the static pressX.
    static int pressed(regionList& regions)
    {
        mStat_t* ms = mouse.getPress(0);
        if (ms->numPress == 0)
            return -1;
        pressX = ms->x;
        return regions(ms->x, ms->y);
    }

    // Blinks the cursor until a key or a press on one of the regions; the
    // key (converted as every box does) or 0, and the region in handle.
    int wait(regionList& regions, int& handle)
    {
        // The cursor's place counts from the first character in view: pos 30 with first 10 puts it
        // 20 cells, or 160 pixels, right of tx.
        int answer = blinkCursor(tx + 8 * (int)(field.pos - field.first), y + 9, field.insert, T_COLOR, F_COLOR,
                                 pressed, regions, handle);
        return answer ? keyAnswer(answer) : 0;
    }
};

int fileBox::pressX = 0;

} // namespace

int G_fileName(std::string& name, const char* prompt, const std::vector<std::string>* list)
{
    boxColors c = G_colors();
    T_COLOR = c.text;
    F_COLOR = c.fill;
    F_STYLE = c.fillStyle;
    B_COLOR = c.border;
    P_COLOR = c.prompt;
    fileBox box(name, list);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int w = prompt ? textwidth(prompt) : 0;
    if (8 * (int)box.field.cells > w)
        w = 8 * (int)box.field.cells;
    w += 24;
    int x = (getmaxx() - w) / 2;
    if (x < 0)
        x = 0;
    box.x = x;
    box.tx = x + 9;
    box.y = prompt ? 120 : 108;
    int fieldBottom = box.y + 9;
    int listBottom = FILE_BOX_ROW_TOP + FILE_BOX_ROWS * FILE_BOX_ROW_H + 2;
    // With a list the buttons start at 225 and the box ends at 245; with a prompt and no list they
    // are at 132 and 152.
    int buttons = list ? listBottom + 6 : fieldBottom + 3;
    int bottom = buttons + 20;

    regionList regions(5 + FILE_BOX_ROWS);
    // The pointer is hidden before the capture, or its image would be saved and put back as part
    // of the background.
    mouse.hide();
    savedArea bg(x, FILE_BOX_TOP, x + w, bottom);
    bg.capture();
    paintWindow(x, FILE_BOX_TOP, x + w, bottom, 10, B_COLOR, F_STYLE, F_COLOR);
    button(x + 8, buttons, x + 32, buttons + 13, "Ok", x + 12, regions, H_OK);
    button(x + 40, buttons, x + 96, buttons + 13, "Cancel", x + 44, regions, H_CANCEL);
    regions.add(box.tx, box.y, box.tx + 8 * (int)box.field.cells + 7, box.y + 9, H_FIELD);
    if (prompt) {
        setcolor(P_COLOR);
        outtextxy(box.tx, 108, prompt);
    }
    if (list) {
        // The list's panel, outlined as the box's own, with the scroll
        // buttons at its right.
        box.listCells = (int)box.field.cells - 3;
        int right = box.tx + 8 * box.listCells + 2;
        setcolor(B_COLOR);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        rectangle(box.tx - 3, FILE_BOX_ROW_TOP - 3, right, listBottom - 1);
        int bx = right + 5;
        button(bx, FILE_BOX_ROW_TOP - 3, bx + 15, FILE_BOX_ROW_TOP + 10, "\x18", bx + 4, regions, H_UP);
        button(bx, listBottom - 14, bx + 15, listBottom - 1, "\x19", bx + 4, regions, H_DOWN);
        for (int r = 0; r < FILE_BOX_ROWS; ++r) {
            int ry = FILE_BOX_ROW_TOP + r * FILE_BOX_ROW_H;
            regions.add(box.tx - 1, ry - 1, right - 2, ry + 8, H_ROW + r);
        }
        // An offered name that the list holds is marked and scrolled into view before the first
        // drawing.
        box.matchTyped();
        box.drawList();
    }
    box.drawField();
    mouse.show();

    int answer = 0;
    while (!answer) {
        int handle = fileBox::pressed(regions);
        // wait sets handle anew, to -1 when a key ended it, so a pass of the loop acts on a press
        // or on a key, not on both.
        int key = handle > 0 ? 0 : box.wait(regions, handle);
        mouse.hide();
        if (handle == H_OK || key == (KEY_ENTER & 0xFF)) {
            answer = 13;
        } else if (handle == H_CANCEL || key == (KEY_ESC & 0xFF)) {
            answer = 27;
        } else if (key >= KEY_F1 && key <= KEY_F10) {
            answer = key;
        } else if (handle == H_FIELD) {
            int c = (fileBox::pressX - box.tx) / 8;
            box.field.place(c < 0 ? 0 : (unsigned)c);
            box.drawField();
        } else if (handle == H_UP || handle == H_DOWN) {
            box.scroll(handle == H_UP ? -FILE_BOX_ROWS : FILE_BOX_ROWS);
            box.drawList();
        } else if (handle >= H_ROW) {
            // The name under a row depends on the scroll: with top 5, a click on row 2 means name
            // 7. Clicks are not timed: one on the marked name confirms, even if typing or the
            // offered name marked it. Rows past the last name do nothing.
            int i = box.top + handle - H_ROW;
            if (i == box.picked) {
                answer = 13;
            } else if (i < box.count()) {
                box.pick(i);
                box.drawList();
                box.drawField();
            }
        } else if ((key == KEY_UP || key == KEY_DOWN) && box.count()) {
            // With nothing marked, Down starts at the first name and Up at the last. The ends do
            // not wrap: a step past them leaves mark and field as they are.
            int i = box.picked < 0 ? (key == KEY_DOWN ? 0 : box.count() - 1)
                                   : box.picked + (key == KEY_DOWN ? 1 : -1);
            if (i >= 0 && i < box.count())
                box.pick(i);
            box.drawList();
            box.drawField();
        } else if (key && box.field.key(key)) {
            if (list) {
                box.matchTyped();
                box.drawList();
            }
            box.drawField();
        }
        mouse.show();
    }
    // The edited text goes back for Esc and "Cancel" too, so a caller has to look at the answer
    // before it uses the name.
    name = box.field.text;
    mouse.hide();
    bg.replace();
    mouse.show();
    return answer;
}
