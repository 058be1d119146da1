// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/info_box.h"

#include <cstdio>
#include <cstring>

#include "dialogs/dialog_parts.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "toolkit/mouse.h"
#include "toolkit/saved_area.h"
#include "toolkit/window_frame.h"

const char* infoTitle = nullptr;
const char* infoVersion = nullptr;
const char* infoNotice = nullptr;
const char* infoMemFmt = nullptr;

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
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char* q = p + 1;
        std::size_t n = 0;
        while (*q && std::strchr("-+ #0123456789.", *q)) {
            if (n + 1 >= sizeof cv.flags)
                return false;
            cv.flags[n++] = *q++;
        }
        cv.flags[n] = 0;
        while (*q && std::strchr("hljzt", *q))
            q++;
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
        if (n + 1 < size)
            out[n++] = *p;
    }
    out[n < size ? n : size - 1] = 0;
}

} // namespace

void formatMemLine(char* out, const char* fmt, unsigned long bytes)
{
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
    std::size_t fixed = literalLength(fmt, cv.start) + literalLength(cv.end, cv.end + std::strlen(cv.end));

    char spec[24];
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
        if (fixed + std::size_t(len) <= size - 1 || units[unit + 1] == 0)
            break;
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
        settextstyle(l.font, HORIZ_DIR, l.size);
        setcolor(l.colour);
        outtextxy(x + (205 - textwidth(l.text)) / 2, top, l.text);
        top += textheight(l.text) + l.gap;
    }

    for (;;) {
        if (kbhit()) {
            readKey();
            break;
        }
        if (mouse.getPress(0)->numPress > 0)
            break;
    }

    area.replace();
    mouse.show();
}
