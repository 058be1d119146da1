// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/saved_area.h"

#include <cstdlib>

#include "platform/graphics.h"

// The stored extents are one less than w and h, so w = 16 gives width 15; w and h must be at least
// 1, since 0 - 1 wraps around.
savedArea::savedArea(unsigned w, unsigned h)
    : size(0), width(w - 1), height(h - 1), data(nullptr), x(0), y(0)
{
    size = imagesize(0, 0, w - 1, h - 1);
    data = size ? std::malloc(size) : nullptr;
}

savedArea::savedArea(int x1, int y1, int x2, int y2)
    : size(0), width(x2 - x1), height(y2 - y1), data(nullptr), x(x1), y(y1)
{
    size = imagesize(x1, y1, x2, y2);
    data = size ? std::malloc(size) : nullptr;
}

savedArea::~savedArea() { std::free(data); }

void savedArea::capture(int x1, int y1)
{
    x = x1;
    y = y1;
    capture();
}

void savedArea::capture()
{
    // The cast restores a negative position: -3 is stored as 65533 and read back as -3. Adding
    // width gives the inclusive right edge.
    if (data)
        getimage(short(x), short(y), short(x) + width, short(y) + height, data);
}

void savedArea::replace()
{
    if (data)
        putimage(short(x), short(y), data, COPY_PUT);
}

void savedArea::invert()
{
    if (data)
        putimage(short(x), short(y), data, NOT_PUT);
}
