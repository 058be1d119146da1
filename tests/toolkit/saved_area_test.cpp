// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "toolkit_fixture.h"
#include "toolkit/saved_area.h"

namespace {

using tk::HeadlessTest;
using tk::paintBackdrop;
using tk::screen;

TEST_F(HeadlessTest, SavedAreaRemembersItsRectangle)
{
    savedArea a(12, 23);
    EXPECT_EQ(a.width, 11);
    EXPECT_EQ(a.height, 22);
    EXPECT_EQ(a.size, imagesize(0, 0, 11, 22));
    savedArea b(10, 20, 30, 25);
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 5);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 20);
    // A whole screen does not fit 16 bits; the block still has room for it.
    savedArea all(0, 0, 639, 349);
    EXPECT_EQ(all.size, imagesize(0, 0, 639, 349));
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 639, 349);
    all.capture();
    auto before = screen();
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 639, 349);
    all.replace();
    EXPECT_EQ(screen(), before);
}

TEST_F(HeadlessTest, SavedAreaMovesAndInverts)
{
    // A preview's area follows the pointer: each capture saves where it is
    // told, and the screen comes back where it was saved.
    paintBackdrop();
    auto before = screen();
    savedArea a(9, 5);
    a.capture(100, 40);
    a.capture(300, 200);
    setfillstyle(SOLID_FILL, RED);
    bar(300, 200, 308, 204);
    a.replace();
    EXPECT_EQ(screen(), before);
    // A palette button while its tool runs: inverted from what was saved,
    // and put back as it was.
    a.invert();
    auto inverted = screen();
    for (int y = 200; y <= 204; ++y)
        for (int x = 300; x <= 308; ++x)
            ASSERT_EQ(tk::at(inverted, x, y), 15u ^ tk::at(before, x, y)) << x << ", " << y;
    EXPECT_EQ(tk::at(inverted, 299, 200), tk::at(before, 299, 200));
    EXPECT_EQ(tk::at(inverted, 309, 204), tk::at(before, 309, 204));
    a.replace();
    EXPECT_EQ(screen(), before);
}

} // namespace
