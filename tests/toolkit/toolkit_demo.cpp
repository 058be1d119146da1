// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the toolkit and the icon set through the headless backend and writes
// the screens as PNG files, for looking at them by eye:
//   toolkit_demo DIR   ->  DIR/icons1.png .., DIR/staff.png, DIR/menu.png,
//                          DIR/message.png, DIR/edit.png, DIR/popout.png
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/icons.h"
#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "toolkit/file_box.h"
#include "toolkit/message_box.h"
#include "toolkit/pulldown_menu.h"
#include "toolkit/mouse.h"
#include "toolkit/popout_menu.h"

namespace {

std::string dir;
const char* pendingShot = nullptr;
unsigned short pendingKey = 0;
int pendingSkip = 0;   // waits for input to let pass before the shot

void shot(const char* name)
{
    std::string path = dir + "/" + name + ".png";
    if (headless::writePNG(path.c_str()) != 0)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// When the scripted input runs out, take the shot that was asked for and let
// the box go on with the key that answers it.
void onExhausted()
{
    if (pendingShot && pendingSkip > 0) {
        pendingSkip--;
    } else if (pendingShot) {
        shot(pendingShot);
        pendingShot = nullptr;
        if (pendingKey)
            headless::queueKey(headless::now() + 1, pendingKey);
        else
            headless::queueButton(headless::now() + 1, 0, false);
    }
}

int iconW(int i) { return ((unsigned short*)pxl[i])[0] + 1; }
int iconH(int i) { return ((unsigned short*)pxl[i])[1] + 1; }

// Icon i magnified s times with its top left at (x, y).
void bigIcon(int i, int x, int y, int s)
{
    unsigned char* img = (unsigned char*)pxl[i];
    int w = iconW(i), h = iconH(i), bytes = (w + 7) / 8;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            int col = 0;
            for (int p = 0; p < 4; p++)
                if (img[4 + (r * 4 + p) * bytes + c / 8] & (0x80 >> (c % 8)))
                    col |= 1 << p;
            setfillstyle(SOLID_FILL, col);
            bar(x + c * s, y + r * s, x + c * s + s - 2, y + r * s + s - 2);
        }
}

// The icons magnified, over as many sheets as they need.
void contactSheet()
{
    setfillstyle(SOLID_FILL, DARKGRAY);
    bar(0, 0, 639, 349);
    int x = 4, y = 4, rowH = 0, sheet = 1;
    for (int i = 0; i < PXL_COUNT; i++) {
        int s = i == 33 ? 3 : 4;
        int w = iconW(i) * s, h = iconH(i) * s;
        if (x + w > 636) {
            x = 4;
            y += rowH + 6;
            rowH = 0;
        }
        if (y + h + 10 > 350) {
            char name[16];
            std::snprintf(name, sizeof name, "icons%d", sheet++);
            shot(name);
            setfillstyle(SOLID_FILL, DARKGRAY);
            bar(0, 0, 639, 349);
            x = y = 4;
            rowH = 0;
        }
        bigIcon(i, x, y, s);
        char n[4];
        std::snprintf(n, sizeof n, "%d", i);
        setcolor(YELLOW);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(x, y + h + 1, n);
        x += w + 6;
        rowH = std::max(rowH, h + 10);
    }
    char name[16];
    std::snprintf(name, sizeof name, "icons%d", sheet);
    shot(name);
}

// Two staves placed as the staff draws its items: lines at wpt + 64 .. 96,
// notes at wpt + 4 level - 3, rests at wpt + restYadj, accidentals at the
// line y + accYadj, the tie arc at the note's (x + 7, y + 25).
void staffSheet()
{
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 349);
    const int restYadj[7] = {72, 77, 71, 71, 70, 70, 70};
    const int accYadj[5] = {-14, -14, -8, -8, -4};
    const int accIcon[5] = {20, 17, 18, 16, 19};
    for (int st = 0; st < 2; st++) {
        int wpl = 12, wpt = 10 + st * 168, wpw = 616, wph = 154;
        paintWindow(wpl - 4, wpt - 4, wpl + wpw + 4, wpt + wph + 4, 10, BLACK, SOLID_FILL, WHITE);
        setcolor(BLACK);
        for (int l = 0; l < 5; l++)
            line(wpl, wpt + 64 + 8 * l, wpl + wpw, wpt + 64 + 8 * l);
        if (st == 0)
            putimage(wpl + 11, wpt + 47, pxl[0], AND_PUT);
        else
            putimage(wpl + 11, wpt + 64, pxl[1], AND_PUT);
        int x = 40;
        // Notes of every value on levels 20 down to 8 (lines and spaces).
        for (int d = 0; d < 7; d++) {
            int level = 20 - d * 2 + st;
            putimage(wpl + x + 2, wpt + 4 * level - 3, pxl[2 + d], AND_PUT);
            x += d < 3 ? 17 : 22;
        }
        // Quarter notes up a scale, one with a tie after it.
        for (int level = 21; level >= 13; level--) {
            int y = wpt + 4 * level - 3;
            putimage(wpl + x + 2, y, pxl[4], AND_PUT);
            if (level == 17)
                putimage(wpl + x + 7, y + 25, pxl[34], AND_PUT);
            x += 17;
        }
        // Rests.
        for (int d = 0; d < 7; d++) {
            putimage(wpl + x + 2, wpt + restYadj[d], pxl[9 + d], AND_PUT);
            x += 17;
        }
        // Accidentals before notes on a line and in a space.
        for (int a = 0; a < 5; a++) {
            int level = 16 + (a & 1);
            putimage(wpl + x, wpt + 16 + 4 * level + accYadj[a], pxl[accIcon[a]], AND_PUT);
            x += iconW(accIcon[a]);
            putimage(wpl + x + 2, wpt + 4 * level - 3, pxl[4], AND_PUT);
            x += 17;
        }
        // A thick bar line.
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        line(wpl + x + 2, wpt + 64, wpl + x + 2, wpt + 96);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    }
    shot("staff");
}

const char* fileItems[] = {"New", "Open...", "Save...", "Quit"};
const char* editItems[] = {"Cut", "Copy", "Paste", "Clear", "Swap"};

void desktop()
{
    setfillstyle(BG_FILL, BG_COLOR);
    bar(0, 0, 639, 349);
    setcolor(BLACK);
    setfillstyle(SOLID_FILL, WHITE);
    for (int i = 2; i <= 27; i++) {
        int c = (i - 2) % 19, r = (i - 2) / 19;
        bar3d(16 + 32 * c, 230 + 32 * r, 46 + 32 * c, 260 + 32 * r, 0, 1);
        putimage(17 + 32 * c + (30 - iconW(i)) / 2, 231 + 32 * r + (30 - iconH(i)) / 2, pxl[i], COPY_PUT);
    }
    for (int i = 0; i < 5; i++) {
        bar3d(16 + 28 * i, 195, 42 + 28 * i, 215, 0, 1);
        putimage(17 + 28 * i + (26 - iconW(28 + i)) / 2, 196 + (20 - iconH(28 + i)) / 2, pxl[28 + i], COPY_PUT);
    }
    paintWindow(8, 18, 632, 180, 10, BLACK, SOLID_FILL, WHITE);
    scrollBar(12, 183, 628, 189, 10, 10, 40);
}

} // namespace

int main(int argc, char** argv)
{
    dir = argc > 1 ? argv[1] : ".";
    headless::install();
    headless::setExhaustedHandler(onExhausted);
    load_graphics();
    int driver = EGA64, mode = EGA64HI;
    initgraph(&driver, &mode, "");
    mouse.reset();

    contactSheet();
    staffSheet();

    paneObj pane0(4, "File", fileItems), pane1(5, "Edit", editItems);
    menuBarObj bar(2, &pane0, &pane1);
    pane1.setSpecial(0, OP_fade);
    pane1.setSpecial(1, OP_fade);
    pane1.setSpecial(3, OP_check);
    desktop();
    bar.show();
    mouse.show();

    headless::queueMove(headless::now() + 5, 60, 4);
    headless::queueButton(headless::now() + 10, 0, true);
    while (headless::pending())
        mouse.getPos();
    headless::queueMove(headless::now() + 20, 70, 35);
    pendingShot = "menu";
    bar.select();

    pendingShot = "message";
    pendingKey = KEY_ENTER;
    G_message("Unable to open file.");

    char buf[26] = "TUNE00.MZK";
    pendingShot = "edit";
    pendingSkip = 1;
    G_edit(buf, 25, "Enter load filename:");

    // The file-name boxes of Save and Open, the offered name selected.
    std::string name = "the_boys_of_carrigallen_reel.mzk";
    pendingShot = "save";
    pendingSkip = 1;
    pendingKey = KEY_ENTER;
    G_fileName(name, "Enter save filename:", nullptr);
    std::vector<std::string> tunes = {"air.abc", "OLD.MZK", "reel.mid", "the_boys_of_carrigallen_reel.mzk"};
    pendingShot = "open";
    pendingSkip = 1;
    G_fileName(name, "Enter load filename:", &tunes);

    popOutMenuObj pop(145, 263, 29, 29, 120, 31, 6, 1, pxl[33], MAGENTA);
    headless::queueMove(headless::now() + 5, 150, 270);
    headless::queueButton(headless::now() + 10, 0, true);
    while (headless::pending())
        mouse.getPos();
    pendingShot = "popout";
    pendingSkip = 1;
    pendingKey = 0;
    pop.select();
    return 0;
}
