// SPDX-License-Identifier: GPL-3.0-or-later
// Placing, erasing, dots, ties, bar lines, ranges, stepping and playing with
// the mouse, as a user does it.
#include <gtest/gtest.h>

#include <cstdio>

#include "editor_run.h"
#include "platform/headless.h"

namespace {

const int STAFF_X = 300;  // a press right of every item appends at the end
const int OUTSIDE_X = 400, OUTSIDE_Y = 320; // the desktop below the palette

std::string place(int t, int level, int times = 1)
{
    std::string s = tool(t);
    for (int i = 0; i < times; ++i)
        s += click(STAFF_X + 40 * i, levelY(level));
    return s;
}

std::string leave()
{
    return click(OUTSIDE_X, OUTSIDE_Y);
}

} // namespace

TEST(Placing, ToolAndHeightGiveTheItem)
{
    struct Case {
        int tool, level;
        const char* melody;
    } cases[] = {
        {2, 12, "F5q"},   // quarter note on the top line
        {1, 20, "E4h"},   // half note on the bottom line
        {6, 22, "C4x"},  // first ledger line below
        {2, 0, "D7q"},    // the very top of the active area
        {3, 32, "G2e"},   // the very bottom
        {8, 16, "Rh"},    // rests ignore the height
        {9, 3, "Rq"},
        {13, 30, "Rx"},
        {14, 16, "#B4"},   // accidentals take the height
        {15, 12, "bF5"},
        {16, 13, "nE5"},
        {17, 20, "xE4"},
        {18, 22, "bbC4"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(place(c.tool, c.level) + leave());
        EXPECT_EQ(r["melody"], c.melody) << "tool " << c.tool << " level " << c.level;
    }
}

// Under the bass clef the staff reads G2 on its bottom line, A3 on its top
// line and middle C on the first ledger line above; what is placed there
// sounds so.
TEST(Placing, BassClefReadsAsABassClef)
{
    EditorRun r = runEditor(menu(4, 1) + place(2, 12) + place(2, 20) + place(2, 10) + place(2, 14) +
                            place(2, 22) + place(14, 18) + place(2, 18) + leave() + click(85, 205) + "wait 3000\n");
    EXPECT_EQ(r["clef"], "1");
    EXPECT_EQ(r["melody"], "A3q G2q C4q F3q | E2q #B2 B2q");
    std::vector<unsigned> hz;
    for (auto& t : r.tones)
        if (t.second)
            hz.push_back(t.second);
    EXPECT_EQ(hz, (std::vector<unsigned>{220, 98, 262, 175, 82, 131}));
}

// The extremes of the active area under the bass clef.
TEST(Placing, BassClefReachesFromF5DownToB0)
{
    EditorRun r = runEditor(menu(4, 1) + place(2, 0) + place(2, 32) + leave());
    EXPECT_EQ(r["melody"], "F5q B0q");
}

TEST(Placing, PositionChoosesWhereTheItemGoes)
{
    // Right of the last item appends; left of the first puts it in front.
    EditorRun r = runEditor(tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(14)) +
                            click(30, levelY(16)) + leave());
    EXPECT_EQ(r["melody"], "B4q F5q D5q");
    EXPECT_EQ(r["numNotes"], "3");
}

TEST(Placing, AutomaticBarLinesFollowTheTimeSignature)
{
    // Three half notes in 4/4: the bar line comes after the second.
    EditorRun r = runEditor(place(1, 16, 3) + leave());
    EXPECT_EQ(r["melody"], "B4h B4h | B4h");
}

TEST(Placing, EntryAtTheRightEdgeKeepsTheOrderPressed)
{
    // Thirty-six quarter notes pressed at one spot near the window's right
    // edge, down the staff from F5 to E4 and round again: the window follows
    // the entry by whole bars, and every press goes after the note before.
    const char* names[] = {"F5", "E5", "D5", "C5", "B4", "A4", "G4", "F4", "E4"};
    std::string script = tool(2), expected;
    for (int i = 0; i < 36; ++i) {
        script += click(600, levelY(12 + i % 9));
        if (!expected.empty())
            expected += ' ';
        expected += std::string(names[i % 9]) + "q";
        if (i % 4 == 3)
            expected += " |";
    }
    EditorRun r = runEditor(script + leave());
    EXPECT_EQ(r["melody"], expected);
    EXPECT_NE(r["curNote"], "0") << "the window moved on";
}

TEST(Placing, PreviewLeavesTheStaffAsItWas)
{
    // Some items to draw over, then every kind of preview is moved across
    // them, over ledger-line heights, and out of the area again.
    auto shotName = [](int t) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "t%d", t);
        return std::string(buf);
    };
    std::string s = place(0, 16, 2) + place(14, 10) + leave() + "shot before\n";
    for (int t : {2, 6, 9, 15, 18}) {
        s += tool(t);
        for (int level : {0, 5, 11, 16, 23, 32})
            for (int x : {60, 75, 90, 140, 400})
                s += moveTo(x, levelY(level));
        s += moveTo(OUTSIDE_X, OUTSIDE_Y);
        s += "shot " + shotName(t) + "\n";
        s += leave();
    }
    EditorRun r = runEditor(s);
    // The entry point's indicator is shown only while no tool runs.
    ASSERT_FALSE(r.shot["before"].empty());
    std::string before = shotPart(r.shot["before"], "notes");
    for (int t : {2, 6, 9, 15, 18})
        EXPECT_EQ(shotPart(r.shot[shotName(t)], "notes"), before) << "tool " << t;
    EXPECT_EQ(r["melody"], "B4w | B4w | #A5");
}

TEST(Placing, PressOnAnotherToolStartsItAtOnce)
{
    // Note tool, then the rest tool and the eraser are each started by the
    // press that ends the tool before.
    EditorRun r = runEditor(place(2, 12) + tool(9) + click(STAFF_X, 100) + tool(24) + click(itemX(0), 100) + leave());
    EXPECT_EQ(r["melody"], "Rq");
}

TEST(Eraser, RemovesTheItemUnderThePointer)
{
    EditorRun r = runEditor(place(2, 12, 3) + tool(24) + click(itemX(1), 100) + leave());
    EXPECT_EQ(r["melody"], "F5q F5q");
    EXPECT_EQ(r["numNotes"], "2");
}

TEST(Eraser, NothingOutsideTheItemsOrOnAnEmptyStaff)
{
    EditorRun r = runEditor(place(2, 12, 2) + tool(24) + click(30, 100) + click(560, 100) + leave());
    EXPECT_EQ(r["melody"], "F5q F5q");

    // On an empty staff the eraser does not start: the next press on the
    // staff is no edit, and the palette is drawn as before.
    EditorRun e = runEditor("shot before\n" + tool(24) + "shot after\n" + click(200, 100));
    EXPECT_EQ(e["melody"], "");
    EXPECT_EQ(e.shot["before"], e.shot["after"]);
}

TEST(Dots, AddWrapsAtEightAndRemoveClears)
{
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += click(itemX(0), 100);
    struct Case {
        std::string presses;
        const char* melody;
    } cases[] = {
        {tool(21) + click(itemX(0), 100) + click(itemX(0), 100), "F5q.."},
        {tool(21) + eight, "F5q"},
        {tool(21) + click(itemX(0), 100) + click(itemX(0), 100) + tool(22) + click(itemX(0), 100), "F5q"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(place(2, 12) + c.presses + leave());
        EXPECT_EQ(r["melody"], c.melody);
    }
}

TEST(Dots, BarLineIgnoredAndRightOfTheItemsEnds)
{
    // Whole, bar line, whole: a press on the bar line changes nothing and
    // the tool goes on; a press right of the items ends it, and the press
    // after that is an ordinary one (no dot).
    int bar = itemX(0) + 17 - 8 + 2;
    EditorRun d = runEditor(place(0, 16, 2) + tool(21) + click(bar, 100) + click(bar + 8, 100) +
                            click(560, 100) + click(bar + 8, 100) + leave());
    EXPECT_EQ(d["melody"], "B4w | B4w ~ | B4h"); // the dotted whole runs over the bar
}

TEST(Ties, JoinEqualNeighboursOnly)
{
    struct Case {
        std::string items;
        const char* melody;
    } cases[] = {
        {place(2, 12, 2), "F5q ~ F5q"},
        {tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(14)), "F5q D5q"},
        {place(0, 12, 2), "F5w ~ | F5w |"},          // across the bar line, tie first
        {place(7, 12, 2), "Rw ~ | Rw |"},            // rests tie regardless of height
        {tool(9) + click(STAFF_X, 60) + click(STAFF_X, 150), "Rq ~ Rq"},
        {place(2, 12) + place(9, 12), "F5q Rq"},    // a note and a rest do not
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.items + tool(19) + click(itemX(0), 100) + click(itemX(0), 100) + leave());
        EXPECT_EQ(r["melody"], c.melody) << "a second press adds no second tie";
    }
}

TEST(Ties, RemoveTakesTheTieAway)
{
    EditorRun r = runEditor(place(2, 12, 2) + tool(19) + click(itemX(0), 100) + tool(20) + click(itemX(0), 100) + leave());
    EXPECT_EQ(r["melody"], "F5q F5q");
    EXPECT_EQ(r["numNotes"], "2");
}

TEST(BarLines, EveryKindFromThePopOut)
{
    const char* const kinds[] = {"|", "|1", "|2", "|3", "|6", "|7"};
    for (int c = 0; c < 6; ++c) {
        std::string pick = "move 160 278\ndown\nmove " + std::to_string(110 + 20 * c) + " 277\nup\n";
        EditorRun r = runEditor(menu(3, 2) + place(2, 12) + leave() + pick + click(STAFF_X, 100) + leave());
        EXPECT_EQ(r["melody"], std::string("F5q ") + kinds[c]) << "column " << c;
    }
}

TEST(BarLines, ReleasedOutsideOrPlacedOutsideDoNothing)
{
    // Released off the picture: nothing, and the range stays selected.
    EditorRun a = runEditor(place(2, 12) + leave() + tool(25) + "move 160 278\ndown\nmove 300 330\nup\n");
    EXPECT_EQ(a["melody"], "F5q");
    EXPECT_EQ(a["range"], "0-0");
    // A kind chosen, then a press on the note tool: no bar line, and the
    // press starts the note tool.
    EditorRun b = runEditor("move 160 278\ndown\nmove 110 277\nup\n" + tool(2) + click(STAFF_X, levelY(12)) + leave());
    EXPECT_EQ(b["melody"], "F5q");
}

TEST(Ranges, DragSelectsAndEnablesCutAndCopy)
{
    struct Case {
        int from, to;
        const char* range;
    } cases[] = {
        {5, 2, "2-5"},
        {1, 0, "0-1"},
        {20, 2, "2-6"},   // right of the last item anchors on the last (F F F F | F F)
        {-1, 1, "0-1"},   // left of the first anchors on the first
    };
    for (const Case& c : cases) {
        // Quarter notes F F F F | F F: item 4 is a bar line 4 wide.
        auto at = [](int i) { return i < 0 ? 30 : i > 10 ? 560 : i < 4 ? itemX(i) : itemX(i - 1) + 4 + 4 * (i == 4); };
        std::string drag = tool(25) + "move " + std::to_string(at(c.from)) + " 100\ndown\nmove " +
                           std::to_string(at(c.to)) + " 100\nup\n";
        EditorRun r = runEditor(place(2, 12, 6) + leave() + drag + "shot sel\n");
        EXPECT_EQ(r["range"], c.range) << c.from << " to " << c.to;
        EXPECT_EQ(r.marks(2).substr(0, 2), "--") << "Cut and Copy enabled";
    }
}

TEST(Ranges, ARangeFromANoteTakesItsSign)
{
    // B4, a sharp on F5, F5, B4: the drag covers the F5 alone, the cut takes
    // the sign with it, and the highlight covered both.
    const std::string notes = tool(2) + click(STAFF_X, levelY(16)) + tool(14) + click(STAFF_X, levelY(12)) +
                              tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(16)) + leave();
    const std::string drag = tool(25) + "move " + std::to_string(itemX(2) - 4) + " 100\ndown\nup\n";
    EditorRun r = runEditor(notes + drag + "shot sel\n" + menu(2, 0));
    EXPECT_EQ(r["clipboard"], "#F5 F5q");
    EXPECT_EQ(r["melody"], "B4q B4q");
}

TEST(Ranges, OneItemAtOnceAndNothingOnEmptyOrOutside)
{
    EditorRun one = runEditor(place(2, 12) + leave() + tool(25));
    EXPECT_EQ(one["range"], "0-0");
    EXPECT_EQ(one.marks(2).substr(0, 2), "--");

    EditorRun empty = runEditor(tool(25) + click(200, 100));
    EXPECT_EQ(empty["range"], "none");

    EditorRun outside = runEditor(place(2, 12, 2) + leave() + tool(25) + click(OUTSIDE_X, OUTSIDE_Y));
    EXPECT_EQ(outside["range"], "none");
    EXPECT_EQ(outside.marks(2).substr(0, 2), "ff");
}

TEST(Ranges, HighlightIsRemovedExactly)
{
    EditorRun r = runEditor(place(2, 12, 4) + leave() + "shot plain\n" + tool(25) + "move " + std::to_string(itemX(0)) + " 100\ndown\nmove " + std::to_string(itemX(3)) + " 100\nmove " + std::to_string(itemX(1)) + " 100\nmove " + std::to_string(itemX(2)) + " 100\nup\nshot sel\n" +
                            tool(2) + "shot dropped\n");
    EXPECT_EQ(r["range"], "none");
    EXPECT_NE(r.shot["plain"], r.shot["sel"]);
    EXPECT_EQ(shotPart(r.shot["plain"], "notes"), shotPart(r.shot["dropped"], "notes"));
}

TEST(Transport, StepThroughTheBars)
{
    const std::string notes = place(0, 16, 3) + leave(); // B | B | B |: bars at 1, 3 and 5
    const std::string fwd = click(113, 205), back = click(57, 205), start = click(29, 205), end = click(141, 205);
    struct Case {
        std::string presses;
        const char* curNote;
    } cases[] = {
        {fwd, "1"},
        {fwd + fwd, "3"},
        {fwd + fwd + fwd + fwd, "5"},   // the last bar: stays
        {fwd + fwd + back, "1"},
        {back, "0"},
        {end, "0"},                      // the window holds every bar: End keeps them
        {fwd + fwd + end, "0"},
        {end + start, "0"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(notes + c.presses);
        ASSERT_EQ(r["melody"], "B4w | B4w | B4w |");
        EXPECT_EQ(r["curNote"], c.curNote);
    }
}

TEST(Transport, WithoutASoundDeviceTheFirstPlaySaysSo)
{
    // The box comes before the first play only, and takes the key that
    // closes it; the melody then plays as ever (the indicator goes along),
    // and the second play asks nothing.
    const std::string script = tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(20)) + leave() +
                               click(85, 205) + "shot box\nkey Enter\nwait 1500\nshot played\n" + click(85, 205) +
                               "wait 1500\nshot again\n";
    EditorRun sound = runEditor(script);
    EditorRun silent = runEditor(script, true, [] { headless::setSoundMissing(true); });
    EXPECT_NE(silent.shot["box"], sound.shot["box"]);
    EXPECT_EQ(silent.shot["played"], sound.shot["played"]);
    EXPECT_EQ(silent.shot["again"], sound.shot["again"]);
    auto sounded = [](const EditorRun& r) {
        std::vector<unsigned> hz;
        for (const auto& t : r.tones)
            if (t.second)
                hz.push_back(t.second);
        return hz;
    };
    EXPECT_EQ(sounded(silent), (std::vector<unsigned>{698, 330, 698, 330}));   // F5, E4 twice
    EXPECT_EQ(sounded(silent), sounded(sound));
}

TEST(Transport, PlaySoundsEveryNote)
{
    EditorRun r = runEditor(tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(20)) + leave() +
                            tool(9) + click(STAFF_X, 100) + leave() + click(85, 205) + "wait 2000\n");
    ASSERT_EQ(r["melody"], "F5q E4q Rq");
    std::vector<unsigned> hz;
    for (auto& t : r.tones)
        if (t.second)
            hz.push_back(t.second);
    ASSERT_EQ(hz.size(), 2u);
    EXPECT_NEAR(hz[0], 698, 2);
    EXPECT_NEAR(hz[1], 330, 2);
    // The notes follow each other at the tempo: a quarter at 180 a minute.
    unsigned long first = 0, second = 0;
    for (auto& t : r.tones) {
        if (t.second == hz[0] && !first)
            first = t.first;
        if (t.second == hz[1] && !second)
            second = t.first;
    }
    EXPECT_NEAR(static_cast<double>(second - first), 60000.0 / 180, 40);
}

TEST(Transport, PlaybackCutShortLeavesTheNextOneWhole)
{
    // A key ends the first playback; the second, of a melody that now starts
    // with a key change, plays every note without waiting for a key.
    const std::string play = click(85, 205);
    EditorRun r = runEditor(tool(2) + click(STAFF_X, levelY(12)) + click(STAFF_X, levelY(20)) + leave() + play +
                            "wait 100\nkey x\nwait 1000\n" + menu(3, 0) + click(400, 153) + click(280, 153) +
                            click(30, 100) + leave() + play + "wait 2000\nkey x\nwait 100\n");
    ASSERT_EQ(r["melody"], "k1 F5q E4q");
    std::vector<unsigned> hz;
    for (auto& t : r.tones)
        if (t.second)
            hz.push_back(t.second);
    // F5 and the E4 the key cut short; then F sharp 5 and E4 in G major.
    EXPECT_EQ(hz, (std::vector<unsigned>{698, 330, 740, 330}));
}

TEST(Transport, ScrollStaffRedrawsEachBarWhilePlaying)
{
    // Three bars of one whole note each.  With Scroll Staff the window shows
    // the bar being played and the whole window again afterwards; without
    // it the staff is not redrawn (only the item indicator moves under the
    // value that sounds) and is as before afterwards.  The tones are the
    // same either way.
    const std::string notes = place(0, 16, 3) + leave() + "shot before\n";
    const std::string playing = click(85, 205) + "wait 1500\nshot second\nwait 3000\nshot after\n";
    EditorRun plain = runEditor(notes + playing);
    EditorRun scrolled = runEditor(menu(4, 3) + notes + playing);
    ASSERT_EQ(scrolled["scroll"], "1");
    auto staffOf = [](EditorRun& r, const char* s) { return shotPart(r.shot[s], "notes"); };
    EXPECT_EQ(staffOf(plain, "second"), staffOf(plain, "before"));
    EXPECT_EQ(staffOf(plain, "after"), staffOf(plain, "before"));
    EXPECT_NE(staffOf(scrolled, "second"), staffOf(scrolled, "before"));
    EXPECT_EQ(staffOf(scrolled, "after"), staffOf(scrolled, "before"));
    ASSERT_EQ(plain.tones.size(), scrolled.tones.size());
    EXPECT_GE(scrolled.tones.size(), 6u);
    for (std::size_t i = 0; i < plain.tones.size(); ++i) {
        EXPECT_EQ(plain.tones[i].second, scrolled.tones[i].second) << i;
        EXPECT_EQ(plain.tones[i].first - plain.tones[0].first, scrolled.tones[i].first - scrolled.tones[0].first) << i;
    }
}

TEST(ScrollBar, TheTroughPagesAndTheThumbDrags)
{
    // Twenty-four bars of four quarters: 120 items, more than three
    // windows hold.
    std::string typed = menu(4, 2);
    for (int i = 0; i < 96; ++i)
        typed += std::string("key ") + "cdefgab"[i % 7] + "\n";
    const std::string home = click(29, 205), end = click(141, 205);
    auto at = [](EditorRun& r, const char* k) { return std::stoi(r[k]); };

    EditorRun first = runEditor(typed + home);
    ASSERT_EQ(first["scbar"], "1");
    ASSERT_EQ(first["curNote"], "0");
    const int page = at(first, "notesShown");
    ASSERT_LT(page, 40);

    // Right of the thumb: the next window, from the bar of the first item
    // not drawn; left of it again: back to the start.
    EditorRun forward = runEditor(typed + home + click(620, 186));
    EXPECT_GT(at(forward, "curNote"), page - 5);
    EXPECT_LE(at(forward, "curNote"), page);
    EditorRun back = runEditor(typed + home + click(620, 186) + click(14, 186));
    EXPECT_EQ(back["curNote"], "0");

    // Left of the thumb at the end: the window before, which ends where
    // the last one began.
    EditorRun last = runEditor(typed + end);
    EditorRun before = runEditor(typed + end + click(14, 186));
    EXPECT_LT(at(before, "curNote"), at(last, "curNote"));
    EXPECT_GE(at(before, "curNote") + at(before, "notesShown"), at(last, "curNote"));
    EXPECT_LT(at(before, "curNote") + at(before, "notesShown"), at(last, "curNote") + 5);

    // The thumb dragged to the right end shows the end of the melody, and
    // back to the left end the start; the window follows on the way.
    const std::string drag = home + "move 14 186\ndown\nmove 200 186\nshot half\nmove 639 186\nup\n";
    EditorRun dragged = runEditor(typed + drag);
    EXPECT_EQ(at(dragged, "curNote") + at(dragged, "notesShown"), 120);
    EXPECT_EQ(dragged["curNote"], runEditor(typed + end)["curNote"]);
    EXPECT_EQ(dragged["range"], "none");
    EditorRun returned = runEditor(typed + drag + "move 600 186\ndown\nmove 0 186\nup\n");
    EXPECT_EQ(returned["curNote"], "0");

    // Without the scroll bar the strip does nothing.
    EditorRun off = runEditor(typed + menu(4, 2) + home + click(620, 186));
    EXPECT_EQ(off["curNote"], "0");
}

TEST(Transport, TiedValuesSoundAsOneTone)
{
    // A sharp on F5, a half, a quarter and a half F5: automatic barring ties
    // the last half over the bar line, whose sharp the tie carries; the two
    // pieces sound as one tone, with no new attack.
    const std::string notes = tool(14) + click(STAFF_X, levelY(12)) + tool(1) + click(STAFF_X, levelY(12)) +
                              tool(2) + click(STAFF_X, levelY(12)) + tool(1) + click(STAFF_X, levelY(12)) + leave();
    EditorRun r = runEditor(notes + click(85, 205) + "wait 3000\n");
    ASSERT_EQ(r["melody"], "#F5 F5h F5q F5q ~ | F5q");
    std::vector<std::pair<unsigned long, unsigned>> on;
    unsigned long lastOff = 0;
    for (auto& t : r.tones) {
        if (t.second)
            on.push_back(t);
        else
            lastOff = t.first;
    }
    ASSERT_EQ(on.size(), 3u);
    for (auto& t : on)
        EXPECT_EQ(t.second, 740u);
    EXPECT_NEAR(static_cast<double>(lastOff - on[2].first), 2 * 60000.0 / 180, 10);
}

TEST(Dispatch, EdgesOfTheButtons)
{
    // Two quarter notes F F, then a press on a button's edge and a press
    // on the staff: right of the notes for the palette, on the first note
    // for the dots and ties.
    const std::string notes = place(2, 12, 2) + leave();
    const int end = STAFF_X, first = itemX(0);
    struct Case {
        int x, y, then;
        const char* melody;
    } cases[] = {
        {47, 245, end, "F5q F5q F5h ~ | F5h"}, // the gap after the first box: a whole note
        {622, 245, end, "F5q F5q bbF5"},    // the right end of the first row: double flat
        {48, 278, first, "F5q ~ F5q"},      // tie buttons: add up to x = 48
        {112, 278, first, "F5q. F5q"},      // dot buttons: add up to x = 112
        {600, 5, first, "F5q F5q"},         // the menu bar right of every title: nothing
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(notes + click(c.x, c.y) + click(c.then, levelY(12)) + leave());
        EXPECT_EQ(r["melody"], c.melody) << c.x << "," << c.y;
    }
    // x = 49 and x = 113 take away what 48 and 112 added.
    EditorRun tie = runEditor(notes + click(48, 278) + click(first, 100) + click(49, 278) + click(first, 100) + leave());
    EXPECT_EQ(tie["melody"], "F5q F5q");
    EditorRun dot = runEditor(notes + click(112, 278) + click(first, 100) + click(113, 278) + click(first, 100) + leave());
    EXPECT_EQ(dot["melody"], "F5q F5q");
}
