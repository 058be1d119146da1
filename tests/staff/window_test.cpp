// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the staff's window over the melody: to the start and end, one bar
// forward and back, and the key and time in force at the window start.
#include "tests/staff/staff_fixture.h"
#include "toolkit/window_frame.h"
#include "toolkit/pulldown_menu.h"
#include "toolkit/region.h"

namespace {

// Indexes: K0 0, T 1, notes 2-5, bar 6, notes 7-9, bar 10, K2 11, T3/4 12,
// h.C5 13, bar 14, h.D5 15.
const char* const fourBars = "k0 4/4 C5q D5q E5q F5q | G5q A5q B5h | k2 3/4 C5h. | D5h.";

} // namespace

TEST_F(StaffTest, EmptyMelodyMovesNowhere)
{
    staff.activate();
    ++staff;
    --staff;
    staff.goToEnd();
    staff.goToStart();
    EXPECT_EQ(staff.cur, nullptr);
    EXPECT_EQ(staff.curNote, 0u);
    EXPECT_EQ(staff.numNotes, 0u);
}

TEST_F(StaffTest, OneBarMelody)
{
    load("C5q D5q E5q F5q |");
    musicItem* bar = (*staff.first)[4];
    ++staff;
    EXPECT_EQ(staff.cur, bar);
    EXPECT_EQ(staff.curNote, 4u);

    // On the last measure the window stays and nothing is drawn, but the
    // range and its highlight go.
    auto plain = screen();
    staff.setRange(0, 0);
    staff.invertRange();
    ++staff;
    EXPECT_EQ(staff.cur, bar);
    EXPECT_EQ(staff.curNote, 4u);
    EXPECT_FALSE(staff.hasRange());
    EXPECT_EQ(screen(), plain);

    --staff;
    EXPECT_EQ(staff.cur, staff.first);
    EXPECT_EQ(staff.curNote, 0u);
    staff.setRange(0, 1);
    --staff;
    EXPECT_EQ(staff.curNote, 0u);
    EXPECT_FALSE(staff.hasRange());

    // The whole bar fits: End shows it from its start.
    staff.goToEnd();
    EXPECT_EQ(staff.cur, staff.first);
}

TEST_F(StaffTest, MelodyWithoutBarLinesStaysAtItsStart)
{
    load("C5q D5q E5q");
    staff.goToEnd();
    EXPECT_EQ(staff.cur, staff.first);
    ++staff;
    EXPECT_EQ(staff.curNote, 0u);
}

TEST_F(StaffTest, StepsForwardAndBackCarryKeyAndTime)
{
    load(fourBars);
    struct {
        unsigned index;
        int sharps;
        unsigned bpm;
    } forward[] = {{6, 0, 4}, {10, 0, 4}, {14, 2, 3}, {14, 2, 3}};
    for (const auto& f : forward) {
        ++staff;
        EXPECT_EQ(staff.curNote, f.index);
        EXPECT_EQ(staff.cur, (*staff.first)[f.index]);
        EXPECT_EQ(staff.stKey.sharps, f.sharps);
        EXPECT_EQ(staff.stTime.bpm, f.bpm);
    }
    struct {
        unsigned index;
        int sharps;
        unsigned bpm;
    } back[] = {{10, 0, 4}, {6, 0, 4}, {0, 0, 4}, {0, 0, 4}};
    for (const auto& b : back) {
        --staff;
        EXPECT_EQ(staff.curNote, b.index);
        EXPECT_EQ(staff.cur, (*staff.first)[b.index]);
        EXPECT_EQ(staff.stKey.sharps, b.sharps);
        EXPECT_EQ(staff.stTime.bpm, b.bpm);
    }
}

TEST_F(StaffTest, GoToEndAndStart)
{
    // A melody the window holds whole stays at its start.
    load(fourBars);
    staff.goToEnd();
    EXPECT_EQ(staff.curNote, 0u);
    EXPECT_EQ(staff.notesShown, 16);

    // Twelve bars, D major in 3/4 from the third: End shows the last note
    // with as many whole bars before it as the window holds, under the key
    // and time in force there; one bar more would push the end out.
    std::string tune = "C5q D5q E5q F5q | G5q A5q B5h | k2 3/4 ";
    for (int b = 0; b < 10; b++)
        tune += "C5q D5q E5q | ";
    load(tune + "D5h.");
    staff.goToEnd();
    EXPECT_GT(staff.curNote, 11u);
    EXPECT_EQ(staff.cur->type(), Tbar);
    EXPECT_EQ(staff.curNote + staff.notesShown, staff.numNotes);
    EXPECT_EQ(staff.stKey.sharps, 2);
    EXPECT_EQ(staff.stTime.bpm, 3);
    --staff;
    EXPECT_LT(staff.curNote + staff.notesShown, staff.numNotes);

    staff.goToStart();
    EXPECT_EQ(staff.curNote, 0u);
    EXPECT_EQ(staff.cur, staff.first);
}

TEST_F(StaffTest, GoToEndOfABarWiderThanTheWindow)
{
    // Sixty quarters and no bar line: the window starts at the item that
    // leaves just room for the last one.
    std::string tune;
    for (int i = 0; i < 60; i++)
        tune += i % 2 ? "D5q " : "C5q ";
    load(tune);
    staff.goToEnd();
    EXPECT_GT(staff.curNote, 0u);
    EXPECT_EQ(staff.curNote + staff.notesShown, 60u);
    staff.cur = (*staff.first)[staff.curNote - 1];
    staff.curNote--;
    staff.show(0);
    staff.showMelody(0);
    EXPECT_LT(staff.curNote + staff.notesShown, 60u);
}

TEST_F(StaffTest, PagesThroughABarWiderThanTheWindow)
{
    // Ninety quarters and no bar line: the scroll bar's pages and drags
    // move item by item, each page starting at the first item not drawn and
    // the page back ending just before it.
    std::string tune;
    for (int i = 0; i < 90; i++)
        tune += i % 2 ? "D5q " : "C5q ";
    load(tune);
    const unsigned page = staff.notesShown;
    ASSERT_LT(page * 2, 90u);
    staff.pageForward();
    EXPECT_EQ(staff.curNote, page);
    staff.pageForward();
    EXPECT_EQ(staff.curNote, 2 * page);
    staff.pageBack();
    EXPECT_EQ(staff.curNote, page);
    staff.pageBack();
    EXPECT_EQ(staff.curNote, 0u);
    staff.pageBack();
    EXPECT_EQ(staff.curNote, 0u);
    staff.scrollTo(40);
    EXPECT_EQ(staff.curNote, 40u);
    EXPECT_EQ(staff.cur, (*staff.first)[40]);
    staff.goToEnd();
    staff.pageForward();   // the end is in view: no further
    EXPECT_EQ(staff.curNote + staff.notesShown, 90u);
}

TEST_F(StaffTest, StepBackFromAWindowStartThatIsNoBarLine)
{
    load(fourBars);
    ++staff;
    ++staff; // window at the bar line at 10
    staff.insert(itemOf("E5q"), staff.wpl + 1); // left of the first item
    ASSERT_EQ(staff.curNote, 10u);
    ASSERT_EQ(staff.cur->type(), Tnote);
    --staff;
    EXPECT_EQ(staff.curNote, 6u);
    EXPECT_EQ(staff.cur, (*staff.first)[6]);
}

TEST_F(StaffTest, LongBarsAreSteppedOverWhole)
{
    std::string s = "k0 4/4";
    for (int i = 0; i < 300; i++)
        s += " ~";
    s += " | C5q |";
    load(s);
    ++staff;
    EXPECT_EQ(staff.curNote, 302u);
    ++staff;
    EXPECT_EQ(staff.curNote, 304u);
    --staff;
    EXPECT_EQ(staff.curNote, 302u);
    --staff;
    EXPECT_EQ(staff.curNote, 0u);
}

TEST_F(StaffTest, ScrollBarFollowsTheWindow)
{
    load(fourBars);
    regionObj strip(staff.wpl, staff.wpt + staff.wph + 7, staff.wpl + staff.wpw,
                    staff.wpt + staff.wph + 13, 0);
    staff.setScBar(&strip);
    EXPECT_EQ(staff.getScBar(), &strip);
    int y = strip.y1 + 3;
    // The whole melody is in view: one white thumb over the whole strip.
    EXPECT_EQ(getpixel(strip.x1 + 100, y), WHITE);
    staff.setScBar(nullptr);
    EXPECT_EQ(staff.getScBar(), nullptr);
    EXPECT_EQ(getpixel(strip.x1 + 100, y), BG_COLOR);
}

TEST_F(StaffTest, NoRangeFadesCutAndCopy)
{
    const char* file[] = {"a"};
    const char* edit[] = {"Cut", "Copy", "Paste"};
    paneObj p0(1, "File", file), p1(1, "Other", file), p2(3, "Edit", edit);
    menuBarObj bar(3, &p0, &p1, &p2);
    staff.setMenu(&bar);
    load("C5q");
    staff.setRange(0, 0);
    staff.noRange();
    EXPECT_EQ(bar.getSpecial(2, 0), OP_fade);
    EXPECT_EQ(bar.getSpecial(2, 1), OP_fade);
    EXPECT_EQ(bar.getSpecial(2, 2), OP_none);
    staff.setMenu(nullptr);
}

TEST_F(StaffTest, MoveToPlacesTheWindowAnew)
{
    load("C5q");
    staff.moveTo(20, 40);
    EXPECT_FALSE(staff.active);
    EXPECT_FALSE(staff.visible);
    EXPECT_EQ(staff.wpw, getmaxx() - 40);
    staff.moveTo(12, 22);
    EXPECT_EQ(staff.wpw, 615);
    staff.wpw = 616;
}

TEST_F(StaffTest, CountsGoPastSixteenBits)
{
    std::string s;
    for (int i = 0; i < 35000; i++)
        s += "C5q | ";
    load(s);
    EXPECT_EQ(staff.numNotes, 70000u);
    staff.goToEnd();
    EXPECT_EQ(staff.curNote + staff.notesShown, 70000u);
    unsigned end = staff.curNote;
    --staff;
    EXPECT_EQ(staff.curNote, end - 2);
    EXPECT_EQ(staff.cur, (*staff.first)[end - 2]);
    EXPECT_EQ(staff.removeItem(xOf(1)), 1);
    EXPECT_EQ(staff.numNotes, 69999u);
    staff.insert(itemOf("D5q"), xOf(0));
    EXPECT_EQ(staff.numNotes, 70000u);
    EXPECT_EQ(tokenOf((*staff.first)[end - 1]), "D5q");
}

TEST_F(StaffTest, WindowStartsInTheKeyAndTimeOfTheMelodyBeforeIt)
{
    // C5, a bar, D major in 3/4, D5, a bar, C5: after any round of moves the
    // window at the start draws exactly what a fresh load draws, the first
    // C5 without sharps.
    const char* tune = "C5q | k2 3/4 D5q | C5q";
    load(tune);
    auto fresh = screen();
    struct Move {
        const char* what;
        void (*go)();
    } moves[] = {
        {"two steps forward and to the start", [] { ++staff; ++staff; staff.goToStart(); }},
        {"to the end and to the start", [] { staff.goToEnd(); staff.goToStart(); }},
        {"to the end and back two bars", [] { staff.goToEnd(); --staff; --staff; }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        load(tune);
        m.go();
        EXPECT_EQ(staff.curNote, 0u);
        EXPECT_EQ(staff.stKey.sharps, 0);
        EXPECT_EQ(staff.stTime.bpm, 4);
        EXPECT_EQ(screen(), fresh);
    }

    // One bar back from the last: the key change lies after the window
    // start, so the window starts in C major and 4/4.
    load(tune);
    ++staff;
    ++staff;
    ASSERT_EQ(staff.stKey.sharps, 2);
    --staff;
    EXPECT_EQ(staff.curNote, 1u);
    EXPECT_EQ(staff.stKey.sharps, 0);
    EXPECT_EQ(staff.stTime.bpm, 4);
}

TEST_F(StaffTest, ErasingTheKeyAtTheHeadShowsCMajor)
{
    // The window starts at the key change; erased, the melody is in C major
    // and is drawn as one that never had it.
    load("3/4 C5h. | D5q");
    auto without = screen();
    load("k2 3/4 C5h. | D5q");
    ASSERT_EQ(staff.removeItem(xOf(0)), 1);
    staff.autoBar(1);
    EXPECT_EQ(text(), "3/4 C5h. | D5q");
    EXPECT_EQ(staff.stKey.sharps, 0);
    EXPECT_EQ(screen(), without);
}
