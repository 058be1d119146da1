// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts: the console fonts (8 x 8 and 8 x 14, code page 437), built into
// the program, and the Hershey single-stroke sans-serif font, read from its
// installed package.
#ifndef PLATFORM_FONTS_H
#define PLATFORM_FONTS_H

#include <vector>

namespace plat {

struct BitmapFont {
    int height;                     // 8 or 14 rows of 8 pixels
    unsigned char glyph[256][16];   // one byte per row, leftmost pixel in bit 7
};

// Filled in on first use; never null.
const BitmapFont* font8x8();
const BitmapFont* font8x14();

// A stroked glyph: its advance bounds and pen strokes, in font units with
// y growing downwards (cap top -12, base line 9).
struct StrokeGlyph {
    int left = 0, right = 0;
    struct Seg { signed char x1, y1, x2, y2; };
    std::vector<Seg> segs;
};

// The Hershey sans-serif font for characters 32 to 126; false (after naming
// the file on stderr) when it cannot be read.
bool loadStrokeFont();
const StrokeGlyph* strokeGlyph(unsigned char c);   // null outside 32..126 or when not loaded

// The stroke file's path, overridable for tests through the environment
// (MELODECK_HERSHEY).
const char* strokeFontPath();

// Forgets what was loaded (tests point the paths elsewhere and load again).
void unloadFonts();

} // namespace plat

#endif
