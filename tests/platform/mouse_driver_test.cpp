// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_fixture.h"
#include "platform/core.h"
#include "platform/devices.h"
#include "platform/mouse_driver.h"

namespace {

// Drives the mouse driver as a DOS program would, by function number and register values, while
// the headless back end supplies scripted moves and button changes. The driver keeps the show
// level, press counts, limits and pointer shape between calls, so the fixture starts each test
// with a reset, function 0. Queued input reaches the driver when it is polled, so tests call
// function 3 before they check what a queued event did.
REGS16 call(unsigned short fn, unsigned short bx = 0, unsigned short cx = 0, unsigned short dx = 0,
            const void* esdx = nullptr)
{
    REGS16 r{};
    r.ax = fn;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    mouse_int33(r, esdx);
    return r;
}

} // namespace

class Mouse : public Screen {
protected:
    void SetUp() override
    {
        Screen::SetUp();
        // The reset has to follow Screen::SetUp, because the driver takes its coordinate range
        // from the mode it finds then. 0xFFFF is the answer of an installed driver.
        ASSERT_EQ(call(0).ax, 0xFFFF);
        headless::queueWait(1000000);   // keeps polls from finding the script exhausted
    }
};

TEST_F(Mouse, ShowAndHideNestAndShowNeverRisesAboveShown)
{
    EXPECT_FALSE(headless::pointerVisible()) << "a reset hides the pointer";
    call(1);
    EXPECT_TRUE(headless::pointerVisible());
    call(1);
    call(2);
    EXPECT_FALSE(headless::pointerVisible()) << "the extra show did not count";
    // Now hidden two levels deep, so the first show below is not enough and the second is.
    call(2);
    call(1);
    EXPECT_FALSE(headless::pointerVisible());
    call(1);
    EXPECT_TRUE(headless::pointerVisible());
    call(0);
    EXPECT_FALSE(headless::pointerVisible());
}

TEST_F(Mouse, PressAndReleaseCountsClearOnEachQuery)
{
    headless::queueMove(0, 100, 50);
    headless::queueButton(0, 0, true);
    headless::queueButton(0, 0, false);
    headless::queueMove(0, 200, 60);
    headless::queueButton(0, 0, true);
    headless::queueButton(0, 1, true);   // right button, counted apart
    headless::queueMove(0, 300, 70);
    // Seven calls for the seven queued events; the next one reads the final state.
    for (int i = 0; i < 7; ++i)
        call(3);
    REGS16 r = call(3);
    EXPECT_EQ(r.bx, 3) << "left and right held";
    EXPECT_EQ(r.cx, 300);
    EXPECT_EQ(r.dx, 70);

    // Function 5 returns the buttons held now in ax (left 1, right 2) and the presses since the
    // last query in bx. The position is that of the last press, (200, 60), not the current (300,
    // 70).
    r = call(5, 0);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 200) << "where the last press happened";
    EXPECT_EQ(r.dx, 60);
    r = call(5, 0);
    EXPECT_EQ(r.bx, 0) << "the query cleared the count";
    r = call(6, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(call(6, 0).bx, 0);
    EXPECT_EQ(call(5, 1).bx, 1);
    EXPECT_EQ(call(5, 2).bx, 0);
}

TEST_F(Mouse, CoordinatesFollowTheModeFoundAtReset)
{
    // reset in text mode: a 640 x 200 virtual screen over the 80 x 25 cells
    restorecrtmode();
    call(0);
    // Row 28 of 350 lines is in text row 2 (28 / 14), which the driver reports as 2 x 8 = 16.
    headless::queueMove(headless::now(), 16, 28);
    call(3);
    REGS16 r = call(3);
    EXPECT_EQ(r.cx, 16);
    EXPECT_EQ(r.dx, 16);
    REGS16 v{};
    bios_int10_getmode(v);
    EXPECT_EQ(v.ax & 0xFF, 3);

    setgraphmode(EGA64HI);
    bios_int10_getmode(v);
    EXPECT_EQ(v.ax & 0xFF, 16);
    EXPECT_EQ(v.bx >> 8, 0);
    call(0);
    headless::queueMove(headless::now(), 639, 349);
    call(3);
    r = call(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 349);
}

TEST_F(Mouse, PositionStaysWithinTheLimits)
{
    call(4, 0, 700, 20);
    REGS16 r = call(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 20);
    // New limits act at once on a pointer outside them: x goes from 639 to 300, while y 20 already
    // lies within 10 to 40.
    call(7, 0, 300, 100);   // limits given high to low
    call(8, 0, 10, 40);
    r = call(3);
    EXPECT_EQ(r.cx, 300);
    EXPECT_EQ(r.dx, 20);
    headless::queueMove(headless::now(), 5, 300);
    call(3);
    r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 40);
    EXPECT_EQ(headless::pointerX(), 100);

    // a reset gives back the whole screen
    call(0);
    call(4, 0, 639, 349);
    r = call(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 349);
}

TEST_F(Mouse, ShapeMasksTheScreenThenInvertsIt)
{
    // row 0: screen mask keeps pixels 0-1, cursor mask inverts pixels 1-2
    unsigned short shape[32];
    for (int i = 0; i < 16; ++i) {
        shape[i] = 0xFFFF;
        shape[16 + i] = 0;
    }
    // Bit 15 is the leftmost pixel. The value is 0xCFFF, which clears pixels 2 and 3, and 0x6000
    // inverts pixels 1 and 2. On colour 10 that gives 10, 10 ^ 15 = 5, 0 ^ 15 = 15, then 0.
    shape[0] = 0xC000 | 0x0FFF;
    shape[16] = 0x6000;
    call(9, 2, 1, 0, shape);   // hot spot (2, 1)
    // With hot spot (2, 1), placing the pointer at (12, 21) puts the shape's corner at (10, 20).
    call(4, 0, 12, 21);
    call(1);
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(0, 0, 639, 349);
    static std::uint8_t pic[350][640];
    // The pointer is laid over a copy of the picture, so the copy must be rendered first.
    plat::renderShown(pic);
    plat::drawPointer(pic);
    // the shape's top left lies at (10, 20)
    EXPECT_EQ(pic[20][10], LIGHTGREEN);
    EXPECT_EQ(pic[20][11], LIGHTGREEN ^ 15);
    EXPECT_EQ(pic[20][12], 15) << "cleared, then inverted";
    EXPECT_EQ(pic[20][13], 0) << "cleared";
    EXPECT_EQ(pic[20][14], LIGHTGREEN);
    EXPECT_EQ(pic[21][12], LIGHTGREEN);
    // the screen itself never holds the pointer
    EXPECT_EQ(getpixel(12, 20), unsigned(LIGHTGREEN));
    std::vector<unsigned char> img(imagesize(10, 20, 14, 20));
    getimage(10, 20, 14, 20, img.data());
    cleardevice();
    putimage(10, 20, img.data(), COPY_PUT);
    EXPECT_EQ(countColour(10, 20, 14, 20, LIGHTGREEN), 5);

    // a reset brings back the default arrow: a black outline with its tip
    // at the hot spot, white inside
    call(0);
    call(1);
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(0, 0, 639, 349);
    plat::renderShown(pic);
    plat::drawPointer(pic);
    int x = headless::pointerX(), y = headless::pointerY();
    EXPECT_EQ(pic[y][x], BLACK);
    EXPECT_EQ(pic[y + 4][x + 2], WHITE);
    EXPECT_EQ(pic[y][x + 5], LIGHTGREEN);
}

TEST_F(Mouse, AbsentDriverAnswersNothing)
{
    headless::setMouseInstalled(false);
    EXPECT_EQ(mouse_driver_installed(), 0);
    // The registers come back as they went in: ax keeps the function number 0, which reads as "no
    // driver", and bx keeps its 7.
    REGS16 r = call(0, 7, 8, 9);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 7);
    EXPECT_FALSE(headless::pointerVisible());
    headless::setMouseInstalled(true);
    EXPECT_EQ(mouse_driver_installed(), 1);
}
