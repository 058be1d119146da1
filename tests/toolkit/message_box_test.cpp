// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "toolkit_fixture.h"
#include "toolkit/message_box.h"

namespace {

using namespace tk;

// Drives the modal message and edit boxes with scripted keys and clicks, then checks the returned
// code, the edited buffer and the pixels drawn. SetUp paints a backdrop and keeps a copy of the
// screen, which the tests compare with the screen once a box has closed. Input for a plain run is
// queued before the box is called, because the call does not return until it has an answer. Tests
// that look at an open box install an onIdle hook instead: it copies pixels while the box waits,
// then queues the input that closes it.
class BoxTest : public HeadlessTest {
protected:
    std::vector<unsigned char> before;
    void SetUp() override
    {
        // The order matters: the base class brings up the graphics screen, the backdrop is painted
        // on it, and the copy comes last so that it holds the backdrop.
        HeadlessTest::SetUp();
        paintBackdrop();
        before = screen();
    }
    // Compares the whole screen, so a stray pixel far from the box is caught as well. Loops call
    // it after each case, since the next box opens on whatever screen the last one left.
    void expectRestored()
    {
        EXPECT_TRUE(screen() == before);
        EXPECT_TRUE(headless::pointerVisible());
    }
};

// ---------------------------------------------------------------- G_message

TEST_F(BoxTest, MessageAnswers)
{
    // A key that carries a character returns its low byte as a signed value: 0x1559 gives 0x59 =
    // 89, and 0x00E9 gives 233 - 256 = -23. With a zero low byte, as for F1, the whole code comes
    // back. The buttons answer like a typed 'y' (121) or 'n' (110), and a click anywhere else
    // leaves the box waiting for the next event.
    struct { const char* what; std::function<void(Script&)> input; int answer; } cases[] = {
        {"Y", [](Script& s) { s.key(0x1559); }, 89},
        {"y", [](Script& s) { s.key(0x1579); }, 121},
        {"Enter", [](Script& s) { s.key(KEY_ENTER); }, 13},
        {"Esc", [](Script& s) { s.key(KEY_ESC); }, 27},
        {"F1", [](Script& s) { s.key(KEY_F1); }, 0x3B00},
        {"a character above 127", [](Script& s) { s.key(0x00E9); }, -23},
        {"Ok", [](Script& s) { s.click(260, 125); }, 121},
        {"Cancel", [](Script& s) { s.click(300, 130); }, 110},
        {"a click beside the buttons, then Ok", [](Script& s) { s.click(380, 125).click(259, 120); }, 121},
        {"a click on the message, then n", [](Script& s) { s.click(300, 110).key(0x316E); }, 'n'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        c.input(s);
        EXPECT_EQ(G_message("Quit? (Y/N)"), c.answer);
        expectRestored();
    }
}

TEST_F(BoxTest, MessageBoxGeometry)
{
    std::vector<unsigned char> open;
    // Runs while the box is open and has no input left. The copy must be taken before Enter is
    // queued, because that key closes the box and brings the backdrop back.
    onIdle() = [&] {
        open = screen();
        headless::queueKey(headless::now() + 1, KEY_ENTER);
    };
    EXPECT_EQ(G_message("Quit? (Y/N)"), 13);
    ASSERT_FALSE(open.empty());
    // (251, 100)-(387, 138): the frame, the blue panel, the two buttons.
    struct { int x, y; unsigned c; } px[] = {
        {251, 100, LIGHTGRAY}, {387, 138, DARKGRAY}, {254, 103, BLACK}, {384, 135, BLACK},
        {256, 105, BLUE}, {259, 120, BLACK}, {283, 133, BLACK}, {262, 121, WHITE},
        {291, 120, BLACK}, {347, 133, BLACK}, {340, 121, WHITE}, {350, 125, BLUE},
    };
    for (auto& p : px)
        EXPECT_EQ(at(open, p.x, p.y), p.c) << p.x << "," << p.y;
    // One pixel beyond the right, left and bottom edges the backdrop must still show, which pins
    // the outer size of the frame.
    EXPECT_EQ(at(open, 250, 120), at(before, 250, 120));
    EXPECT_EQ(at(open, 388, 120), at(before, 388, 120));
    EXPECT_EQ(at(open, 300, 139), at(before, 300, 139));
    int text = 0;
    // The 11 characters are 8 pixels wide each, 88 in all, and start 9 pixels inside the frame
    // (251 + 9 = 260). Counting lit pixels against a loose minimum proves that text is there
    // without fixing the shape of its letters.
    for (int x = 260; x < 260 + 88; x++)
        for (int y = 108; y < 116; y++)
            text += at(open, x, y) == LIGHTCYAN;
    EXPECT_GT(text, 40);
    expectRestored();
}

TEST_F(BoxTest, MessageOfSeveralLines)
{
    // Each line after the first makes the box a line (10 pixels) taller, as
    // wide as its longest line, and moves the buttons down.
    std::vector<unsigned char> open;
    onIdle() = [&] {
        open = screen();
        headless::queueKey(headless::now() + 1, KEY_ENTER);
    };
    EXPECT_EQ(G_message("Left out:\nThe second line, longer"), 13);
    ASSERT_FALSE(open.empty());
    // 23 characters: 200 pixels wide, (219, 100)-(419, 148).
    struct { int x, y; unsigned c; } px[] = {
        {219, 100, LIGHTGRAY}, {419, 148, DARKGRAY}, {416, 145, BLACK}, {227, 130, BLACK}, {230, 131, WHITE},
        {340, 130, BLUE},
    };
    for (auto& p : px)
        EXPECT_EQ(at(open, p.x, p.y), p.c) << p.x << "," << p.y;
    EXPECT_EQ(at(open, 218, 120), at(before, 218, 120));
    EXPECT_EQ(at(open, 420, 120), at(before, 420, 120));
    EXPECT_EQ(at(open, 300, 149), at(before, 300, 149));
    // Counts text-coloured pixels in one 8-pixel-high text row, from x1 up to but not including
    // x2.
    auto textIn = [&](int x1, int x2, int y1) {
        int n = 0;
        for (int x = x1; x < x2; x++)
            for (int y = y1; y < y1 + 8; y++)
                n += at(open, x, y) == LIGHTCYAN;
        return n;
    };
    EXPECT_GT(textIn(228, 228 + 72, 108), 30);   // "Left out:"
    // Nothing may be lit to the right of the short first line. This shows that the text was split
    // at the newline and that both lines start at the same left edge.
    EXPECT_EQ(textIn(228 + 80, 228 + 184, 108), 0);
    EXPECT_GT(textIn(228 + 80, 228 + 184, 118), 60); // the rest of the second line
    expectRestored();
}

// ---------------------------------------------------------------- G_edit

struct EditCase {
    const char* what;
    const char* start;
    // Greatest number of characters the field accepts, not counting the terminating zero, so the
    // buffer needs at least len + 1 bytes.
    unsigned char len;
    std::function<void(Script&)> input;
    // Expected return value: 13 for Enter or Ok, 27 for Esc or Cancel, otherwise the code of the
    // key that closed the box.
    int answer;
    const char* result;
};

TEST_F(BoxTest, EditingTheField)
{
    // The cursor starts behind the last character, which is why "AB" plus typed "CD" gives "ABCD",
    // and the box starts in insert mode. At full length an insertion is dropped, while overwriting
    // still works because the text does not grow. Closing with Esc returns 27 but leaves the edits
    // in the buffer, so a caller that wants the old text must keep its own copy.
    const EditCase cases[] = {
        {"Enter keeps the text", "TUNE00.MZK", 25, [](Script& s) { s.key(KEY_ENTER); }, 13, "TUNE00.MZK"},
        {"typing at the end", "AB", 10, [](Script& s) { s.type("CD").key(KEY_ENTER); }, 13, "ABCD"},
        {"Ctrl+Y empties", "TUNE00.MZK", 25, [](Script& s) { s.key(KEY_CTRL_Y).type("AB").key(KEY_ENTER); }, 13, "AB"},
        {"Backspace", "ABC", 10, [](Script& s) { s.key(KEY_BACKSPACE).key(KEY_BACKSPACE).key(KEY_ENTER); }, 13, "A"},
        {"Backspace at the start", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_BACKSPACE).key(KEY_ENTER); }, 13, "ABC"},
        {"Left at the start", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_LEFT).type("X").key(KEY_ENTER); }, 13, "XABC"},
        {"Del at the end", "ABC", 10, [](Script& s) { s.key(KEY_DEL).key(KEY_ENTER); }, 13, "ABC"},
        {"Del inside", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_RIGHT).key(KEY_DEL).key(KEY_ENTER); }, 13, "AC"},
        {"Right at the end", "ABC", 10, [](Script& s) { s.key(KEY_RIGHT).type("D").key(KEY_ENTER); }, 13, "ABCD"},
        {"insert inside", "ABC", 10, [](Script& s) { s.key(KEY_LEFT).type("xy").key(KEY_ENTER); }, 13, "ABxyC"},
        {"overwrite inside", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_INS).type("xy").key(KEY_ENTER); }, 13, "xyC"},
        {"overwrite runs on at the end", "ABC", 10, [](Script& s) { s.key(KEY_LEFT).key(KEY_INS).type("xyz").key(KEY_ENTER); }, 13, "ABxyz"},
        {"Ins twice is insert again", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_INS).key(KEY_INS).type("x").key(KEY_ENTER); }, 13, "xABC"},
        {"End after Home", "ABC", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_END).type("D").key(KEY_ENTER); }, 13, "ABCD"},
        {"full field: the end takes nothing", "ABCD", 4, [](Script& s) { s.type("E").key(KEY_ENTER); }, 13, "ABCD"},
        {"full field: insert takes nothing", "ABCD", 4, [](Script& s) { s.key(KEY_HOME).type("E").key(KEY_ENTER); }, 13, "ABCD"},
        {"full field: overwrite replaces", "ABCD", 4, [](Script& s) { s.key(KEY_HOME).key(KEY_INS).type("E").key(KEY_ENTER); }, 13, "EBCD"},
        {"control keys and extended keys are ignored", "AB", 10, [](Script& s) { s.key(KEY_TAB).key(KEY_UP).key(0x00E9).key(KEY_ENTER); }, 13, "AB"},
        {"Esc keeps the edits", "AB", 10, [](Script& s) { s.type("C").key(KEY_ESC); }, 27, "ABC"},
        {"F10", "AB", 10, [](Script& s) { s.key(KEY_F10); }, 0x4400, "AB"},
        {"Ok button", "AB", 25, [](Script& s) { s.type("C").click(220, 138); }, 13, "ABC"},
        {"Cancel button", "AB", 25, [](Script& s) { s.click(250, 140); }, 27, "AB"},
        {"a click beside the buttons", "AB", 25, [](Script& s) { s.click(400, 140).type("C").key(KEY_ENTER); }, 13, "ABC"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[32];
        // Fills the buffer with a marker before the text goes in. A field of len characters may
        // use indexes 0 to len, so the marker at len + 1 has to survive; for len 4 that is index
        // 5.
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.start);
        Script s;
        c.input(s);
        EXPECT_EQ(G_edit(buf, c.len, "Enter load filename:"), c.answer);
        EXPECT_STREQ(buf, c.result);
        EXPECT_EQ(buf[c.len + 1], '#');   // nothing written past the field
        expectRestored();
    }
}

TEST_F(BoxTest, FieldShowsTheEditedText)
{
    // After each edit the field must look exactly as a fresh box showing
    // the resulting text: nothing stale left, nothing erased too far.
    const EditCase cases[] = {
        {"Del inside", "ABCDE", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_RIGHT).key(KEY_DEL); }, 13, "ACDE"},
        {"Backspace inside", "ABCDE", 10, [](Script& s) { s.key(KEY_LEFT).key(KEY_LEFT).key(KEY_BACKSPACE); }, 13, "ABDE"},
        {"Backspace at the end", "ABC", 10, [](Script& s) { s.key(KEY_BACKSPACE); }, 13, "AB"},
        {"insert inside", "ABC", 10, [](Script& s) { s.key(KEY_HOME).type("xy"); }, 13, "xyABC"},
        {"overwrite inside", "ABCDE", 10, [](Script& s) { s.key(KEY_HOME).key(KEY_INS).type("xy"); }, 13, "xyCDE"},
        {"Ctrl+Y, then typing", "ABCDEFGHIJ", 10, [](Script& s) { s.key(KEY_CTRL_Y).type("AB"); }, 13, "AB"},
    };
    // Rows 120 to 127 of the field, from the text column to past its end.
    auto field = [this](const char* start, const std::function<void(Script&)>& input) {
        char buf[16];
        std::strcpy(buf, start);
        std::vector<unsigned char> rows;
        onIdle() = [&] {
            // Stops at row 127 on purpose: the cursor is drawn below, from row 128, and may stand
            // elsewhere after an edit than in a fresh box. The 12 columns are the 10 of the field
            // and two beyond it, so text drawn too far shows up too.
            for (int y = 120; y < 128; y++)
                for (int x = 216; x < 216 + 8 * 12; x++)
                    rows.push_back((unsigned char)getpixel(x, y));
            headless::queueKey(headless::now() + 1, KEY_ENTER);
        };
        Script s;
        input(s);
        headless::queueWait(s.t + 500); // the box takes every key before the look
        G_edit(buf, 10, "Enter load filename:");
        return std::make_pair(std::string(buf), rows);
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto edited = field(c.start, c.input);
        EXPECT_EQ(edited.first, c.result);
        // The reference picture comes from the same lambda with an empty script, so both looks are
        // taken in the same way and differ just in how the text got there.
        auto fresh = field(c.result, [](Script&) {});
        // Without this check two empty vectors would compare equal and the test would pass without
        // having looked at anything.
        ASSERT_FALSE(fresh.second.empty());
        EXPECT_TRUE(edited.second == fresh.second);
        expectRestored();
    }
}

TEST_F(BoxTest, EditBoxWithPrompt)
{
    char buf[26] = "TUNE00.MZK";
    std::vector<unsigned char> open;
    // The second wait for input comes after the cursor's first blink.
    onIdle() = [&] {
        // The first call just swaps in the second hook. The copy is therefore taken one wait
        // later, when the cursor is already visible.
        onIdle() = [&] {
            open = screen();
            headless::queueKey(headless::now() + 1, KEY_ENTER);
        };
    };
    EXPECT_EQ(G_edit(buf, 25, "Enter load filename:"), 13);
    ASSERT_FALSE(open.empty());
    // (207, 100)-(431, 152); prompt at (216, 108), text at (216, 120).
    EXPECT_EQ(at(open, 207, 100), LIGHTGRAY);
    EXPECT_EQ(at(open, 431, 152), DARKGRAY);
    EXPECT_EQ(at(open, 206, 120), at(before, 206, 120));
    EXPECT_EQ(at(open, 300, 153), at(before, 300, 153));
    auto count = [&](int x1, int y1, int x2, int y2, unsigned c) {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                n += at(open, x, y) == c;
        return n;
    };
    // The prompt has 20 characters, 160 pixels, and its own colour. The next check finds none of
    // the field's colour in that row, so the two cannot be confused.
    EXPECT_GT(count(216, 108, 216 + 159, 115, LIGHTBLUE), 40);
    EXPECT_EQ(count(216, 108, 431, 115, LIGHTCYAN), 0);
    EXPECT_GT(count(216, 120, 216 + 79, 127, LIGHTCYAN), 30);
    EXPECT_EQ(count(216 + 80, 120, 420, 127, LIGHTCYAN), 0);
    // The cursor waits under the column after the "K", thick: insert mode.
    EXPECT_EQ(count(216 + 80, 128, 216 + 88, 130, LIGHTCYAN), 27);
    // The cursor counted above is 9 columns by 3 rows, 27 pixels. This line and the next look on
    // both sides of it for remains of a cursor drawn anywhere else.
    EXPECT_EQ(count(215, 127, 216 + 79, 131, LIGHTCYAN), 0);
    EXPECT_EQ(count(216 + 89, 127, 430, 131, LIGHTCYAN), 0);
    expectRestored();
}

TEST_F(BoxTest, EditBoxWithoutPromptKeepsItsButtonsInside)
{
    char buf[9] = "AB";
    std::vector<unsigned char> open;
    onIdle() = [&] {
        open = screen();
        Script().click(281, 128);   // on "Ok"
    };
    EXPECT_EQ(G_edit(buf, 8, nullptr), 13);
    ASSERT_FALSE(open.empty());
    // (267, 100)-(371, 142); the field at (276, 108).
    EXPECT_EQ(at(open, 267, 100), LIGHTGRAY);
    EXPECT_EQ(at(open, 371, 142), DARKGRAY);
    EXPECT_EQ(at(open, 300, 143), at(before, 300, 143));
    // ASSERT stops at the first bad pixel; with EXPECT an overhanging button could report up to 7
    // x 105 = 735 failures.
    for (int y = 143; y < 150; y++)
        for (int x = 267; x <= 371; x++)
            ASSERT_EQ(at(open, x, y), at(before, x, y)) << x << "," << y;
    int buttonsWhite = 0;
    for (int y = 103; y < 140; y++)
        for (int x = 270; x < 369; x++)
            buttonsWhite += at(open, x, y) == WHITE;
    // A loose minimum again: it shows that the buttons were really drawn, so the clean rows below
    // the frame are not due to their absence.
    EXPECT_GT(buttonsWhite, 300);
    expectRestored();
}

TEST_F(BoxTest, RefusedArguments)
{
    char buf[100] = "TOO LONG";
    // Each refused call returns -1 before anything is drawn. No input is queued in this test, so a
    // box that opened by mistake would have nothing to close it.
    EXPECT_EQ(G_edit(nullptr, 10, "p"), -1);
    EXPECT_EQ(G_edit(buf, 0, "p"), -1);
    EXPECT_EQ(G_edit(buf, 7, "p"), -1);   // text longer than the field
    // Empties the text so that the next two calls can be refused for their width alone.
    buf[0] = 0;
    EXPECT_EQ(G_edit(buf, 78, "p"), -1);  // 624 + 20 > 639
    // A prompt of 78 characters needs the same 624 pixels as a field of 78, so it is refused
    // although the field itself is short.
    std::string wide(78, 'w');
    EXPECT_EQ(G_edit(buf, 10, wide.c_str()), -1);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(headless::pending(), 0u);
}

TEST_F(BoxTest, LongestFieldThatFits)
{
    // A field of 77 characters needs 78 bytes with its terminator.
    char buf[80] = "";
    Script().type("Z").key(KEY_ENTER);
    EXPECT_EQ(G_edit(buf, 77, "p"), 13);   // 616 + 20 <= 639
    EXPECT_STREQ(buf, "Z");
    expectRestored();
}

} // namespace
