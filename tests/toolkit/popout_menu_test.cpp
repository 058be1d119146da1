// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "toolkit_fixture.h"
#include "toolkit/popout_menu.h"

namespace {

using tk::Script;

// A 120 x 31 picture of six 20-pixel cells, like the bar-line chooser.
struct Picture {
    std::vector<unsigned char> img;
    // Draws on the visible screen at the top left corner and then grabs the pixels, so graphics
    // mode must be on. The drawing stays on the screen, which is why the tests paint the backdrop
    // after building a picture.
    Picture(int w, int h)
    {
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, w - 1, h - 1);
        setcolor(BLACK);
        for (int x = 0; x < w; x += 20)
            line(x + 10, 0, x + 10, h - 1);
        img.resize(imagesize(0, 0, w - 1, h - 1));
        getimage(0, 0, w - 1, h - 1, img.data());
    }
};

// Opens a menu the way a user does: press on the button, drag, release. The press is settled first
// so that select() starts with the button down, while the drag and release stay queued for it to
// consume. The screen is copied before the menu opens, for the comparison afterwards.
class PopOutTest : public tk::HeadlessTest {
protected:
    std::vector<unsigned char> before;
    void SetUp() override { tk::HeadlessTest::SetUp(); }
    int run(popOutMenuObj& m, int relX, int relY)
    {
        tk::paintBackdrop();
        before = tk::screen();
        Script().move(150, 270).down();
        tk::settle();
        Script().move(160, 280).move(relX, relY).up();
        return m.select();
    }
};

TEST_F(PopOutTest, CellUnderTheRelease)
{
    Picture pic(120, 31);
    // The picture is centred on the button with integer division: 145 + (29 - 120) / 2 = 145 - 45
    // = 100, and 263 + (29 - 31) / 2 = 262. It covers columns 100 to 219 and rows 262 to 292.
    popOutMenuObj m(145, 263, 29, 29, 120, 31, 6, 1, pic.img.data(), MAGENTA);
    EXPECT_EQ(m.choiceWid, 20);
    EXPECT_EQ(m.choiceHi, 31);
    EXPECT_EQ(m.bgX, 100);
    EXPECT_EQ(m.bgY, 262);
    // The cell is (x - 100) / 20, so 139 gives 1 and 140 gives 2. The last four points lie one
    // pixel outside each edge and choose nothing.
    struct { int x, y, r; } cases[] = {
        {100, 262, 0}, {219, 292, 5}, {120, 270, 1}, {139, 262, 1}, {140, 262, 2},
        {220, 270, -1}, {99, 270, -1}, {150, 293, -1}, {150, 261, -1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(m, c.x, c.y), c.r) << c.x << "," << c.y;
        EXPECT_TRUE(tk::screen() == before);
        EXPECT_TRUE(headless::pointerVisible());
    }
}

TEST_F(PopOutTest, ZoomGrowsOutOfTheButtonAndShowsThePicture)
{
    Picture pic(120, 31);
    popOutMenuObj m(145, 263, 29, 29, 120, 31, 6, 1, pic.img.data(), MAGENTA);
    std::vector<unsigned char> open;
    // Takes the picture while the menu is held open, then releases button 0, since the script
    // below has no release and select() waits for one.
    tk::onIdle() = [&] {
        open = tk::screen();
        headless::queueButton(headless::now() + 1, 0, false);
    };
    tk::paintBackdrop();
    auto before = tk::screen();
    Script().move(150, 270).down();
    tk::settle();
    Script().move(300, 300);   // held outside the picture
    EXPECT_EQ(m.select(), -1);
    ASSERT_FALSE(open.empty());
    // The outlines reach (98, 259)-(221, 296) and leave a solid margin.
    struct { int x, y; unsigned c; } px[] = {
        {98, 259, MAGENTA}, {221, 296, MAGENTA}, {98, 296, MAGENTA}, {221, 259, MAGENTA},
        {99, 280, MAGENTA}, {160, 261, MAGENTA}, {160, 294, MAGENTA},
        {100, 262, WHITE}, {110, 262, BLACK}, {219, 292, WHITE}, {210, 280, BLACK},
    };
    for (auto& p : px)
        EXPECT_EQ(tk::at(open, p.x, p.y), p.c) << p.x << "," << p.y;
    EXPECT_EQ(tk::at(open, 97, 280), tk::at(before, 97, 280));
    EXPECT_EQ(tk::at(open, 222, 280), tk::at(before, 222, 280));
    EXPECT_EQ(tk::at(open, 160, 258), tk::at(before, 160, 258));
    EXPECT_EQ(tk::at(open, 160, 297), tk::at(before, 160, 297));
    EXPECT_TRUE(tk::screen() == before);
}

TEST_F(PopOutTest, UnevenGridReportsTheExtraColumns)
{
    Picture pic(50, 20);
    // 50 / 4 gives cells 12 wide and 20 / 3 gives cells 6 high, which leaves 2 columns and 2 rows
    // over.
    popOutMenuObj m(200, 200, 10, 10, 50, 20, 4, 3, pic.img.data(), RED);
    EXPECT_EQ(m.choiceWid, 12);
    EXPECT_EQ(m.choiceHi, 6);
    int x0 = m.bgX, y0 = m.bgY;
    // The result is column + 256 * row. Offset 49 / 12 gives column 4, one more than the highest
    // regular column, and 19 / 6 gives row 3 in the same way. Callers with an uneven grid have to
    // expect these values.
    EXPECT_EQ(run(m, x0 + 49, y0), 4);            // the last 2 columns
    EXPECT_EQ(run(m, x0 + 11, y0 + 19), 256 * 3); // the last 2 rows
    EXPECT_EQ(run(m, x0 + 12, y0 + 6), 1 + 256);
}

TEST_F(PopOutTest, MenusThatNeverOpen)
{
    Picture pic(20, 20);
    // Each menu has one reason not to open: a picture smaller than its button, no columns, no
    // picture. A null foreGround marks such a menu, and select() then returns -1 without touching
    // the screen.
    popOutMenuObj small(145, 263, 29, 29, 20, 20, 2, 1, pic.img.data(), RED);
    popOutMenuObj noCells(145, 263, 10, 10, 20, 20, 0, 1, pic.img.data(), RED);
    popOutMenuObj noPicture(145, 263, 10, 10, 20, 20, 2, 1, nullptr, RED);
    for (popOutMenuObj* m : {&small, &noCells, &noPicture}) {
        EXPECT_EQ(m->foreGround == nullptr, true);
        tk::paintBackdrop();
        auto before = tk::screen();
        Script().move(150, 270).down().up();
        tk::settle();
        EXPECT_EQ(m->select(), -1);
        EXPECT_TRUE(tk::screen() == before);
    }
}

} // namespace
