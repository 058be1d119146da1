// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-number scale factors of the 640 x 350 picture in a window.
#ifndef PLATFORM_SCALE_H
#define PLATFORM_SCALE_H

namespace plat {

struct Scale {
    int a, b;   // horizontal and vertical factors
};

// "AxB" with whole numbers 1 to 16; false (scale untouched) for anything else.
bool parseScale(const char* text, Scale& s);

// The factors for an area of w x h pixels: among those that fit, the ones
// whose b / a is closest to the wanted ratio, the largest of them; 1 x 1
// when nothing fits.
Scale bestScale(int w, int h, double ratio);

// The factors a new window starts with on a display whose usable area is
// w x h: room is left above for the window's title bar, none at the sides,
// whose frames are thin enough for a picture as wide as the display (a
// 1280 x 800 display gets 2 x 2).
Scale startScale(int w, int h);

} // namespace plat

#endif
