// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the text of one row of the screen back by the 8 x 8 font's glyphs:
// what a box says, for tests that check its words.  Characters drawn in fg
// read as themselves; characters cut out of a cell of fg (drawn in bg on a
// selection or a picked row) read inside [ and ].
#ifndef TESTS_SUPPORT_SCREEN_TEXT_H
#define TESTS_SUPPORT_SCREEN_TEXT_H

#include <string>

#include "platform/fonts.h"
#include "platform/graphics.h"

namespace screentext {

// The printable character (33 to 126) whose glyph is the set of pixels of
// colour c in the cell at (x, y); ' ' for none of c, 0 for no glyph.
inline char glyphOf(int x, int y, int c)
{
    unsigned char rows[8];
    bool any = false;
    for (int r = 0; r < 8; ++r) {
        rows[r] = 0;
        for (int b = 0; b < 8; ++b)
            if ((int)getpixel(x + b, y + r) == c)
                rows[r] |= (unsigned char)(0x80 >> b);
        any = any || rows[r];
    }
    if (!any)
        return ' ';
    const plat::BitmapFont* f = plat::font8x8();
    for (int ch = 33; ch < 127; ++ch) {
        int r = 0;
        while (r < 8 && f->glyph[ch][r] == rows[r])
            ++r;
        if (r == 8)
            return (char)ch;
    }
    return 0;
}

// Every pixel of the cell is fg or bg.
inline bool twoColours(int x, int y, int fg, int bg)
{
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) {
            int p = (int)getpixel(x + b, y + r);
            if (p != fg && p != bg)
                return false;
        }
    return true;
}

enum cellKind { NONE, PLAIN, CUT_OUT };

// A cell as text: PLAIN ('c' or ' '), CUT_OUT ('c', or ' ' for a cell of fg
// alone), or NONE.
inline cellKind cell(int x, int y, int fg, int bg, char& ch)
{
    char p = glyphOf(x, y, fg);
    if (p && p != ' ') {
        ch = p;
        return PLAIN;
    }
    if (twoColours(x, y, fg, bg)) {
        char q = glyphOf(x, y, bg);
        if (q) {
            ch = q;
            return p == ' ' ? PLAIN : CUT_OUT;   // all bg is a plain space
        }
    }
    return NONE;
}

// The text of the row whose glyphs' top is at y, between x1 and x2: from the
// first cell that reads as a character to the last, where three cells in a
// row that read as nothing but spaces end it.
inline std::string row(int y, int fg, int bg, int x1 = 0, int x2 = 639)
{
    for (int x = x1; x + 7 <= x2; ++x) {
        char ch = 0;
        if (cell(x, y, fg, bg, ch) == NONE || ch == ' ')
            continue;
        std::string out, gap;
        bool inCut = false;
        int blanks = 0;
        for (int cx = x; cx + 7 <= x2 && blanks < 3; cx += 8) {
            cellKind k = cell(cx, y, fg, bg, ch);
            if (k == NONE || (k == PLAIN && ch == ' ')) {
                ++blanks;
                gap += ' ';
                continue;
            }
            blanks = 0;
            if ((k == CUT_OUT) != inCut) {
                inCut = k == CUT_OUT;
                out += inCut ? gap + "[" : "]" + gap;
            } else {
                out += gap;
            }
            gap.clear();
            out += ch;
        }
        if (inCut) {
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            out += ']';
        }
        return out;
    }
    return "";
}

} // namespace screentext

#endif
