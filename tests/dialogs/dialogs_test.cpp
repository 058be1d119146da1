// SPDX-License-Identifier: GPL-3.0-or-later
// The time-signature, tempo, key, information and background dialogs,
// driven through scripted mouse and keyboard input on the headless screen.
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "dialogs/background_dialog.h"
#include "dialogs/info_box.h"
#include "dialogs/key_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "dialogs/time_dialog.h"
#include "toolkit/window_frame.h"
#include "platform/devices.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlg;

// ---------------------------------------------------------------------------
// The lower-number test.

TEST(Pow2, AcceptsExactlyTheListedLowerNumbers)
{
    // The set holds the powers of two up to 64 and each of those plus one: 2 + 1 = 3, 4 + 1 = 5,
    // 64 + 1 = 65. So 6 and 7 are refused while 9 and 17 pass, which the typing table below relies
    // on for 12/17.
    const std::set<int> accepted = {1, 2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65};
    // The range is what one or two typed digits can give above zero. The comparison is with
    // exactly 1 or 0, so a pow2 that answered with some other nonzero value would fail.
    for (int x = 1; x <= 99; x++)
        EXPECT_EQ(pow2((unsigned char)x), accepted.count(x) ? 1 : 0) << "lower number " << x;
}

// ---------------------------------------------------------------------------
// Time signature.

class TimeDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // 5/8 is not one of the six presets, so an answer of 5/8, or an 8 that was not typed, can
        // only have come from the signature in effect.
        current_time.set(5, 8);
    }
    // Runs the dialog; "none" when it returned null, else "bpm/nwb".
    std::string run()
    {
        // The caller owns what selectTime returns; the unique_ptr frees it when the run ends, also
        // when an expectation fails.
        std::unique_ptr<timeChangeObj> t(selectTime());
        if (!t)
            return "none";
        // The answer has to come back unlinked, with no successor set.
        EXPECT_EQ(t->Pnext, nullptr);
        return std::to_string(t->bpm) + "/" + std::to_string(t->nwb);
    }
};

TEST_F(TimeDialog, PresetsAreTheSixCommonSignatures)
{
    const char* expected[6] = {"4/4", "3/4", "2/4", "2/2", "3/8", "6/8"};
    for (int i = 0; i < 6; i++) {
        // The temporary Script dies at the end of this statement, so its closing event is queued
        // before run() starts. The boxes begin at x = 247 and repeat every 26 pixels, so the click
        // falls 7 pixels inside: 254 for the first, 384 for the sixth. One click must be enough to
        // answer, since no Ok follows.
        Script().click(254 + 26 * i, 81);
        EXPECT_EQ(run(), expected[i]) << "preset " << i;
    }
}

TEST_F(TimeDialog, TypingTable)
{
    // A space switches between the two numbers, and the first digit after a switch replaces the
    // old number. "3 4 5 2" sets 3, then 4, goes back up to replace 3 by 5, then replaces 4 by 2,
    // giving 5/2. A refused lower number makes Enter return null; it does not fall back to the 8
    // in effect.
    struct Case {
        const char* keys;
        const char* result;
    } cases[] = {
        {"12 8\r", "12/8"},
        {"3 6\r", "none"},        // 6 is refused as a lower number
        {"3 3\r", "3/3"},
        {"7\r", "7/8"},           // only the upper number changes
        {"\r", "5/8"},            // nothing typed: the signature in effect
        {"0 4 2\r", "4/2"},       // 0 and space do nothing in state 0
        {"123 176\r", "12/17"},   // a third digit is ignored
        {"3 4 5\r", "5/4"},       // back in state 0 the lower number stays
        {"3 4 5 2\r", "5/2"},
        {"2 0\r", "2/8"},         // the lower number cannot start with 0
        {"20 1\r", "20/1"},
        {"9 16\x1b", "none"},     // Esc cancels whatever was typed
        {"x4y 2z\r", "4/2"},      // other keys are ignored
    };
    // current_time is set once for the whole table, so the cases also depend on selectTime leaving
    // it alone: 7/8 is expected right after 3/3 was returned.
    for (const Case& c : cases) {
        Script().type(c.keys);
        EXPECT_EQ(run(), c.result) << "keys \"" << c.keys << "\"";
    }
}

TEST_F(TimeDialog, ExtendedKeysAreNotTyped)
{
    // Alt+D and Alt+M come as 0 and the scan codes 20h (a space) and 32h
    // (the digit 2); neither may count as typed.
    Script().type("3").key(0x2000).type("4").key(0x3200).key(KEY_F1).key(KEY_ENTER);
    // The 3 and the 4 must join into 34. Had Alt+D counted as a space, the 4 would have gone to
    // the lower number instead.
    EXPECT_EQ(run(), "34/8");
}

TEST_F(TimeDialog, OkCancelAndStrayClicks)
{
    int cw, ow;
    // textwidth measures in the current text style, so the font has to be set before the button
    // widths are taken.
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    cw = textwidth(cancel);
    ow = textwidth(ok);
    // Each value is the middle of a button that is 6 pixels wider than its label, with the right
    // one ending at x = 393. With ow = 20 and cw = 50, Ok spans 307 to 333 and is clicked at 320;
    // Cancel spans 337 to 393 and is clicked at 365.
    int okX = (377 - ow - cw + 383 - cw) / 2, cancelX = (387 - cw + 393) / 2;

    Script().click(okX, 148);
    EXPECT_EQ(run(), "5/8") << "Ok without typing copies the signature in effect";

    Script().type("6 4").click(okX, 148);
    EXPECT_EQ(run(), "6/4");

    Script().type("6 4").click(cancelX, 148);
    EXPECT_EQ(run(), "none");

    // Presses outside the eight boxes (the field, the frame, the title,
    // far away) are ignored.
    Script().click(264, 130).click(236, 60).click(345, 110).click(10, 10).click(cancelX, 148);
    // A stray press that hit a preset or Ok would have returned a signature before the Cancel
    // click was reached, so "none" shows that the dialog stayed open through the first four.
    EXPECT_EQ(run(), "none");
}

TEST_F(TimeDialog, ClosingPutsTheScreenBack)
{
    // The shot is taken after SetUp has drawn the backdrop and covers the whole screen, so a
    // leftover pixel anywhere fails the comparison below.
    Shot before = screen();
    Script().type("3 4\r");
    EXPECT_EQ(run(), "3/4");
    EXPECT_EQ(screen(), before);
}

TEST_F(TimeDialog, LooksAsLaidOutAndShowsWhatIsTyped)
{
    // Esc is kept out of this script: the queue must run dry with "12 8" typed so that the idle
    // handler can take its shot of the open dialog. The handler then queues the Esc that ends it.
    Script().type("12 8");
    whenOpen([](Script& s) { s.key(KEY_ESC); }, "time_dialog");
    EXPECT_EQ(run(), "none");
    // This has to stop the test: at() indexes the shot without a bounds check, and open stays
    // empty if the idle handler did not run.
    ASSERT_FALSE(open.empty());
    // Raised frame, blue panel, the six white preset boxes and the field.
    EXPECT_EQ(at(open, 235, 54), LIGHTGRAY);
    EXPECT_EQ(at(open, 405, 165), DARKGRAY);
    EXPECT_EQ(at(open, 238, 57), BLACK);
    EXPECT_EQ(at(open, 240, 140), BLUE);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(at(open, 247 + 26 * i, 80), BLACK) << "preset outline " << i;
        EXPECT_EQ(at(open, 248 + 26 * i, 97), WHITE) << "preset inside " << i;
    }
    EXPECT_EQ(at(open, 247, 105), BLACK);
    EXPECT_EQ(at(open, 280, 159), BLACK);
    // "12" in the upper half of the field and "8" in the lower half, in white.
    EXPECT_GT(count(open, 248, 106, 279, 131, WHITE), 20);
    // The counts are lower bounds, so they prove that text is there without fixing the exact
    // glyphs. One digit is asked for half as many pixels as two.
    EXPECT_GT(count(open, 248, 132, 279, 158, WHITE), 10);
    // The title in light blue.
    EXPECT_GT(count(open, 290, 106, 400, 130, LIGHTBLUE), 30);
}

// ---------------------------------------------------------------------------
// Tempo.

class TempoDialog : public DialogTest {
protected:
    unsigned run(unsigned t)
    {
        // newTempo changes its argument in place and run() hands that back. A cancelled dialog is
        // therefore seen as the starting tempo returned unchanged.
        newTempo(t);
        return t;
    }
    int okX, cancelX;
    void SetUp() override
    {
        DialogTest::SetUp();
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        int cw = textwidth(cancel), ow = textwidth(ok);
        // The same arithmetic as for the time dialog's buttons, shifted 25 pixels to the left: 377
        // becomes 352 and 393 becomes 368.
        okX = (352 - ow - cw + 358 - cw) / 2;
        cancelX = (362 - cw + 368) / 2;
    }
    // The field as it reads when it shows text.
    static Shot field(const char* text)
    {
        // The expected field is painted on the live screen, photographed, and then painted over
        // with these saved pixels. Callers compare the screen with an earlier shot right
        // afterwards, which would fail if the field stayed behind.
        Shot saved = screen();
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        setfillstyle(SOLID_FILL, WHITE);
        setcolor(BLACK);
        // With depth 0 this is a flat box, filled in the fill colour and outlined in the drawing
        // colour. Black serves both the outline and the text.
        bar3d(270, 90, 370, 115, 0, 1);
        outtextxy(280, 90, text);
        Shot s = screen();
        for (int y = 0; y < 350; y++)
            for (int x = 0; x < 640; x++)
                putpixel(x, y, at(saved, x, y));
        return s;
    }
    // Compares just the field, borders included. The rest of the two shots differs anyway: one
    // shows the dialog and the other the backdrop.
    static bool sameField(const Shot& a, const Shot& b)
    {
        for (int y = 90; y <= 115; y++)
            for (int x = 270; x <= 370; x++)
                if (at(a, x, y) != at(b, x, y))
                    return false;
        return true;
    }
};

TEST_F(TempoDialog, Keys)
{
    // "0090" loses both leading zeros but keeps the last one, which follows a 9, and gives 90. The
    // Esc case is split into two literals because a hex escape takes in as many hex digits as
    // follow, so "\x1b7" would be read as one character.
    struct Case {
        unsigned start;
        const char* keys;
        unsigned result;
    } cases[] = {
        {180, "96\r", 96},
        {180, "12345\r", 1234},     // at most four digits
        {180, "\b\r", 180},         // Backspace before typing changes nothing
        {180, "\r", 180},           // Enter without typing keeps the tempo
        {180, "0\r", 180},          // a leading zero is refused
        {180, "0090\r", 90},
        {180, "1000\r", 1000},
        {180, "10000\r", 1000},     // a fifth digit, even 0, is refused
        {180, "9\b5\r", 5},
        {180, "99\b\b\r", 180},     // everything typed taken back
        {180, "\x1b" "7\x1b\r", 7},  // Esc does nothing
        {60, "a-+ 120\r", 120},     // other keys are ignored
    };
    for (const Case& c : cases) {
        Script().type(c.keys);
        EXPECT_EQ(run(c.start), c.result) << "keys \"" << c.keys << "\"";
    }
}

TEST_F(TempoDialog, ExtendedKeysAreNotTyped)
{
    // Alt+M (scan code 32h, the digit 2) and Alt+B (30h, the digit 0).
    Script().key(0x3200).type("1").key(0x3000).key(KEY_F1).key(KEY_ENTER);
    // Alt+M comes while nothing is typed and Alt+B after the 1, where a zero would be accepted.
    // Counting the first would give 21, counting the second 10, and counting both 210.
    EXPECT_EQ(run(180), 1u);
}

TEST_F(TempoDialog, ButtonsAndStrayClicks)
{
    Script().type("55").click(okX, 133);
    EXPECT_EQ(run(180), 55u);
    Script().click(okX, 133);
    EXPECT_EQ(run(180), 180u);
    Script().type("55").click(cancelX, 133);
    EXPECT_EQ(run(180), 180u) << "Cancel leaves the tempo";
    // The first press is inside the field, the others off the buttons. The 8 comes after them, so
    // the dialog must still be open and taking digits.
    Script().click(320, 100).click(265, 70).click(600, 300).type("8").click(okX, 133);
    EXPECT_EQ(run(180), 8u) << "presses off the buttons are ignored";
}

TEST_F(TempoDialog, FieldShowsTheTempoThenTheTypedDigits)
{
    Shot before = screen();
    struct Case {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"", "180"},
        {"\b", "180"},
        {"9", "9"},
        {"12345", "1234"},
        {"12\b", "1"},
    };
    for (const Case& c : cases) {
        // The pointer is parked outside the dialog, and the move also puts an event in the queue
        // for the cases that type nothing.
        Script().move(600, 340).type(c.keys);
        // The handler is set again for each case because it looks at one dialog only. The picture
        // is named only for the case without keys, so that the later ones do not overwrite it.
        whenOpen([this](Script& s) { s.click(cancelX, 133); }, c.keys[0] ? nullptr : "tempo_dialog");
        EXPECT_EQ(run(180), 180u);
        ASSERT_FALSE(open.empty());
        // field() runs after the dialog has closed and restores what it paints, which is why the
        // whole-screen check on the next line can follow it.
        EXPECT_TRUE(sameField(open, field(c.shown))) << "keys \"" << c.keys << "\" should show " << c.shown;
        EXPECT_EQ(screen(), before) << "the screen is put back";
    }
    // open now holds the shot of the last case. Light at the top left and dark at the bottom right
    // make the raised edge.
    EXPECT_EQ(at(open, 260, 60), LIGHTGRAY);
    EXPECT_EQ(at(open, 380, 150), DARKGRAY);
    EXPECT_EQ(at(open, 265, 140), BLUE);
}

// ---------------------------------------------------------------------------
// Key signature.

class KeyDialog : public DialogTest {
protected:
    int okX, cancelX;
    static constexpr int flatX = 247, sharpX = 400, buttonY = 153;
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set before every test, so that the preview does not depend on what an earlier test left
        // here.
        clefFD = D;
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        int ow = textwidth(ok), cw = textwidth(cancel);
        // The 110 pixels from x = 265 are shared out as gap, Ok, two gaps, Cancel, gap. With ow =
        // 20 and cw = 50 the gap is 10, so Ok spans 275 to 295 and Cancel 315 to 365, with centres
        // at 285 and 340.
        int gap = (110 - ow - cw) / 4;
        okX = 265 + gap + ow / 2;
        cancelX = 265 + 2 * gap + ow + gap + cw / 2;
    }
    // The name box of the preview as it reads when it shows name.
    static Shot nameBox(const char* name)
    {
        // Unlike the tempo field, this paints on the screen and leaves it there. Take the shot to
        // be checked, and make any comparison with the earlier screen, before calling it.
        setfillstyle(SOLID_FILL, CYAN);
        setcolor(BLACK);
        bar3d(230, 168, 410, 198, 0, 1);
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        // Centres the name in the 180-pixel box: a name 80 wide starts at 50 + 230 = 280. The
        // style must be set first because textwidth depends on it.
        outtextxy((180 - textwidth(name)) / 2 + 230, 172, name);
        return screen();
    }
    static bool sameBox(const Shot& a, const Shot& b)
    {
        for (int y = 168; y <= 198; y++)
            for (int x = 230; x <= 410; x++)
                if (at(a, x, y) != at(b, x, y))
                    return false;
        return true;
    }
};

TEST_F(KeyDialog, StepsWrapAndAnswers)
{
    // Flats count down and sharps up through the fifteen values from -7 to 7, and the flat clicks
    // come first. From -2, fifteen flat clicks take five steps to -7, one to wrap to 7, and nine
    // more back to -2. Cancel answers 100, which lies outside the range of keys.
    struct Case {
        char start;
        int flats, sharps; // clicks on each button
        bool cancelled;
        int result;
    } cases[] = {
        {0, 0, 0, false, 0},
        {0, 1, 0, false, -1},
        {0, 7, 0, false, -7},
        {0, 8, 0, false, 7},     // past seven flats to seven sharps
        {7, 0, 1, false, -7},    // past seven sharps to seven flats
        {-7, 1, 0, false, 7},
        {3, 0, 2, false, 5},
        {3, 2, 5, false, 6},
        {-2, 15, 0, false, -2},  // a full turn
        {4, 1, 0, true, 100},    // Cancel whatever is shown
        {0, 0, 0, true, 100},
    };
    for (const Case& c : cases) {
        // This Script lives until the end of the loop body, so its closing event is queued after
        // newKey has returned. The clicks alone must bring the dialog to its answer.
        Script s;
        for (int i = 0; i < c.flats; i++)
            s.click(flatX, buttonY);
        for (int i = 0; i < c.sharps; i++)
            s.click(sharpX, buttonY);
        s.click(c.cancelled ? cancelX : okX, buttonY);
        EXPECT_EQ(int(newKey(c.start, "Select Key")), c.result)
            << "from " << int(c.start) << ", " << c.flats << " flat and " << c.sharps << " sharp clicks";
    }
}

TEST_F(KeyDialog, KeysAndStrayPressesDoNothing)
{
    Shot before = screen();
    Script().type("\r\x1b").click(320, 60).click(320, 100).click(5, 5).click(sharpX, buttonY).click(okX, buttonY);
    // Exactly one step up: the strays before the sharp click neither moved the signature nor
    // closed the dialog.
    EXPECT_EQ(int(newKey(0, "Select Key")), 1);
    EXPECT_EQ(screen(), before);
    // The keys were not read by the dialog.
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(getch(), 27);
}

TEST_F(KeyDialog, PreviewNamesEveryKey)
{
    // Indexed by s + 7: seven flats at 0, no accidentals at 7, seven sharps at 14.
    const char* names[15] = {"Cb or Abm", "Gb or Ebm", "Db or Bbm", "Ab or Fm", "Eb or Cm",
                             "Bb or Gm",  "F or Dm",   "C or Am",   "G or Em",  "D or Bm",
                             "A or F#m",  "E or C#m",  "B or G#m",  "F# or D#m", "C# or A#m"};
    for (int s = -7; s <= 7; s++) {
        showKey(char(s));
        // Taken before nameBox() paints the expected box over the same place; the other way round,
        // the box would be compared with itself.
        Shot drawn = screen();
        EXPECT_TRUE(sameBox(drawn, nameBox(names[s + 7]))) << "key " << s << " should read " << names[s + 7];
    }
}

TEST_F(KeyDialog, PreviewDrawsOneAccidentalPerSharpOrFlat)
{
    // The signs stand side by side from x = 249: each one widens the
    // stretch of marks by one icon's width.
    auto extent = [](char s) {
        // Finds the rightmost black pixel that is not part of the staff. Rows where y - 90 is a
        // multiple of 8 hold the staff lines and are skipped, and the columns stop at 394 because
        // the end line stands at 395. The result is 0 when no sign is drawn.
        showKey(s);
        Shot v = screen();
        int right = 0;
        for (int y = 76; y <= 122; y++)
            for (int x = 249; x <= 394; x++)
                if (at(v, x, y) == BLACK && (y - 90) % 8 != 0)
                    right = std::max(right, x);
        return right;
    };
    EXPECT_EQ(extent(0), 0) << "C major draws no accidentals";
    // The first 16-bit word of an icon is its width less one.
    unsigned sharpW = static_cast<const unsigned short*>(pxl[16])[0] + 1;
    unsigned flatW = static_cast<const unsigned short*>(pxl[17])[0] + 1;
    for (int n = 1; n <= 7; n++) {
        // The n-th sign must begin at 249 + (n - 1) widths and end before 249 + n widths. If the
        // width were 8, three sharps would have their last black pixel between 265 and 273, both
        // excluded. One sign too few or too many breaks one of the two bounds.
        EXPECT_GT(extent(char(n)), int(249 + (n - 1) * sharpW)) << n << " sharps";
        EXPECT_LT(extent(char(n)), int(249 + n * sharpW)) << n << " sharps";
        EXPECT_GT(extent(char(-n)), int(249 + (n - 1) * flatW)) << n << " flats";
        EXPECT_LT(extent(char(-n)), int(249 + n * flatW)) << n << " flats";
    }
}

TEST_F(KeyDialog, ShowAccAdvancesByTheIconWidth)
{
    unsigned sharpW = static_cast<const unsigned short*>(pxl[16])[0] + 1;
    unsigned flatW = static_cast<const unsigned short*>(pxl[17])[0] + 1;
    unsigned x = 260;
    // showAcc moves x on by the width of the sign it drew, so the second call starts where the
    // first sign ended and the advances add up.
    showAcc(sharp, F, x);
    EXPECT_EQ(x, 260 + sharpW);
    showAcc(flat, B, x);
    EXPECT_EQ(x, 260 + sharpW + flatW);
}

TEST_F(KeyDialog, OneFlatFromCShowsFOrDm)
{
    Shot before = screen();
    Script().click(flatX, buttonY);
    whenOpen([this](Script& s) { s.click(okX, buttonY); }, "key_dialog");
    EXPECT_EQ(int(newKey(0, "Select Key")), -1);
    ASSERT_FALSE(open.empty());
    // This must come before nameBox() on the next line, which paints on the screen and does not
    // clean up.
    EXPECT_EQ(screen(), before);
    EXPECT_TRUE(sameBox(open, nameBox("F or Dm")));
    EXPECT_EQ(at(open, 227, 47), LIGHTGRAY);
    EXPECT_EQ(at(open, 413, 201), DARKGRAY);
    EXPECT_EQ(at(open, 235, 60), CYAN) << "title band";
    EXPECT_EQ(at(open, 300, 74), BLACK) << "line under the title band";
    EXPECT_EQ(at(open, 240, 130), LIGHTCYAN);
    EXPECT_EQ(at(open, 245, 100), BLACK) << "end line of the preview staff";
    EXPECT_EQ(at(open, 395, 100), BLACK);
    EXPECT_EQ(at(open, 300, 90), BLACK) << "top staff line";
    EXPECT_EQ(at(open, 232, 140), LIGHTBLUE) << "flat button";
    EXPECT_EQ(at(open, 408, 166), LIGHTBLUE) << "sharp button";
}

// ---------------------------------------------------------------------------
// Information box.

class InfoBox : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        infoTitle = "Melodeck";
        infoVersion = "Version 1.0";
        infoNotice = "A melody editor";
        infoMemFmt = "Free: %lu";
    }
    void TearDown() override
    {
        // These strings are globals that outlive the fixture, so they are cleared before another
        // test can run with them.
        infoTitle = infoVersion = infoNotice = infoMemFmt = nullptr;
        DialogTest::TearDown();
    }
};

TEST_F(InfoBox, StaysUntilAKeyWhichItConsumes)
{
    Shot before = screen();
    whenOpen([](Script& s) { s.key('x').key('z'); }, "info_box");
    getInfo();
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(getch(), 'z') << "the dismissing key is consumed, the next one is not";
    EXPECT_EQ(screen(), before);
    // (217, 127)-(422, 222), brown inside, with four lines of text.
    EXPECT_EQ(at(open, 217, 127), LIGHTGRAY);
    EXPECT_EQ(at(open, 422, 222), DARKGRAY);
    EXPECT_EQ(at(open, 220, 130), BLACK);
    EXPECT_EQ(at(open, 222, 132), BROWN);
    EXPECT_GT(count(open, 221, 131, 418, 218, WHITE), 50) << "the title";
    EXPECT_GT(count(open, 221, 131, 418, 218, LIGHTGRAY), 100) << "the three grey lines";
    // The backdrop runs through all sixteen colours and so contains brown itself. The count is
    // therefore compared with the shot taken before rather than with zero. Row 126 is the last one
    // above the box.
    EXPECT_EQ(count(open, 0, 0, 639, 126, BROWN), count(before, 0, 0, 639, 126, BROWN)) << "nothing drawn above the box";
}

TEST_F(InfoBox, StaysUntilAPressAndLeavesKeysAlone)
{
    unsigned long pressAt = 0;
    whenOpen([&pressAt](Script& s) {
        s.move(100, 100).move(300, 170);
        // click() spends 10 ms on its move and 10 more before the press, so the press comes 20 ms
        // after the current t. If the script starts at 1000, the two moves are at 1010 and 1020
        // and the press at 1040.
        pressAt = s.t + 20;
        s.click(300, 170).key('q');
    });
    getInfo();
    ASSERT_FALSE(open.empty());
    EXPECT_GE(headless::now(), pressAt) << "moving the pointer does not close the box";
    EXPECT_EQ(getch(), 'q');
}

TEST(MemLine, FitsSixteenCharactersForAnyAmount)
{
    // An amount that makes the line longer than 16 characters is divided by 1024 and given the
    // next unit until it fits. With "Free: ", 10000000000 needs 17 characters and becomes
    // 9765625K. With "Memory free: ", 655360 needs 19 and 640K still 17, so 0M is shown. The
    // ULONG_MAX results assume a 64-bit unsigned long.
    struct Case {
        const char* fmt;
        unsigned long bytes;
        const char* line;
    } cases[] = {
        {"Free: %lu", 655360, "Free: 655360"},
        {"Free: %lu", 0, "Free: 0"},
        {"Free: %lu", 9999999999UL, "Free: 9999999999"},
        {"Free: %lu", 10000000000UL, "Free: 9765625K"},
        {"Free: %lu", ULONG_MAX, "Free: 16777215T"},
        {"Memory: %lu", 655360, "Memory: 655360"},
        {"Memory free: %lu", 655360, "Memory free: 0M"}, // too long a text: rounded down
        {"Memory free: %lu", 8UL << 30, "Memory free: 8G"},
        {"%u bytes free", 65535, "65535 bytes free"},
        {"%u bytes free", 655360, "640K bytes free"},
        {"%lu", ULONG_MAX, "17592186044415M"},
        {"100%% %d", 5, "100% 5"},
        {"Mem %6lu", 42, "Mem     42"},
        {"no number", 12345, "no number"},
        {"%s and %n", 1, "%s and %n"},              // never read as conversions
        {"%lu %lu", 1, "%lu %lu"},
        {"A very long memory line %lu", 1, "A very long memo"},
    };
    for (const Case& c : cases) {
        char out[17];
        // Filling the buffer leaves no stray zero byte in it that could pass for the terminator
        // formatMemLine has to write. The 17 bytes are 16 characters and that terminator.
        std::memset(out, 'X', sizeof out);
        formatMemLine(out, c.fmt, c.bytes);
        std::string expect = std::string(c.line).substr(0, 16);
        EXPECT_EQ(std::string(out), expect) << "format \"" << c.fmt << "\" with " << c.bytes;
        EXPECT_LE(std::strlen(out), 16u);
    }
    // A null format must give an empty line, overwriting what the buffer held.
    char out[17] = "junk";
    formatMemLine(out, nullptr, 1);
    EXPECT_STREQ(out, "");
}

// ---------------------------------------------------------------------------
// Background chooser.

class Chooser : public DialogTest {};

TEST_F(Chooser, AnswersFromThePressPosition)
{
    // With cf 0 the answer is (x - 118) / 25: 142 gives 0, 143 gives 1 and 517 gives 15. With cf 1
    // it is (x - 123) / 35 + 1, counting from 1: 157 gives 1, 158 gives 2 and 507 gives 11. Rows
    // 111 and 128 both still count as hits.
    struct Case {
        char cf;
        int x, y;
        int result;
    } cases[] = {
        {0, 120, 115, 0},  {0, 517, 128, 15}, {0, 118, 111, 0},  {0, 142, 120, 0},
        {0, 143, 120, 1},  {0, 300, 120, 7},  {1, 507, 111, 11}, {1, 123, 128, 1},
        {1, 157, 120, 1},  {1, 158, 120, 2},  {1, 330, 115, 6},
    };
    for (const Case& c : cases) {
        Script().click(c.x, c.y);
        EXPECT_EQ(int(cf_select(c.cf)), c.result) << "cf " << int(c.cf) << " at " << c.x << "," << c.y;
    }
}

TEST_F(Chooser, PressesOffTheStripAreIgnored)
{
    Shot before = screen();
    // Right of the last colour, left of the first, above and below the
    // strip, on the title: all ignored until a swatch is hit.
    Script().click(519, 120).click(117, 120).click(300, 110).click(300, 129).click(300, 101).click(10, 10)
        .click(200, 120);
    // Only the last press is on the strip: (200 - 118) / 25 = 3.
    EXPECT_EQ(int(cf_select(0)), 3);
    EXPECT_EQ(screen(), before);
    Script().click(508, 120).click(122, 120).click(400, 120);
    // The strip is narrower here, so 508 and 122 miss it although both would hit a swatch with cf
    // 0. The answer is (400 - 123) / 35 + 1 = 8.
    EXPECT_EQ(int(cf_select(1)), 8);
}

TEST_F(Chooser, LooksAsLaidOut)
{
    whenOpen([](Script& s) { s.click(130, 120); }, "color_chooser");
    EXPECT_EQ(int(cf_select(0)), 0);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(at(open, 106, 96), LIGHTGRAY);
    EXPECT_EQ(at(open, 533, 136), DARKGRAY);
    EXPECT_EQ(at(open, 110, 100), WHITE);
    for (int i = 0; i < 16; i++) {
        int l = 118 + 25 * i;
        EXPECT_EQ(at(open, l, 111), BLACK) << "outline of swatch " << i;
        EXPECT_EQ(at(open, l + 12, 120), unsigned(i)) << "colour of swatch " << i;
    }
    EXPECT_EQ(at(open, 518, 120), WHITE) << "no swatch right of the strip";
    EXPECT_GT(count(open, 200, 101, 440, 108, BLACK), 60) << "the title";

    whenOpen([](Script& s) { s.click(130, 120); }, "pattern_chooser");
    EXPECT_EQ(int(cf_select(1)), 1);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(at(open, 123 + 35 * i, 111), BLACK) << "outline of pattern swatch " << i;
    // Columns 124 to 156 and rows 112 to 127 are the inside of the first swatch, 33 by 16 pixels.
    // Every one must be white, so the count is exact.
    EXPECT_EQ(count(open, 124, 112, 156, 127, WHITE), 33 * 16) << "pattern 1 is solid white";
    EXPECT_EQ(at(open, 508, 120), WHITE) << "no swatch right of the strip";
}

// With a mode to choose, the name box is two boxes: the major key on the
// left, the minor key on the right, the one meant filled in cyan.
TEST_F(KeyDialog, MajorOrMinorIsChosenInTheNameBox)
{
    // The centres of the two halves of the name box, 230 to 320 and 320 to 410, at the middle of
    // its rows 168 to 198.
    const int majorX = 275, minorX = 365, modeY = 183;
    struct Case {
        const char* what;
        unsigned startMinor;
        std::vector<int> clicks;   // x of the clicks before the answer (flatX, sharpX, majorX, minorX)
        bool cancelled;
        int sharps;
        unsigned minor;
    } cases[] = {
        {"Ok keeps a major key major", 0, {}, false, 0, 0},
        {"Ok keeps a minor key minor", 1, {}, false, 0, 1},
        {"the minor key chosen", 0, {minorX}, false, 0, 1},
        {"the major key chosen", 1, {majorX}, false, 0, 0},
        {"the last choice counts", 0, {minorX, majorX, minorX}, false, 0, 1},
        {"the mode holds while the signature steps", 0, {minorX, flatX, flatX}, false, -2, 1},
        {"Cancel leaves the mode asked for", 0, {minorX, sharpX}, true, 100, 0},
        {"Cancel leaves a minor key minor", 1, {majorX}, true, 100, 1},
    };
    for (const Case& c : cases) {
        Script s;
        // The x alone tells which row is meant, since the accidental buttons and the two halves
        // share no x value.
        for (int x : c.clicks)
            s.click(x, x == majorX || x == minorX ? modeY : buttonY);
        s.click(c.cancelled ? cancelX : okX, buttonY);
        // A copy, because newKey reads the starting mode through the pointer and writes the chosen
        // one back. After Cancel it must still hold the starting value, whatever was clicked.
        unsigned minor = c.startMinor;
        EXPECT_EQ(int(newKey(0, "Select Key", &minor)), c.sharps) << c.what;
        EXPECT_EQ(minor, c.minor) << c.what;
    }
}

TEST_F(KeyDialog, NameBoxNamesBothKeysAndMarksTheOneMeant)
{
    // One half of the box as it reads when it shows name in fill colour.
    auto half = [](int x1, int x2, int fill, const char* name) {
        // Paints on the live screen without restoring it, so the shot of showKey's drawing must
        // come first. Both halves include column 320, where the dividing line stands.
        setfillstyle(SOLID_FILL, fill);
        setcolor(BLACK);
        bar3d(x1, 168, x2, 198, 0, 1);
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        outtextxy((x2 - x1 - textwidth(name)) / 2 + x1, 172, name);
        return screen();
    };
    auto same = [](const Shot& a, const Shot& b, int x1, int x2) {
        for (int y = 168; y <= 198; y++)
            for (int x = x1; x <= x2; x++)
                if (at(a, x, y) != at(b, x, y))
                    return false;
        return true;
    };
    struct Case {
        char sharps;
        int mode;
        const char *major, *minor;
    } cases[] = {
        {0, 0, "C major", "A minor"}, {-1, 1, "F major", "D minor"}, {3, 1, "A major", "F# minor"},
        {-7, 0, "Cb major", "Ab minor"}, {7, 1, "C# major", "A# minor"}, {-3, 0, "Eb major", "C minor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.sharps));
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
        showKey(c.sharps, c.mode);
        Shot drawn = screen();
        // The sample points lie near the bottom left corner of each half, clear of the centred
        // name, so they read the fill colour.
        EXPECT_EQ(at(drawn, 232, 196), c.mode ? LIGHTCYAN : CYAN);
        EXPECT_EQ(at(drawn, 322, 196), c.mode ? CYAN : LIGHTCYAN);
        EXPECT_EQ(at(drawn, 320, 183), BLACK) << "the line between the halves";
        EXPECT_TRUE(same(drawn, half(230, 320, c.mode ? LIGHTCYAN : CYAN, c.major), 230, 320)) << c.major;
        EXPECT_TRUE(same(drawn, half(320, 410, c.mode ? CYAN : LIGHTCYAN, c.minor), 320, 410)) << c.minor;
    }
}
