// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/key_dialog.h"

#include <cstdio>

#include "dialogs/dialog_parts.h"
#include "platform/graphics.h"
#include "staff/item_drawing.h"
#include "toolkit/icons.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

namespace {

// Width and height fields of an image block, as stored (extent minus one).
unsigned imageW(const void* img) { return img ? static_cast<const unsigned short*>(img)[0] : 0; }
unsigned imageH(const void* img) { return img ? static_cast<const unsigned short*>(img)[1] : 0; }

void andIcon(int x, int y, const void* img)
{
    // AND_PUT lets the screen show through wherever the image has all its bits set; a missing
    // image draws nothing.
    if (img)
        putimage(x, y, img, AND_PUT);
}

enum { ICON_SHARP = 16, ICON_FLAT = 17 };

} // namespace

void showAcc(accEnum a, pitchEnum p, unsigned& x)
{
    // Pitches from the limit up take k = 4, which puts them seven steps of 4 pixels, an octave,
    // lower on the screen. This keeps the signs in the usual layout of a signature: A and B drop
    // for sharps, F to B for flats.
    int limit = a == sharp ? A : F;
    int k = p < limit ? 3 : 4;
    signed char step = (signed char)(7 * k + clefFD - p);
    int y = 4 * step + accYadj[a] + 14;
    const void* img = pxl[16 + acc_icon_inverse[a]];
    andIcon(int(x), y, img);
    // The stored width is one less than the real one, so the added 1 starts the next sign right
    // after this one. Without an image x stays where it is.
    x += img ? imageW(img) + 1 : 0;
}

namespace {

// rest is answered before the index is taken; the remainder drops the octave, so 1 and 8 both give
// C.
char letterOf(pitchEnum p) { return p == rest ? 'R' : "CDEFGAB"[(p - 1) % 7]; }

const char* accText(accEnum a)
{
    if (a == sharp)
        return "#";
    if (a == flat)
        return "b";
    return "";
}

} // namespace

void showKey(char s, int mode)
{
    unsigned x = 249;
    setfillstyle(SOLID_FILL, LIGHTCYAN);
    // The fill stops short of the upright lines at x 245 and 395, which newKey draws once, so they
    // outlast every redraw.
    bar(249, 76, 394, 122);
    setcolor(BLACK);
    for (int i = 0; i < 5; i++)
        line(245, 90 + 8 * i, 395, 90 + 8 * i);

    // A signature holds at most seven signs (a damaged tune may carry more).
    if (s > 0) {
        for (int i = 0; i < s && i < 7; i++)
            showAcc(sharp, keyOrder[i], x);
    } else if (s < 0) {
        // Flats read keyOrder from its end: s = -3 takes indices 6, 5 and 4.
        for (int i = 0; i > s && i > -7; i--)
            showAcc(flat, keyOrder[6 + i], x);
    }

    // Index into the name tables, from seven flats at 0 to seven sharps at 14; s = -2 gives 5.
    // Outside that range no name is formatted, but the boxes are still drawn over the old ones.
    int k = s + 7;
    if (mode >= 0) {
        // The two keys of the signature, side by side.
        char major[16] = "", minor[16] = "";
        if (k >= 0 && k <= 14) {
            std::snprintf(major, sizeof major, "%c%s major", letterOf(keyNameNotes[k]), accText(keyNameAccs[k]));
            std::snprintf(minor, sizeof minor, "%c%s minor", letterOf(minorKeyNotes[k]), accText(minorKeyAccs[k]));
        }
        setcolor(BLACK);
        setfillstyle(SOLID_FILL, mode ? LIGHTCYAN : CYAN);
        box(KM_MAJOR_X, KM_TOP, KM_MINOR_X, KM_BOTTOM);
        outtextxy((KM_MINOR_X - KM_MAJOR_X - textwidth(major)) / 2 + KM_MAJOR_X, 172, major);
        setfillstyle(SOLID_FILL, mode ? CYAN : LIGHTCYAN);
        box(KM_MINOR_X, KM_TOP, KM_RIGHT_X, KM_BOTTOM);
        outtextxy((KM_RIGHT_X - KM_MINOR_X - textwidth(minor)) / 2 + KM_MINOR_X, 172, minor);
        return;
    }

    setfillstyle(SOLID_FILL, CYAN);
    setcolor(BLACK);
    box(230, 168, 410, 198);

    if (k < 0 || k > 14)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "%c%s or %c%sm", letterOf(keyNameNotes[k]), accText(keyNameAccs[k]),
                  letterOf(minorKeyNotes[k]), accText(minorKeyAccs[k]));
    outtextxy((180 - textwidth(name)) / 2 + 230, 172, name);
}

char newKey(char sharps, const char* title, unsigned* minor)
{
    regionList buttons(6);
    // -1 makes showKey draw the single box with both names; any nonzero *minor counts as 1.
    int mode = minor ? (*minor ? 1 : 0) : -1;
    mStat_t* ms = &mouse.mStat;
    savedArea area(227, 47, 413, 201);
    if (!area.data)
        return sharps;
    if (!title)
        title = "";

    // Hidden before the capture, so that the pointer is not saved as part of the screen
    // underneath.
    mouse.hide();
    area.capture();
    paintWindow(227, 47, 413, 201, 10, BLACK, SOLID_FILL, LIGHTCYAN);
    setcolor(BLACK);
    line(245, 90, 245, 122);
    line(395, 90, 395, 122);

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, CYAN);
    bar(231, 51, 409, 73);
    line(231, 74, 409, 74);
    outtextxy((180 - textwidth(title)) / 2 + 230, 51, title);

    int ow = textwidth(ok);
    int cw = textwidth(cancel);
    // Two labels and four gaps fill the 110 pixels between the arrow buttons. With ow 20 and cw
    // 50, gap is 10, r1 305 and r2 375, which leaves the last button 35 wide like the first.
    int gap = (110 - ow - cw) / 4;
    int r1 = 265 + 2 * gap + ow;
    int r2 = r1 + 2 * gap + cw;
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    setcolor(BLACK);

    const void* flatImg = pxl[ICON_FLAT];
    const void* sharpImg = pxl[ICON_SHARP];
    box(230, 138, 265, 168);
    buttons.add(230, 138, 265, 168, 0);
    andIcon(230 + int((34 - imageW(flatImg)) / 2), 138 + int((29 - imageH(flatImg)) / 2), flatImg);

    box(265, 138, r1, 168);
    buttons.add(265, 138, r1, 168, 1);
    outtextxy(265 + gap, 142, ok);

    box(r1, 138, r2, 168);
    buttons.add(r1, 138, r2, 168, 2);
    outtextxy(r1 + gap, 142, cancel);

    box(r2, 138, 410, 168);
    buttons.add(r2, 138, 410, 168, 3);
    andIcon(r2 + int((34 - imageW(sharpImg)) / 2), 138 + int((29 - imageH(sharpImg)) / 2), sharpImg);

    // Codes 4 and 5 exist only when the caller asks for a mode; h - 4 below turns them into 0 for
    // major and 1 for minor.
    if (minor) {
        buttons.add(KM_MAJOR_X, KM_TOP, KM_MINOR_X, KM_BOTTOM, 4);
        buttons.add(KM_MINOR_X, KM_TOP, KM_RIGHT_X, KM_BOTTOM, 5);
    }
    showKey(sharps, mode);
    mouse.show();

    int h = -1;
    while (h != 1 && h != 2) {
        ms = mouse.getPress(0);
        if (!ms->numPress)
            continue;
        h = buttons(ms->x, ms->y);
        if (h == 0 || h == 3 || h == 4 || h == 5) {
            // Stepping wraps round: below -7 comes 7, and above 7 comes -7.
            if (h == 0 && --sharps < -7)
                sharps = 7;
            if (h == 3 && ++sharps > 7)
                sharps = -7;
            if (h == 4 || h == 5)
                mode = h - 4;
            mouse.hide();
            showKey(sharps, mode);
            mouse.show();
        }
    }
    // Written on Ok alone, so a cancelled dialog leaves the caller's mode as it was.
    if (minor && h == 1)
        *minor = unsigned(mode);

    mouse.hide();
    area.replace();
    mouse.show();
    return h == 2 ? char(100) : sharps;
}
