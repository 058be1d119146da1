// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "toolkit_fixture.h"
#include "toolkit/mouse.h"

namespace {

using tk::HeadlessTest;

// Checks the mouse wrapper against a simulated driver: detection, units of position, limits, press
// counters and pointer visibility. Calls such as reset, getPos, setPos and getPress hand back a
// record that belongs to the mouse object, so a later call can change what an earlier pointer
// shows. Scripted events are queued first and settled before the mouse is asked about them.
TEST(MouseNoDriverTest, RecordStaysEmpty)
{
    headless::install();
    headless::setMouseInstalled(false);
    msMouse m;
    EXPECT_EQ(m.verify(), 0);
    EXPECT_EQ(m.mStat.cursorOn, 0);
    EXPECT_EQ(m.mStat.maxx, 0);
    // Installs the simulated machine afresh so that the missing driver does not carry over to
    // later tests.
    headless::install();
}

TEST(MouseTextModeTest, ColumnsAndRowsCountFromOne)
{
    headless::install();   // text console shown: mode 3
    msMouse m;
    ASSERT_EQ(m.verify(), -1);
    EXPECT_EQ(m.mStat.crtMode, 3);
    EXPECT_EQ(m.mStat.maxx, 639);
    EXPECT_EQ(m.mStat.maxy, 199);
    // Text cells are 8 pixels square and count from one: column 2 is (2 - 1) * 8 = 8, row 3 is (3
    // - 1) * 8 = 16. The limits above stay in pixels, 80 * 8 - 1 and 25 * 8 - 1.
    m.setPos(2, 3);         // driver position (8, 16)
    mStat_t* s = m.getPos();
    EXPECT_EQ(s->x, 2);
    EXPECT_EQ(s->y, 3);
}

TEST_F(HeadlessTest, GraphicsModeCountsPixels)
{
    mStat_t* s = mouse.reset();
    EXPECT_EQ(s->verify, -1);
    EXPECT_EQ(s->cursorOn, -1);
    EXPECT_EQ(s->crtMode, 16);
    EXPECT_EQ(s->maxx, 639);
    EXPECT_EQ(s->maxy, 349);
    tk::Script().move(123, 234);
    tk::settle();
    s = mouse.getPos();
    EXPECT_EQ(s->x, 123);
    EXPECT_EQ(s->y, 234);
    EXPECT_EQ(s, &mouse.mStat);
}

TEST_F(HeadlessTest, SetPosOutsideTheLimitsGoesToTheCorner)
{
    mStat_t* s = mouse.setPos(300, 200);
    EXPECT_EQ(s->x, 300);
    EXPECT_EQ(mouse.getPos()->y, 200);
    // One step past the limit of 639 sends both coordinates to zero; the position is not clamped
    // to (639, 10).
    s = mouse.setPos(640, 10);
    EXPECT_EQ(s->x, 0);
    EXPECT_EQ(s->y, 0);
    EXPECT_EQ(mouse.getPos()->x, 0);
    mouse.setPos(10, -1);
    EXPECT_EQ(mouse.getPos()->x, 0);
}

TEST_F(HeadlessTest, PressesAreCountedUntilAsked)
{
    EXPECT_EQ(mouse.getPress(0)->numPress, 0);
    tk::Script().move(40, 50).down().up().move(60, 70).down().up().move(5, 5);
    tk::settle();
    mStat_t* s = mouse.getPress(0);
    EXPECT_EQ(s->numPress, 2);
    EXPECT_EQ(s->x, 60);   // where the last press happened
    EXPECT_EQ(s->y, 70);
    // Asking clears the count for presses but not the one for releases, which still reports 2
    // below.
    EXPECT_EQ(mouse.getPress(0)->numPress, 0);
    EXPECT_EQ(mouse.getRelease(0)->numPress, 2);
    EXPECT_EQ(mouse.getRelease(0)->numPress, 0);
}

TEST_F(HeadlessTest, ShowAndHideNest)
{
    EXPECT_TRUE(headless::pointerVisible());
    mouse.hide();
    mouse.hide();
    mouse.show();
    // Two hides need two shows, so code that hides the pointer must show it exactly as often.
    EXPECT_FALSE(headless::pointerVisible());
    mouse.show();
    EXPECT_TRUE(headless::pointerVisible());
}

TEST_F(HeadlessTest, ResetCursorKeepsThePositionAndHidesThePointer)
{
    tk::Script().move(200, 100);
    tk::settle();
    static unsigned short shape[32] = {0x0000};
    mouse.setCursor(shape, 3, 4);
    mouse.resetCursor();
    EXPECT_FALSE(headless::pointerVisible());
    // getPos() refreshes the record, so it has to come before the direct read of mStat.y.
    EXPECT_EQ(mouse.getPos()->x, 200);
    EXPECT_EQ(mouse.mStat.y, 100);
}

} // namespace
