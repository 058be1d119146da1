// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh headless screen in graphics mode for every test.
#ifndef TESTS_PLATFORM_PLATFORM_FIXTURE_H
#define TESTS_PLATFORM_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"

// Gives each test a newly installed headless backend in 640 by 350 EGA mode, with helpers that
// fill or read the screen pixel by pixel. The counter is a static inside an inline function, so
// test sources including this header share one count, which SetUp puts back to zero.
inline int& exhaustedCalls()
{
    static int n = 0;
    return n;
}

inline void countExhausted() { ++exhaustedCalls(); }

class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::install();
        exhaustedCalls() = 0;
        headless::setExhaustedHandler(countExhausted);
        int d = EGA64, m = EGA64HI;
        initgraph(&d, &m, "");
        // A fatal failure here makes googletest skip the test body.
        ASSERT_EQ(graphresult(), grOk);
    }

    // The whole screen, pixel by pixel.
    static std::vector<unsigned char> snapshot()
    {
        std::vector<unsigned char> s(640 * 350);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x)
                s[y * 640 + x] = (unsigned char)getpixel(x, y);
        return s;
    }

    // A busy background: every colour, changing along both axes.
    static void scribble()
    {
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x)
                putpixel(x, y, (x * 7 + y * 3 + (x ^ y)) & 15);
    }

    // Both edges are inclusive: l = 0, r = 9 covers ten columns, and r < l counts nothing.
    static int countColour(int l, int t, int r, int b, int colour)
    {
        int n = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                n += getpixel(x, y) == unsigned(colour);
        return n;
    }
};

#endif
