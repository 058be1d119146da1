// SPDX-License-Identifier: GPL-3.0-or-later
// What a session leaves on the screen: the staff's frame, the desktop and a
// selected range after the editor has drawn near the edges of the window.
#include <gtest/gtest.h>

#include "editor_run.h"

#include "score/items.h"
#include "tunefile/tune_file.h"

namespace {

std::string openTune(const std::string& name)
{
    return menu(1, 0) + "key Ctrl+Y\ntype " + name + "\nkey Enter\n";
}

// Thirty quarter notes and an eighth note with seven dots, which starts inside
// the window and runs past its right edge.
void writeWideEnd()
{
    musicItem* first = new noteObj(C, quarter, 0, 5);
    musicItem* last = first;
    for (int i = 1; i < 30; ++i) {
        last->insAfter(new noteObj(C, quarter, 0, 5));
        last = last->next();
    }
    last->insAfter(new noteObj(C, eighth, 7, 5));
    saveMelody("WIDE.MZK", first);
    delete first;
}

} // namespace

TEST(Edges, IndicatorOfAnItemPastTheRightEdgeStaysInsideTheWindow)
{
    // The dot tool underlines the wide last note while the pointer is over
    // it; taking the line away again must not leave white on the frame.
    EditorRun r = runEditor(openTune("WIDE.MZK") + moveTo(400, 320) + "shot before\n" + click(95, 277) +
                                moveTo(610, 100) + moveTo(605, 110) + moveTo(400, 320) + click(400, 320) +
                                "shot after\n",
                            true, writeWideEnd);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r["melody"], "");
    EXPECT_EQ(r.shot["before"], r.shot["after"]);
}

TEST(Edges, PlayingWithScrollStaffKeepsTheSelectedRangeShown)
{
    // Playing redraws a scrolling staff; the range stays selected, so its
    // highlight must come back, and dropping the range afterwards must
    // leave the staff as it was before the selection.
    std::string notes = tool(2) + click(300, levelY(12)) + click(300, levelY(14)) + click(300, levelY(16)) +
                        click(400, 320);
    std::string select = tool(25) + "move " + std::to_string(itemX(0)) + " 100\ndown\nmove " +
                         std::to_string(itemX(1)) + " 100\nup\n";
    EditorRun r = runEditor(notes + moveTo(400, 320) + "shot plain\n" + menu(4, 3) + select + moveTo(400, 320) +
                            "shot selected\n" + click(85, 205) + "wait 3000\n" + moveTo(400, 320) +
                            "shot played\n" + tool(2) + click(400, 320) + "shot dropped\n");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r["scroll"], "1");
    ASSERT_NE(r.shot["plain"], r.shot["selected"]);
    EXPECT_EQ(r.shot["played"], r.shot["selected"]);
    EXPECT_EQ(r.shot["dropped"], r.shot["plain"]);
    EXPECT_EQ(r["range"], "none");
}
