// The editor's small modal dialogs: time signature, tempo, key, the
// information box and the background chooser.  Each saves the screen under
// itself, draws at its fixed place, polls the mouse (and the keyboard where
// it reads keys) and puts the screen back when it closes.
#define VERIFY_MODULE "M_SELECT"

#include "dialogs/m_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/icons.h"
#include "toolkit/window_frame.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "staff/item_drawing.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"

// getInfo reads these four pointers each time it opens and keeps no copy, so the texts they point
// at must stay valid as long as the box can be opened.
const char* infoTitle = nullptr;
const char* infoVersion = nullptr;
const char* infoNotice = nullptr;
const char* infoMemFmt = nullptr;

namespace {

// Reads one key from the console; an extended key (0 and its scan code)
// is taken whole and answered as 0, so that its scan code is never mistaken
// for a typed character.
int readKey()
{
    int c = getch();
    if (c == 0) {
        // The scan code must be fetched here, or the next getch would return it as a key of its
        // own.
        getch();
        return 0;
    }
    return c;
}

// A box filled with the current fill and outlined in the current colour.
void box(int l, int t, int r, int b) { bar3d(l, t, r, b, 0, 1); }

// Width and height fields of an image block, as stored (extent minus one).
unsigned imageW(const void* img) { return img ? static_cast<const unsigned short*>(img)[0] : 0; }
unsigned imageH(const void* img) { return img ? static_cast<const unsigned short*>(img)[1] : 0; }

void andIcon(int x, int y, const void* img)
{
    // AND_PUT keeps the background wherever the image has all its bits set. A null image is passed
    // over, so a missing icon leaves its button plain.
    if (img)
        putimage(x, y, img, AND_PUT);
}

enum { ICON_SHARP = 16, ICON_FLAT = 17 };

} // namespace

// ---------------------------------------------------------------------------
// Time signature and tempo.

int pow2(unsigned char x)
{
    // Shifts x right until 1 or less is left, refusing it as soon as bit 1 is set in a value above
    // 3. 8 goes through 4 and 2 to 1 and is accepted; 6 is refused at once, and 12 after one shift
    // to 6.
    while (x > 1) {
        // Without the x > 3 test 2 would be refused, and with it 4 and 8, which shift down to it.
        if ((x & 2) && x > 3)
            return 0;
        x = (unsigned char)(x >> 1);
    }
    return 1;
}

namespace {

// Read in pairs, column by column: 4/4, 3/4, 2/4, 2/2, 3/8 and 6/8. Each number is one character,
// because selectTime both prints it and converts it singly, and both strings must keep the six
// entries its loop and answers 0 to 5 count on.
const char presetUpper[] = "432236";
const char presetLower[] = "444288";

// The typed time signature: up to two digits of each number and the state
// of the typing table.
struct timeTyping {
    char upper[3] = "";
    char lower[3] = "";
    // 0 waits for the first upper digit, 1 and 2 have one or two of them; 3 waits for the first
    // lower digit, 4 and 5 have one or two of those. "12 8" runs through 1, 2, 3 and 4.
    int state = 0;

    // Feeds one key; returns 1 when the key was a digit (the field is then
    // redrawn for the new state).
    int key(int c)
    {
        bool digit = c >= '0' && c <= '9';
        switch (state) {
        case 0:
            // A number cannot begin with 0, so an upper number once typed is at least 1. Ending
            // the text after the first digit also cuts off the second digit of an earlier entry.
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
            // Both digits are in, so a third one changes nothing; a space alone leads on to the
            // lower number.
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
                // A space after the lower number goes back to the upper one, which the next digit
                // from 1 to 9 replaces; the lower number typed so far is kept.
                state = 0;
            }
            break;
        case 5:
            if (c == ' ')
                state = 0;
            break;
        }
        // Digits that the state did not take are reported too; the caller then draws the same text
        // again, or nothing in states 0 and 3.
        return digit ? 1 : 0;
    }
};

// Value of one or two typed digits: "8" gives 8 and "12" gives 1 * 10 + 2. At least one digit must
// be there, which selectTime checks before each call.
unsigned digitsValue(const char* d)
{
    if (!d[1])
        return unsigned(d[0] - '0');
    return unsigned(d[0] - '0') * 10 + unsigned(d[1] - '0');
}

// The width is measured in the current font, so settextstyle has to come before this call.
void writeCentred(int cx, int y, const char* s) { outtextxy(cx - textwidth(s) / 2, y, s); }

} // namespace

timeChangeObj* selectTime()
{
    // The signature in force is the starting value, used for whatever the user leaves untyped.
    unsigned upper = current_time.bpm;
    unsigned lower = current_time.nwb;

    regionList buttons(8);
    savedArea area(235, 54, 405, 165);
    // Without a saved copy the screen could not be put back, so nothing is drawn and the answer is
    // the same as for cancel.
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

    // The buttons are laid out leftwards from x 393, each 6 pixels wider than its label and 4
    // apart. With cw 50 and ow 20, Cancel spans 337 to 393 and Ok 307 to 333.
    int cw = textwidth(cancel);
    int ow = textwidth(ok);
    box(387 - cw, 137, 393, 159);
    buttons.add(387 - cw, 137, 393, 159, 6);
    outtextxy(391 - cw, 137, cancel);
    box(377 - ow - cw, 137, 383 - cw, 159);
    buttons.add(377 - ow - cw, 137, 383 - cw, 159, 7);
    outtextxy(381 - ow - cw, 137, ok);
    // The inner frame marks Ok as the button that Enter stands for; both give answer 7.
    rectangle(379 - ow - cw, 139, 381 - cw, 157);

    setfillstyle(SOLID_FILL, LIGHTBLUE);
    box(247, 105, 280, 159);
    mouse.show();
    setcolor(WHITE);

    timeTyping typed;
    int answer = -1;
    while (answer < 0) {
        mStat_t* ms = mouse.getPress(0);
        if (ms->numPress) {
            // The regions are tested against the position read now, not the one that came with the
            // press.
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
                // Each bar clears one half of the entry box just inside its outline: rows 106 to
                // 131 for the upper number, 132 to 158 for the lower. In states 0 and 3 neither
                // number has a fresh digit, so nothing is drawn.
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

    // The pointer must be off the screen while the saved pixels go back, and is shown again on top
    // of them.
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

    // A typed lower number is at most 99, so it passes through unsigned char unchanged.
    if (!pow2((unsigned char)lower))
        return nullptr;
    // A failed allocation gives null instead of throwing, so the caller sees the same answer as
    // for cancel.
    return new (std::nothrow) timeChangeObj(upper, lower);
}

// Draws the dialog, then polls keyboard and mouse in turn until Enter or a press on a button. The
// text field is redrawn only after a change, and t is written only at the end, so cancelling
// leaves it alone.
void newTempo(unsigned& t)
{
    regionList buttons(2);
    mStat_t* ms = &mouse.mStat;
    savedArea area(260, 60, 380, 150);
    if (!area.data)
        return;

    // Room for four digits and the closing zero. A longer t is shown cut to its first four digits,
    // but this text is not read back unless the user has typed.
    char text[5];
    std::snprintf(text, sizeof text, "%u", t);

    mouse.hide();
    area.capture();
    paintWindow(260, 60, 380, 150, 10, BLACK, SOLID_FILL, BLUE);

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, WHITE);
    setcolor(BLACK);
    writeCentred(320, 65, "Tempo");

    int cw = textwidth(cancel);
    int ow = textwidth(ok);
    box(362 - cw, 122, 368, 144);
    buttons.add(362 - cw, 122, 368, 144, 1);
    outtextxy(366 - cw, 122, cancel);
    box(352 - ow - cw, 122, 358 - cw, 144);
    buttons.add(352 - ow - cw, 122, 358 - cw, 144, 2);
    outtextxy(356 - ow - cw, 122, ok);
    rectangle(354 - ow - cw, 124, 356 - cw, 142);
    mouse.show();

    // Counts typed digits, not those shown: the first digit typed overwrites the old tempo, so 9
    // typed over "120" shows "9".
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
                // With nothing typed, backspace leaves the old tempo on show.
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

    // After every digit has been erased typed is 0 again, and Ok then leaves t unchanged.
    if (answer == 2 && typed > 0)
        t = unsigned(std::strtoul(text, nullptr, 10));

    mouse.hide();
    area.replace();
    mouse.show();
}

// ---------------------------------------------------------------------------
// Key signature.

void showAcc(accEnum a, pitchEnum p, unsigned& x)
{
    // Pitches from the limit up are drawn seven steps, 28 pixels, lower than k = 3 would put them.
    // For sharps that begins at A, for flats at F, so the signs zigzag across the staff as a
    // printed signature does.
    int limit = a == sharp ? A : F;
    int k = p < limit ? 3 : 4;
    signed char step = (signed char)(7 * k + clefFD - p);
    // One step is 4 pixels, half the distance between the staff lines that showKey draws; accYadj
    // shifts the icon by an amount of its own for each accidental.
    int y = 4 * step + accYadj[a] + 14;
    const void* img = pxl[16 + acc_icon_inverse[a]];
    andIcon(int(x), y, img);
    // imageW is one less than the real width, hence the extra 1; a missing image takes no room.
    x += img ? imageW(img) + 1 : 0;
}

namespace {

// The remainder by 7 makes the letter independent of the octave: 1 and 8 both give C. rest is
// dealt with first, apart from the table.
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

// Redraws the preview from scratch for each key, since a signature with fewer signs must not leave
// old ones standing. The caller hides the pointer first and has the font set already, because the
// name is centred by its measured width.
void showKey(char s)
{
    unsigned x = 249;
    setfillstyle(SOLID_FILL, LIGHTCYAN);
    // Clears between the upright lines at x 245 and 395, which newKey draws once and which must
    // survive; the staff lines are wiped and drawn again.
    bar(249, 76, 394, 122);
    setcolor(BLACK);
    for (int i = 0; i < 5; i++)
        line(245, 90 + 8 * i, 395, 90 + 8 * i);

    // A signature holds at most seven signs (a damaged tune may carry more).
    if (s > 0) {
        for (int i = 0; i < s && i < 7; i++)
            showAcc(sharp, keyOrder[i], x);
    } else if (s < 0) {
        // i counts down from 0, so flats take keyOrder backwards from index 6: two flats use
        // entries 6 and 5, seven reach entry 0.
        for (int i = 0; i > s && i > -7; i--)
            showAcc(flat, keyOrder[6 + i], x);
    }

    setfillstyle(SOLID_FILL, CYAN);
    setcolor(BLACK);
    box(230, 168, 410, 198);

    // Shifts -7 to 7 onto table indices 0 to 14; two flats give 5, the entry named "Bb or Gm". The
    // box has been filled by now, so a key out of range still clears the old name.
    int k = s + 7;
    if (k < 0 || k > 14)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "%c%s or %c%sm", letterOf(keyNameNotes[k]), accText(keyNameAccs[k]),
                  letterOf(minorKeyNotes[k]), accText(minorKeyAccs[k]));
    outtextxy((180 - textwidth(name)) / 2 + 230, 172, name);
}

// Runs the dialog on its own copy of sharps: the two arrow buttons step it and showKey redraws
// after each step. Only the mouse is polled, so no key closes the dialog.
char newKey(char sharps, const char* title)
{
    regionList buttons(4);
    mStat_t* ms = &mouse.mStat;
    savedArea area(227, 47, 413, 201);
    if (!area.data)
        return sharps;
    if (!title)
        title = "";

    mouse.hide();
    area.capture();
    paintWindow(227, 47, 413, 201, 10, BLACK, SOLID_FILL, LIGHTCYAN);
    setcolor(BLACK);
    line(245, 90, 245, 122);
    line(395, 90, 395, 122);

    // The font is set before any label is measured, as the button widths below come from
    // textwidth.
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, CYAN);
    bar(231, 51, 409, 73);
    line(231, 74, 409, 74);
    outtextxy((180 - textwidth(title)) / 2 + 230, 51, title);

    int ow = textwidth(ok);
    int cw = textwidth(cancel);
    // The labels with a gap on each side fill the 110 pixels from 265 to about 375. With ow 20 and
    // cw 50 the gap is 10, r1 is 305 and r2 is 375.
    int gap = (110 - ow - cw) / 4;
    int r1 = 265 + 2 * gap + ow;
    int r2 = r1 + 2 * gap + cw;
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    setcolor(BLACK);

    const void* flatImg = pxl[ICON_FLAT];
    const void* sharpImg = pxl[ICON_SHARP];
    box(230, 138, 265, 168);
    buttons.add(230, 138, 265, 168, 0);
    // Centres the icon in the button. The subtraction is unsigned, so an icon's stored width may
    // not exceed 34 nor its stored height 29, or the result would wrap round.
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

    showKey(sharps);
    mouse.show();

    int h = -1;
    while (h != 1 && h != 2) {
        ms = mouse.getPress(0);
        if (!ms->numPress)
            continue;
        h = buttons(ms->x, ms->y);
        if (h == 0 || h == 3) {
            // The range is a ring: one step down from -7 gives 7 and one step up from 7 gives -7.
            if (h == 0 && --sharps < -7)
                sharps = 7;
            if (h == 3 && ++sharps > 7)
                sharps = -7;
            mouse.hide();
            showKey(sharps);
            mouse.show();
        }
    }

    mouse.hide();
    area.replace();
    mouse.show();
    // 100 lies outside -7 to 7, so the caller can tell a cancel from every key.
    return h == 2 ? char(100) : sharps;
}

// ---------------------------------------------------------------------------
// Information box.

namespace {

// The one integer conversion of a memory-line format, split up.
struct conversion {
    const char* start = nullptr; // the '%'
    const char* end = nullptr;   // after the conversion letter
    char flags[16] = "";         // flags, width and precision, as written
};

// Finds the single integer conversion of fmt; false when there is none, or
// when another conversion (or a '*' width) makes the format unsafe.
bool findConversion(const char* fmt, conversion& cv)
{
    for (const char* p = fmt; *p; p++) {
        if (*p != '%')
            continue;
        // "%%" prints a percent sign and takes no argument; both characters are skipped so that
        // the second does not start a conversion.
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char* q = p + 1;
        std::size_t n = 0;
        // The test of *q comes first because strchr also finds the closing zero of its list, which
        // would carry the scan past the end of fmt.
        while (*q && std::strchr("-+ #0123456789.", *q)) {
            if (n + 1 >= sizeof cv.flags)
                return false;
            cv.flags[n++] = *q++;
        }
        cv.flags[n] = 0;
        // Length letters are passed over and not kept, since formatMemLine puts in its own l to
        // match the unsigned long it prints.
        while (*q && std::strchr("hljzt", *q))
            q++;
        // A '*' ends up here as well, being neither flag nor conversion letter. A start already
        // set means this is the second conversion, which would read an argument that is not
        // passed.
        if (!*q || !std::strchr("udixXo", *q) || cv.start)
            return false;
        cv.start = p;
        cv.end = q + 1;
        p = q;
    }
    return cv.start != nullptr;
}

// Characters of a piece of format text once printed ("%%" is one).
std::size_t literalLength(const char* from, const char* to)
{
    std::size_t n = 0;
    // The p + 1 < to test keeps the look ahead inside the piece, so a '%' at its end counts as an
    // ordinary character.
    for (const char* p = from; p < to && *p; p++, n++)
        if (p[0] == '%' && p + 1 < to && p[1] == '%')
            p++;
    return n;
}

// Copies text, reading "%%" as one '%', into out (size bytes) at n.
void appendLiteral(char* out, std::size_t size, std::size_t& n, const char* from, const char* to)
{
    for (const char* p = from; p < to && *p; p++) {
        if (p[0] == '%' && p + 1 < to && p[1] == '%')
            p++;
        // Stops storing at size - 1, which leaves a place for the closing zero; the rest of the
        // text is dropped. n carries on from call to call, so pieces can be appended one after
        // another.
        if (n + 1 < size)
            out[n++] = *p;
    }
    out[n < size ? n : size - 1] = 0;
}

} // namespace

void formatMemLine(char* out, const char* fmt, unsigned long bytes)
{
    // 16 characters and the closing zero; the caller's buffer must be this large.
    const std::size_t size = 17;
    out[0] = 0;
    if (!fmt)
        return;
    conversion cv;
    std::size_t n = 0;
    if (!findConversion(fmt, cv)) {
        appendLiteral(out, size, n, fmt, fmt + std::strlen(fmt));
        return;
    }
    // Format the number alone, then put the line together; when it would
    // not fit in 16 characters the number is given in a larger unit.
    static const char units[] = " KMGTPE";
    // Characters the line needs besides the number. For "Free: %lu bytes" that is 6 + 6 = 12,
    // which leaves 4 for the number.
    std::size_t fixed = literalLength(fmt, cv.start) + literalLength(cv.end, cv.end + std::strlen(cv.end));

    char spec[24];
    // Rebuilds the conversion for an unsigned long, with d and i turned into u: "%5d" becomes
    // "%5lu".
    std::snprintf(spec, sizeof spec, "%%%sl%c", cv.flags, cv.end[-1] == 'd' || cv.end[-1] == 'i' ? 'u' : cv.end[-1]);
    char number[40];
    unsigned long v = bytes;
    int unit = 0;
    for (;;) {
        int len = std::snprintf(number, sizeof number - 1, spec, v);
        if (len < 0)
            len = 0;
        if (unit) {
            number[len] = units[unit];
            number[++len] = 0;
        }
        // With 12 fixed characters, 655360 needs 18 in all and is tried again as 640K, which makes
        // exactly 16. The last unit is accepted even when the line is still too long, and the
        // copying below then cuts it.
        if (fixed + std::size_t(len) <= size - 1 || units[unit + 1] == 0)
            break;
        // Shifts the full byte count each time, not the last v, so the result is rounded down
        // once, in units of 1024.
        v = bytes >> (10 * ++unit);
    }
    appendLiteral(out, size, n, fmt, cv.start);
    for (const char* p = number; *p && n + 1 < size; p++)
        out[n++] = *p;
    out[n] = 0;
    appendLiteral(out, size, n, cv.end, cv.end + std::strlen(cv.end));
}

void getInfo()
{
    int x = (getmaxx() - 205) / 2;
    int y = (getmaxy() - 95) / 2;
    savedArea area(x, y, x + 205, y + 95);
    if (!area.data)
        return;

    char mem[17];
    formatMemLine(mem, infoMemFmt, coreleft());

    // The pointer stays hidden until the box closes, which is why the screen is put back below
    // without another hide. A press counts wherever it falls.
    mouse.hide();
    area.capture();
    paintWindow(x, y, x + 205, y + 95, 10, BLACK, SOLID_FILL, BROWN);

    struct lineStyle {
        const char* text;
        int font, size, colour, gap;
    };
    const lineStyle lines[4] = {
        {infoTitle ? infoTitle : "", SANS_SERIF_FONT, 4, WHITE, 10},
        {infoVersion ? infoVersion : "", SMALL_FONT, 4, LIGHTGRAY, 5},
        {infoNotice ? infoNotice : "", SMALL_FONT, 5, LIGHTGRAY, 5},
        {mem, SMALL_FONT, 4, LIGHTGRAY, 0},
    };
    int top = y + 8;
    for (const lineStyle& l : lines) {
        // Style first: textwidth and textheight measure in the current font, and both the centring
        // and the next line's position depend on them.
        settextstyle(l.font, HORIZ_DIR, l.size);
        setcolor(l.colour);
        outtextxy(x + (205 - textwidth(l.text)) / 2, top, l.text);
        top += textheight(l.text) + l.gap;
    }

    for (;;) {
        if (kbhit()) {
            // Takes the key out of the buffer, both codes of an extended one, so that it does not
            // reach the editor afterwards.
            readKey();
            break;
        }
        if (mouse.getPress(0)->numPress > 0)
            break;
    }

    area.replace();
    mouse.show();
}

// ---------------------------------------------------------------------------
// Background pattern and colour.

char cf_select(char cf)
{
    int x1 = getmaxx() / 6;
    int y1 = getmaxy() / 3 - 20;
    int x2 = getmaxx() - x1;
    int y2 = getmaxy() / 3 + 20;
    // Eleven patterns or sixteen colours. Dividing by n + 1 leaves one cell spare, half of it as
    // the margin on the left. On a 640 by 480 screen x1 is 106 and x2 533, so patterns get w = 35
    // and m = 17.
    unsigned n = cf ? 11 : 16;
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
        // Patterns are numbered from 1, leaving out the empty fill 0; the returned value adds the
        // same 1.
        if (cf)
            setfillstyle(int(i) + 1, WHITE);
        else
            setfillstyle(SOLID_FILL, int(i));
        // The right edge stops one pixel before the next cell, so neighbouring boxes do not
        // overlap.
        box(x1 + int(m + w * i), y1 + 15, x1 + int(m + w * (i + 1)) - 1, y1 + 32);
    }
    mouse.show();

    int sx1 = x1 + int(m), sx2 = x1 + int(m + w * n) - 1;
    int px;
    // Only a press inside the strip of boxes ends the loop; keys are not read and other presses
    // are ignored. The bounds repeat those of the drawn boxes and must change with them.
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

    // Inverts the drawing formula. With x1 106, m 17 and w 35, a press at 200 is 77 pixels into
    // the strip, cell 2, and gives pattern 3. The last pixel, sx2, still falls in cell n - 1.
    unsigned i = unsigned(px - x1 - int(m)) / w;
    return char(cf ? i + 1 : i);
}
