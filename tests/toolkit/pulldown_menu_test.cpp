// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "toolkit_fixture.h"
#include "toolkit/pulldown_menu.h"

namespace {

using tk::Script;

// Exercises a menu bar with six drop-down panes: title zones, dragging, result codes, faded and
// checked choices, and restoring the screen. The fixture paints a backdrop and shows the bar on
// it, so the copies that tests take afterwards include the bar. A test presses on a title, settles
// that press, queues the drag and calls select(), which opens panes as the pointer moves and
// returns once the choice is settled. The result carries the pane number in its high byte and the
// choice in its low byte.
const char* fileItems[] = {"New", "Open...", "Save...", "Change Dir...", "Print...", "Quit"};
const char* editItems[] = {"Cut", "Copy", "Paste", "Clear", "Swap"};
const char* flowItems[] = {"Scroll", "Staff", "Autobar"};
const char* optItems[] = {"Tempo...", "Clef", "Set Pattern", "Set Color", "Repaint", "Info..."};
const char* noteItems[] = {"Key...", "Time..."};
const char* infoItems[] = {"About", "Help", "Keys", "Mouse"};

class MenuTest : public tk::HeadlessTest {
protected:
    // The number is the count of choices and has to match the array, which has no end marker.
    paneObj p0{4, "\x0E", infoItems};
    paneObj p1{6, "File", fileItems};
    paneObj p2{5, "Edit", editItems};
    paneObj p3{3, "Flow", flowItems};
    paneObj p4{6, "Options", optItems};
    paneObj p5{2, "Notes", noteItems};
    // Declared after the panes because members are initialised in order of declaration, and the
    // bar works on these same pane objects through pointers.
    menuBarObj bar{6, &p0, &p1, &p2, &p3, &p4, &p5};

    void SetUp() override
    {
        tk::HeadlessTest::SetUp();
        tk::paintBackdrop();
        bar.show();
    }

    // Presses on the bar at x, then runs the menu with the given drag.
    unsigned short run(int x, const std::function<void(Script&)>& drag)
    {
        // Settled before select() so that the menu finds the button already down. The drag must
        // end with a release, or the test must queue one from an onIdle hook.
        Script().move(x, 4).down();
        tk::settle();
        Script s;
        drag(s);
        return bar.select();
    }
};

TEST_F(MenuTest, TitleZones)
{
    // A title takes 8 pixels per character plus 10: "File" needs 42, from 23 to 65. Neighbours
    // share their border column.
    struct { unsigned l, r; } zones[] = {{5, 23}, {23, 65}, {65, 107}, {107, 149}, {149, 215}, {215, 265}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(bar.panes[i]->left, zones[i].l) << i;
        EXPECT_EQ(bar.panes[i]->right, zones[i].r) << i;
    }
    // On a shared column the earlier pane wins, so 65 belongs to pane 1 and 66 to pane 2. Row 9
    // still counts as the bar and row 10 does not; 255 means no title.
    struct { unsigned x, y, p; } hits[] = {
        {23, 0, 0}, {5, 9, 0}, {24, 5, 1}, {65, 5, 1}, {66, 5, 2}, {265, 5, 5},
        {266, 5, 255}, {4, 5, 255}, {50, 10, 255},
    };
    for (auto& h : hits)
        EXPECT_EQ(bar.which(h.x, h.y), h.p) << h.x << "," << h.y;
}

struct MenuCase {
    const char* what;
    int pressX;
    std::vector<std::pair<int, int>> moves; // with the button held
    int relX, relY;
    // Pane in the high byte, choice in the low byte, both from zero. A low byte of 0xFF means that
    // a pane was open but nothing was chosen, and 0xFFFF that no title was pressed.
    unsigned short code;
};

TEST_F(MenuTest, ResultCodes)
{
    // Choice i is written from row 10 * i + 12, so row 35 falls on choice 2 and row 55 on choice
    // 4. The "Edit" box ends at column 65 + 8 * 5 + 18 = 123, which puts 124 just outside.
    const MenuCase cases[] = {
        {"first choice of the first pane", 10, {{12, 14}}, 12, 14, 0x0000},
        {"fifth choice of the second pane", 30, {{40, 30}}, 40, 55, 0x0104},
        {"Paste", 80, {{90, 20}, {90, 30}}, 90, 35, 0x0202},
        {"bottom border of the box", 80, {{90, 40}}, 90, 61, 0x02FF},
        {"right of the box", 80, {{90, 35}}, 124, 35, 0x02FF},
        {"own title zone", 80, {{90, 35}}, 100, 5, 0x02FF},
        {"shared column belongs to the earlier pane", 23, {}, 23, 5, 0x00FF},
        {"dragged to the next title", 80, {{90, 30}, {100, 5}, {120, 5}, {125, 15}}, 125, 25, 0x0301},
        {"dragged across the bar to the last title", 80, {{150, 5}, {230, 5}}, 230, 15, 0x0500},
        {"no title under the press", 270, {}, 270, 4, 0xFFFF},
        {"left of the first title", 2, {}, 2, 4, 0xFFFF},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = tk::screen();
        unsigned short code = run(c.pressX, [&](Script& s) {
            for (auto& m : c.moves)
                s.move(m.first, m.second);
            s.move(c.relX, c.relY).up();
        });
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(headless::pointerVisible());
        EXPECT_TRUE(tk::screen() == before);
        // Lets any events that select() left in the queue run out, so that they cannot disturb the
        // next case.
        tk::settle();
    }
}

TEST_F(MenuTest, FadedChoiceIsHighlightedButRefused)
{
    // Arguments are pane, choice and option, so this fades "Paste". The pane remembers the option
    // after the menu has closed, as the end of the test shows.
    bar.setSpecial(2, 2, OP_fade);
    auto before = tk::screen();
    unsigned band = 0;
    tk::onIdle() = [&] {
        band = getpixel(70, 31);   // inside choice number 3's band
        headless::queueButton(headless::now() + 1, 0, false);
    };
    // The script leaves the button down on the faded choice. The hook above reads the highlight
    // first and then releases.
    unsigned short code = run(80, [](Script& s) { s.move(90, 35); });
    EXPECT_EQ(band, BLACK);   // white panel shown inverted
    EXPECT_EQ(code, 0x02FF);
    EXPECT_TRUE(tk::screen() == before);
    EXPECT_EQ(bar.getSpecial(2, 2), OP_fade);
    EXPECT_EQ(bar.getSpecial(2, 3), OP_none);
}

TEST_F(MenuTest, LeavingTheTitleKeepsPollingUntilATitleIsReached)
{
    // The button comes up beside the titles; the menu waits until the pointer
    // is over a title zone at any height and then chooses what lies there.
    unsigned short code = run(80, [](Script& s) {
        // Column 300 lies beyond the last title zone, which ends at 265, so the release there does
        // not end the menu. Column 130 lies in the zone of "Flow" (107 to 149), and row 25 is its
        // choice 1.
        s.move(300, 5).up().move(310, 100).move(130, 25);
    });
    EXPECT_EQ(code, 0x0301);
}

TEST_F(MenuTest, OpenPaneShowsMarksAndBox)
{
    bar.setSpecial(3, 2, OP_check);
    // The options are bit flags that can be combined; the cast is needed because | on the enum
    // yields an int.
    bar.setSpecial(3, 1, (optionEnum)(OP_fade | OP_check));
    bar.setSpecial(3, 3, OP_check);   // beyond the pane: ignored
    bar.setSpecial(9, 0, OP_fade);    // no such pane: ignored
    EXPECT_EQ(bar.getSpecial(3, 3), OP_none);
    EXPECT_EQ(bar.getSpecial(9, 0), OP_none);
    auto before = tk::screen();
    // Opens the pane directly, without select(), so the drawing can be examined with no input
    // running. hide() must then put the covered screen back.
    p3.show();
    // Box (107, 9)-(107 + 8 * 7 + 18, 42) outlined in black on white.
    EXPECT_EQ(getpixel(107, 20), BLACK);
    EXPECT_EQ(getpixel(181, 20), BLACK);
    EXPECT_EQ(getpixel(150, 42), BLACK);
    EXPECT_EQ(getpixel(182, 20), tk::at(before, 182, 20));
    EXPECT_EQ(getpixel(107, 43), tk::at(before, 107, 43));
    // The title is inverted while the pane is open.
    EXPECT_EQ(getpixel(108, 0), BLACK);
    auto count = [](int x1, int y1, int x2, int y2, unsigned c) {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                n += getpixel(x, y) == c;
        return n;
    };
    // Choice i is written at row 10 i + 12; its mark at left + 1.
    EXPECT_EQ(count(108, 12, 115, 19, BLACK) + count(108, 12, 115, 19, LIGHTGRAY), 0); // no mark
    EXPECT_GT(count(108, 22, 115, 29, LIGHTGRAY), 0);   // faded mark
    EXPECT_EQ(count(116, 22, 180, 29, BLACK), 0);       // faded text is grey
    EXPECT_GT(count(116, 22, 180, 29, LIGHTGRAY), 0);
    EXPECT_GT(count(108, 32, 115, 39, BLACK), 0);       // checked
    EXPECT_GT(count(116, 32, 180, 39, BLACK), 0);
    p3.hide();
    EXPECT_TRUE(tk::screen() == before);
    EXPECT_TRUE(headless::pointerVisible());
}

TEST_F(MenuTest, EmptyPaneHighlightsItsTitleAndChoosesNothing)
{
    // A null item list overrides the count of 3: the height is 0 and there is no box to open.
    paneObj empty(3, "Void", nullptr);
    EXPECT_EQ(empty.height, 0);
    menuBarObj one(1, &empty);
    one.show();
    // Copied after the second bar has been drawn over the one from SetUp; a copy taken earlier
    // would not match at the end.
    auto before = tk::screen();
    unsigned title = 0;
    Script().move(12, 4).down();
    tk::settle();
    // Row 40 would be on a choice if the pane had any, so a low byte of 0xFF shows that nothing
    // can be picked here.
    Script().move(12, 40);
    tk::onIdle() = [&] {
        title = getpixel(6, 0);
        headless::queueButton(headless::now() + 1, 0, false);
    };
    EXPECT_EQ(one.select(), 0x00FF);
    EXPECT_EQ(title, BLACK);
    EXPECT_TRUE(tk::screen() == before);
}

TEST(HighlightTest, TwiceRestores)
{
    headless::install();
    int d = EGA64, m = EGA64HI;
    initgraph(&d, &m, "");
    tk::paintBackdrop();
    auto before = tk::screen();
    highlight(10, 10, 100, 50);
    // Highlighting turns colour c into 15 - c, which is its own inverse, and both corners are
    // included. The copy holds one byte per pixel in rows of 640, hence y * 640 + x.
    EXPECT_EQ(getpixel(10, 10), 15u - before[10 * 640 + 10]);
    EXPECT_EQ(getpixel(100, 50), 15u - before[50 * 640 + 100]);
    EXPECT_EQ(getpixel(101, 50), tk::at(before, 101, 50));
    highlight(10, 10, 100, 50);
    EXPECT_TRUE(tk::screen() == before);
}

} // namespace
