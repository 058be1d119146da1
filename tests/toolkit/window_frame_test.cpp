// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "toolkit_fixture.h"

namespace {

using tk::HeadlessTest;

// Paints frames and scroll bars onto a screen first filled green, then reads single pixels back
// with getpixel. Green that survives just outside the rectangle proves that nothing was drawn
// beyond it. The first two tests call paintWindow with different line style arguments, which
// select a raised or a plain frame, and the last runs scrollBar through a table of positions.
TEST_F(HeadlessTest, RaisedFrameAroundAnOutlinedPanel)
{
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 639, 349);
    paintWindow(227, 47, 413, 201, 10, RED, SOLID_FILL, CYAN);
    // Going inward from x = 227, the samples expect three light columns (227 to 229), the red
    // outline at 230 and the cyan fill from 231. The right side mirrors this: dark at 413, outline
    // at 410, fill at 409.
    struct { int x, y; unsigned c; } px[] = {
        {226, 47, GREEN}, {414, 201, GREEN},       // nothing outside
        {227, 47, LIGHTGRAY}, {300, 48, LIGHTGRAY}, {229, 120, LIGHTGRAY},
        {413, 47, LIGHTGRAY}, {227, 201, LIGHTGRAY}, // light edges own these corners
        {413, 120, DARKGRAY}, {300, 199, DARKGRAY}, {412, 200, DARKGRAY},
        {230, 50, RED}, {410, 198, RED}, {300, 50, RED}, {230, 120, RED}, {410, 120, RED}, {300, 198, RED},
        {231, 51, CYAN}, {409, 197, CYAN},
    };
    for (auto& p : px)
        EXPECT_EQ(getpixel(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST_F(HeadlessTest, PlainFrameUsesTheLineStyle)
{
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 639, 349);
    paintWindow(100, 100, 200, 150, DOTTED_LINE, BLACK, SOLID_FILL, WHITE);
    EXPECT_EQ(getpixel(150, 125), WHITE);
    int black = 0, white = 0;
    for (int x = 101; x < 200; x++)
        (getpixel(x, 150) == BLACK ? black : white)++;
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);   // a dotted bottom edge, not a solid one
    EXPECT_EQ(getpixel(99, 99), GREEN);
}

// Thumb edges for the staff's bar (12, 183)-(628, 189).
TEST_F(HeadlessTest, ScrollBarThumb)
{
    // Edges follow from the bar's 616 pixel span, rounded down: place 1, width 1 of 3 gives 12 +
    // 616 / 3 = 217 and 12 + 1232 / 3 = 422. A width that reaches the total, or a total of 0,
    // fills the whole bar.
    struct { unsigned place, width, total; int t1, t2; bool trough; } cases[] = {
        {0, 10, 40, 12, 166, true},
        {35, 10, 40, 474, 628, true},   // pulled back to place 30
        {30, 10, 40, 474, 628, true},
        {1, 1, 3, 217, 422, true},
        {0, 40, 40, 12, 628, false},
        {3, 50, 40, 12, 628, false},
        {0, 0, 0, 12, 628, false},
    };
    for (auto& c : cases) {
        setfillstyle(SOLID_FILL, GREEN);
        bar(0, 0, 639, 349);
        scrollBar(12, 183, 628, 189, c.place, c.width, c.total);
        SCOPED_TRACE(testing::Message() << c.place << " " << c.width << " " << c.total);
        EXPECT_EQ(getpixel(c.t1, 186), BLACK);
        EXPECT_EQ(getpixel(c.t2, 186), BLACK);
        EXPECT_EQ(getpixel(c.t1 + 1, 186), WHITE);
        EXPECT_EQ(getpixel(c.t2 - 1, 186), WHITE);
        EXPECT_EQ(getpixel((c.t1 + c.t2) / 2, 183), BLACK);
        if (c.trough) {
            // Looks for the trough on a side the thumb leaves free: x = 13 when the thumb starts
            // further right, otherwise 627, as for the thumb from 12 to 166.
            int gx = c.t1 > 13 ? 13 : 627;
            EXPECT_EQ(getpixel(gx, 186), LIGHTGRAY);
            EXPECT_EQ(getpixel(12, 186), BLACK);
            EXPECT_EQ(getpixel(628, 186), BLACK);
        }
        EXPECT_EQ(getpixel(11, 186), GREEN);
        EXPECT_EQ(getpixel(300, 190), GREEN);
    }
}

} // namespace
