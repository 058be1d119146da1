// SPDX-License-Identifier: GPL-3.0-or-later
// The file-name box of Open and Save: a whole path in a field that scrolls,
// the offered name selected, and Open's list of names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/screen_text.h"
#include "toolkit_fixture.h"
#include "toolkit/file_box.h"

namespace {

using namespace tk;


// Runs the file-name box G_fileName on scripted keys and clicks, and checks its answer, the edited
// name and the text it draws. The tests are mostly tables of cases passed through run(), which
// queues the input and sets an idle hook that reads the screen and closes the box with Esc. So 27
// is also the answer when the input leaves the box open, while 13 comes from Enter, Ok or a second
// click on a name.
class FileBoxTest : public HeadlessTest {
protected:
    std::vector<unsigned char> before;
    void SetUp() override
    {
        HeadlessTest::SetUp();
        paintBackdrop();
        before = screen();
    }

    // Runs the box on name with the input; the texts of the field and of
    // the list's rows as the box showed them once every key was served.
    int run(std::string& name, const std::vector<std::string>* list, const std::function<void(Script&)>& input,
            std::vector<std::string>* seen = nullptr)
    {
        // seen gets the field first and then one text for each list row, so row r is at index 1 +
        // r. The hook has to read them before it sends Esc, as the box is gone afterwards.
        onIdle() = [&] {
            if (seen) {
                seen->push_back(screentext::row(120, LIGHTCYAN, BLUE));
                for (int r = 0; r < FILE_BOX_ROWS; ++r)
                    seen->push_back(screentext::row(FILE_BOX_ROW_TOP + r * FILE_BOX_ROW_H, LIGHTCYAN, BLUE));
            }
            headless::queueKey(headless::now() + 1, KEY_ESC);
        };
        Script s;
        input(s);
        headless::queueWait(s.t + 500);
        int a = G_fileName(name, "Enter save filename:", list);
        EXPECT_TRUE(screen() == before) << "the box leaves the screen as it was";
        EXPECT_TRUE(headless::pointerVisible());
        return a;
    }
};

// The name is offered as a selection with the cursor behind it. Typing, Backspace or Del then
// takes the whole name, while a cursor key drops the selection first and the edit works at the
// cursor. The cases of the table end with Enter or Ok and so give 13; the ways to 27 follow it.
TEST_F(FileBoxTest, TypingReplacesTheOfferedNameAndTheCursorKeysKeepIt)
{
    const std::string boys = "the_boys_of_carrigallen_reel.mzk";
    // Four Lefts from the end, 10, put the cursor at 6, before the dot, so "1" gives TUNE001.MZK.
    // The click at x 251 lies 35 pixels into the text that starts at 216, in the fifth cell of 8
    // pixels, and places the cursor at 4: TUNE_00.MZK.
    struct Case {
        const char* what;
        std::function<void(Script&)> input;
        // Points into boys for the long name, so boys has to outlive the table.
        const char* result;
    } cases[] = {
        {"Enter takes the offer", [](Script& s) { s.key(KEY_ENTER); }, "TUNE00.MZK"},
        {"typing replaces it", [](Script& s) { s.type("reel").key(KEY_ENTER); }, "reel"},
        {"a long name is kept whole", [&](Script& s) { s.type(boys.c_str()).key(KEY_ENTER); }, boys.c_str()},
        {"Left, then typing, inserts", [](Script& s) { s.key(KEY_LEFT).key(KEY_LEFT).key(KEY_LEFT).key(KEY_LEFT).type("1").key(KEY_ENTER); }, "TUNE001.MZK"},
        {"Home", [](Script& s) { s.key(KEY_HOME).type("A").key(KEY_ENTER); }, "ATUNE00.MZK"},
        {"End", [](Script& s) { s.key(KEY_END).type("X").key(KEY_ENTER); }, "TUNE00.MZKX"},
        {"Right at the end keeps the name", [](Script& s) { s.key(KEY_RIGHT).type("X").key(KEY_ENTER); }, "TUNE00.MZKX"},
        {"Backspace takes the selection", [](Script& s) { s.key(KEY_BACKSPACE).type("B").key(KEY_ENTER); }, "B"},
        {"Backspace after a cursor key takes one", [](Script& s) { s.key(KEY_END).key(KEY_BACKSPACE).key(KEY_ENTER); }, "TUNE00.MZ"},
        {"Del takes the selection", [](Script& s) { s.key(KEY_DEL).key(KEY_ENTER); }, ""},
        {"Del inside", [](Script& s) { s.key(KEY_HOME).key(KEY_DEL).key(KEY_ENTER); }, "UNE00.MZK"},
        {"overwrite", [](Script& s) { s.key(KEY_HOME).key(KEY_INS).type("xy").key(KEY_ENTER); }, "xyNE00.MZK"},
        {"Ctrl+Y empties", [](Script& s) { s.key(KEY_CTRL_Y).type("AB").key(KEY_ENTER); }, "AB"},
        {"control and extended keys are ignored", [](Script& s) { s.key(KEY_TAB).key(0x00E9).key(KEY_LEFT).type("!").key(KEY_ENTER); }, "TUNE00.MZ!K"},
        {"the Ok button", [](Script& s) { s.type("C").click(220, 138); }, "C"},
        {"a click in the field places the cursor", [](Script& s) { s.click(216 + 8 * 4 + 3, 123).type("_").key(KEY_ENTER); }, "TUNE_00.MZK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "TUNE00.MZK";
        EXPECT_EQ(run(name, nullptr, c.input), 13);
        EXPECT_EQ(name, c.result);
    }
    std::string name = "TUNE00.MZK";
    EXPECT_EQ(run(name, nullptr, [](Script& s) { s.type("AB").key(KEY_ESC); }), 27);
    EXPECT_EQ(name, "AB") << "Esc keeps the edits, as the entry box does";
    name = "TUNE00.MZK";
    EXPECT_EQ(run(name, nullptr, [](Script& s) { s.click(250, 140); }), 27);
    EXPECT_EQ(name, "TUNE00.MZK");
}

// The field shows 25 characters, and the square brackets in shown stand for a selection as
// screentext::row reads it. With the cursor at the end, 59, the 25 characters from index 34 are
// seen; after Home, the first 25.
TEST_F(FileBoxTest, TheFieldShowsTheOfferSelectedAndScrollsWithTheCursor)
{
    const std::string path = "/home/musician/tunes/reels/the_boys_of_carrigallen_reel.mzk";   // 59 characters
    struct Case {
        const char* what;
        std::string offered;
        std::function<void(Script&)> input;
        const char* shown;
    } cases[] = {
        {"the offer, selected", "TUNE00.MZK", [](Script&) {}, "[TUNE00.MZK]"},
        {"typed over it", "TUNE00.MZK", [](Script& s) { s.type("AB"); }, "AB"},
        {"a long path ends at the cursor", path, [](Script&) {}, "[s_of_carrigallen_reel.mzk]"},
        {"... and starts with it after Home", path, [](Script& s) { s.key(KEY_HOME); }, "/home/musician/tunes/reel"},
        {"... and follows the cursor back", path, [](Script& s) {
             // 59 - 30 = 29: the cursor leaves the window at the left, which then starts at index
             // 29, the e of "the".
             for (int i = 0; i < 30; ++i)
                 s.key(KEY_LEFT);
         }, "e_boys_of_carrigallen_ree"},
        {"a cut text fills the field again", path, [](Script& s) {
             s.key(KEY_END);
             // 59 - 40 leaves 19 characters, fewer than the field holds, so the text must be shown
             // from its start.
             for (int i = 0; i < 40; ++i)
                 s.key(KEY_BACKSPACE);
         }, "/home/musician/tune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.offered;
        std::vector<std::string> seen;
        run(name, nullptr, c.input, &seen);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], c.shown);
    }
}

TEST_F(FileBoxTest, OpensListPicksWithTheArrowsAndTheMouse)
{
    std::vector<std::string> names;
    // Eleven names are more than the rows show, so a pick at the end has to scroll the list: with
    // T04 in row 0, T11 is in row 7.
    for (int i = 1; i <= 11; ++i)
        names.push_back("T" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".MZK");
    // The box with a list: 344 pixels wide at x 147; rows of 10 pixels from
    // y 137, the scroll buttons at x 459 to 474.
    auto row = [](int r) { return FILE_BOX_ROW_TOP + FILE_BOX_ROW_H * r + 3; };
    // A pick puts the name in the field as a selection. After Down and four Lefts the cursor is
    // before the dot of T01.MZK, and "b" gives T01b.MZK, which is not in the list, so no row is
    // picked.
    struct Case {
        const char* what;
        std::string offered;
        std::function<void(Script&)> input;
        int answer;
        const char* result;
        const char* field;    // as shown at the end
        const char* first;    // the list's first row
        int pickedRow;        // the row shown picked, -1 for none
    } cases[] = {
        {"the list as it opens", "TUNE00.MZK", [](Script&) {}, 27, "TUNE00.MZK", "[TUNE00.MZK]", "T01.MZK", -1},
        {"an offered name that is listed is picked", "T03.MZK", [](Script&) {}, 27, "T03.MZK", "[T03.MZK]", "T01.MZK", 2},
        {"Down picks the first", "TUNE00.MZK", [](Script& s) { s.key(KEY_DOWN); }, 27, "T01.MZK", "[T01.MZK]", "T01.MZK", 0},
        {"Up picks the last, and the list follows", "x", [](Script& s) { s.key(KEY_UP); }, 27, "T11.MZK", "[T11.MZK]", "T04.MZK", 7},
        {"Down, Down, Enter", "x", [](Script& s) { s.key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER); }, 13, "T02.MZK", nullptr, nullptr, 0},
        {"past the end stays on the last", "T11.MZK", [](Script& s) { s.key(KEY_DOWN).key(KEY_DOWN); }, 27, "T11.MZK", "[T11.MZK]", "T04.MZK", 7},
        {"a click picks", "x", [&](Script& s) { s.click(200, row(4)); }, 27, "T05.MZK", "[T05.MZK]", "T01.MZK", 4},
        {"a second click opens", "x", [&](Script& s) { s.click(200, row(4)).click(200, row(4)); }, 13, "T05.MZK", nullptr, nullptr, 0},
        {"the scroll buttons move by a page", "x", [&](Script& s) { s.click(466, 211).click(466, 140); }, 27, "x", "[x]", "T01.MZK", -1},
        {"typing a listed name picks it", "x", [](Script& s) { s.type("T02.MZK"); }, 27, "T02.MZK", "T02.MZK", "T01.MZK", 1},
        {"typing goes on after a pick", "x", [](Script& s) { s.key(KEY_DOWN).key(KEY_LEFT).key(KEY_LEFT).key(KEY_LEFT).key(KEY_LEFT).type("b"); }, 27, "T01b.MZK", "T01b.MZK", "T01.MZK", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.offered;
        std::vector<std::string> seen;
        EXPECT_EQ(run(name, &names, c.input, c.field ? &seen : nullptr), c.answer);
        EXPECT_EQ(name, c.result);
        // These cases close the box themselves, so there is no final screen to compare.
        if (!c.field)
            continue;
        ASSERT_EQ(seen.size(), 1u + FILE_BOX_ROWS);
        EXPECT_EQ(seen[0], c.field);
        EXPECT_EQ(seen[1], c.pickedRow == 0 ? "[" + std::string(c.first) + "]" : std::string(c.first));
        // Only the picked row may start with a bracket. front() needs text in every row, which
        // eleven names provide.
        for (int r = 0; r < FILE_BOX_ROWS; ++r)
            EXPECT_EQ(seen[1 + r].front() == '[', r == c.pickedRow) << "row " << r << ": " << seen[1 + r];
    }
    // A name longer than a row is shown cut, with a mark; an empty list
    // shows no rows.
    std::vector<std::string> longName{std::string(50, 'a') + ".abc"};
    std::string name = "x";
    std::vector<std::string> seen;
    run(name, &longName, [](Script&) {}, &seen);
    EXPECT_EQ(seen[1], std::string(36, 'a'));
    // A click below the last name does nothing.
    std::vector<std::string> three(names.begin(), names.begin() + 3);
    name = "x";
    // Three names fill rows 0 to 2. Two clicks on row 5 would pick and open a name if the blank
    // row counted.
    EXPECT_EQ(run(name, &three, [&](Script& s) { s.click(200, row(5)).click(200, row(5)); }), 27);
    EXPECT_EQ(name, "x");
    std::vector<std::string> none;
    // run() appends, so the texts of the long name have to go first.
    seen.clear();
    run(name, &none, [](Script& s) { s.key(KEY_DOWN); }, &seen);
    EXPECT_EQ(seen[0], "[x]");
    EXPECT_EQ(seen[1], "");
}

} // namespace
