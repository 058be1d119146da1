// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the marks of notation: repeat signs, ending and tuplet
// brackets, chord symbols and lyric syllables with their hyphens and
// extenders.  Most checks compare a melody's drawing with the same melody
// without its marks: the pixels that differ are the marks'.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "staff/mark_drawing.h"
#include "tests/staff/staff_fixture.h"

namespace {

bool black(int x, int y) { return getpixel(x, y) == 0; }

using Pixel = std::pair<int, int>;  // screen x, y

// Every pixel of the staff window, for comparing two drawings.
std::vector<unsigned> windowPixels()
{
    std::vector<unsigned> v;
    for (int y = staff.wpt; y <= staff.wpt + staff.wph; y++)
        for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
            v.push_back(getpixel(x, y));
    return v;
}

// The screen x where drawn item i starts.
int startX(unsigned i)
{
    int x = staff.wpl + int(staff.leftSP);
    for (unsigned k = 0; k < i; k++)
        x += staff.getIW(k);
    return x;
}

// The pixels round the staff window's white inside: its frame, the menu
// bar, the buttons, the desktop.
std::vector<unsigned> aroundWindow()
{
    std::vector<unsigned> v;
    for (int y = 0; y < 350; y++)
        for (int x = 0; x < 640; x++)
            if (x < staff.wpl || x > staff.wpl + staff.wpw || y < staff.wpt || y > staff.wpt + staff.wph)
                v.push_back(getpixel(x, y));
    return v;
}

// Rows of the marks below wpt (as the staff places them).
const int chordTop = 22, lyricTop = 112;

} // namespace

class MarksTest : public StaffTest {
protected:
    // The pixels that the marks of `marked` add to the drawing of `plain`,
    // the same melody without them.  The widths of marked are left recorded.
    std::set<Pixel> added(const std::string& marked, const std::string& plain)
    {
        load(plain);
        std::vector<unsigned> before = windowPixels();
        load(marked);
        std::vector<unsigned> after = windowPixels();
        std::set<Pixel> out;
        std::size_t i = 0;
        for (int y = staff.wpt; y <= staff.wpt + staff.wph; y++)
            for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++, i++)
                if (before[i] != after[i])
                    out.insert({x, y});
        return out;
    }

    static int textW(const char* s)
    {
        settextstyle(SMALL_FONT, HORIZ_DIR, 4);
        return textwidth(s);
    }
};

// Repeat signs: columns from the bar line's window offset, at a row of the
// strokes alone (70) and at the dots' rows (76, 77 and 83, 84 below wpt).
TEST_F(MarksTest, RepeatSignsStandWhereTheirMarksSay)
{
    struct Case {
        const char* bar;
        unsigned width;
        std::vector<int> strokes, gaps, dots;
    } cases[] = {
        {"|[", 12, {1, 2, 3, 6}, {0, 4, 5, 7, 8, 9, 10, 11}, {8, 9}},
        {"|7[", 12, {1, 2, 3, 6}, {0, 4, 5, 7, 8, 9, 10, 11}, {8, 9}},     // drawn as the sign, whatever its style
        {"|]", 12, {5, 8, 9, 10}, {0, 1, 2, 3, 4, 6, 7, 11}, {2, 3}},
        {"|][", 19, {5, 8, 9, 10, 13}, {1, 2, 3, 4, 6, 7, 11, 12, 14, 15, 16, 17}, {2, 3, 15, 16}},
        {"|[p", 12, {1, 2, 3, 6}, {0, 4, 5, 7, 8, 9, 10, 11}, {8, 9}},
    };
    const unsigned x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        clearScreen();
        staff.numIW = 0;
        unsigned at = x;
        std::unique_ptr<musicItem> b(itemOf(c.bar));
        drawItem(b.get(), at);
        EXPECT_EQ(at - x, c.width);
        ASSERT_EQ(staff.numIW, 1);
        EXPECT_EQ(staff.getIW(0), c.width);
        int sx = staff.wpl + int(x), top = staff.wpt;
        for (int col : c.strokes) {
            EXPECT_TRUE(black(sx + col, top + 70)) << "stroke at " << col;
            EXPECT_TRUE(black(sx + col, top + 64)) << "stroke from the top line at " << col;
            EXPECT_TRUE(black(sx + col, top + 96)) << "stroke to the bottom line at " << col;
            EXPECT_FALSE(black(sx + col, top + 63)) << col;
            EXPECT_FALSE(black(sx + col, top + 97)) << col;
        }
        for (int col : c.gaps)
            EXPECT_FALSE(black(sx + col, top + 70)) << "gap at " << col;
        for (int col : c.dots) {
            // in the second and third spaces, either side of the middle line
            for (int row : {76, 77, 83, 84})
                EXPECT_TRUE(black(sx + col, top + row)) << "dot at " << col << ", row " << row;
            for (int row : {74, 75, 78, 79, 80, 81, 82, 85, 86})
                EXPECT_FALSE(black(sx + col, top + row)) << "beside the dot at " << col << ", row " << row;
        }
    }
}

// A bar line that only ends the pickup looks as its style says.
TEST_F(MarksTest, PickupBarLineLooksAsItsStyleSays)
{
    for (const char* style : {"", "1", "3", "6", "7"}) {
        SCOPED_TRACE(style);
        std::set<Pixel> d = added(std::string("C5q |") + style + "p D5q", std::string("C5q |") + style + " D5q");
        EXPECT_TRUE(d.empty());
    }
}

// The marks take no room: every value and bar line stands where it stands
// without them, and nothing of theirs is drawn on the staff's lines.
TEST_F(MarksTest, MarksTakeNoRoomAndLeaveTheStaffAsItWas)
{
    const char plain[] = "3/4 E4q | F4h G4e A4e B4e G4e | A4h. |] B4q A4q G4q |";
    const char marked[] = "3/4 E4q | E12/2 \"Dm\" L-:Hal F4h L:lo T3:2e G4e A4e B4e G4e | \"A7/C#\" L_:long A4h. |] "
                          "E3/1 T3:2q L:end B4q A4q G4q |";
    load(plain);
    std::vector<unsigned> plainWidths(staff.itemWidths, staff.itemWidths + staff.numIW);
    std::set<Pixel> d = added(marked, plain);
    std::vector<unsigned> markedWidths;
    for (unsigned i = 0; i < staff.numIW; i++)
        if (staff.getIW(i))
            markedWidths.push_back(staff.getIW(i));
    EXPECT_EQ(markedWidths, plainWidths);
    ASSERT_FALSE(d.empty());
    // the marks stand above the notes' stems and below the heads
    for (const Pixel& p : d) {
        int row = p.second - staff.wpt;
        EXPECT_TRUE(row <= 64 || row > 104) << p.first << "," << row;
    }
}

// A chord symbol stands above the top line, from its note's left; a
// syllable below the bottom line, centred under its note's head.
TEST_F(MarksTest, TextsStandAboveAndBelowTheStaffAtTheirNotes)
{
    struct Case {
        const char *marked, *plain;
        unsigned item;   // the drawn index of the value that carries them
        const char *chord, *syllable;
    } cases[] = {
        {"C5q \"G7\" L:la D5q E5q", "C5q D5q E5q", 3, "G7", "la"},
        {"C5q L:Wor \"F#m7b5\" C4e E5q", "C5q C4e E5q", 3, "F#m7b5", "Wor"},
        {"\"C/E\" L:ah Rq D5q", "Rq D5q", 2, "C/E", "ah"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        std::set<Pixel> d = added(c.marked, c.plain);
        int x0 = startX(c.item);
        int cmin = 9999, cmax = -1, lmin = 9999, lmax = -1;
        for (const Pixel& p : d) {
            int row = p.second - staff.wpt;
            ASSERT_TRUE(row < 64 || row > 96) << "on the staff: " << p.first << "," << row;
            if (row < 64) {
                EXPECT_GE(row, chordTop);
                EXPECT_LE(row, chordTop + 13);
                cmin = std::min(cmin, p.first);
                cmax = std::max(cmax, p.first);
            } else {
                EXPECT_GE(row, lyricTop);
                EXPECT_LE(row, lyricTop + 13);
                lmin = std::min(lmin, p.first);
                lmax = std::max(lmax, p.first);
            }
        }
        ASSERT_GE(cmax, 0) << "no chord symbol drawn";
        ASSERT_GE(lmax, 0) << "no syllable drawn";
        EXPECT_GE(cmin, x0 + 2);
        EXPECT_LE(cmin, x0 + 4);
        EXPECT_LE(cmax, x0 + 2 + textW(c.chord));
        EXPECT_GE(cmax, x0 + textW(c.chord) - 3);
        EXPECT_NEAR((lmin + lmax) / 2.0, x0 + 7, 2.0) << "centred under the head";
    }
}

// Long texts, brackets and lines at the right end of a full window stay
// inside it, and off the strip where the indicator is drawn.
TEST_F(MarksTest, NothingLeavesTheWindow)
{
    auto stripIsWhite = [] {
        for (int y = staff.itemBottom() + 1; y <= staff.wpt + staff.wph; y++)
            for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
                if (getpixel(x, y) != WHITE)
                    return false;
        return true;
    };
    const char* tails[] = {
        "\"F#m7b5/C#\" L-:Wonderfulness C5q",
        "T3:2e A5e B5e C6e",
        "T9:8x C7x D7x E7x",
        "E12345678/9 C5q L_:long D5q",
        "|][ E1/1 \"Bbmaj7/Ab\" L-:xxxxxxxxxxxxxx Rq",
    };
    for (const char* tail : tails)
        for (int fill = 28; fill <= 31; fill++) {
            std::string m = "k0";
            for (int i = 0; i < fill; i++)
                m += " C5q";
            m += std::string(" ") + tail;
            SCOPED_TRACE(m);
            setfillstyle(SOLID_FILL, LIGHTGRAY);
            bar(0, 0, 639, 349);
            staff.setMelody(nullptr);
            staff.visible = 0;
            staff.activate();
            std::vector<unsigned> empty = aroundWindow();
            load(m);
            EXPECT_TRUE(aroundWindow() == empty);
            EXPECT_TRUE(stripIsWhite());
        }
}

// An ending's bracket runs above the staff from the bar it starts to the
// bar line that closes its last bar, with its passes written inside; the
// last ending of a repeat is open at its right end.
TEST_F(MarksTest, EndingBracketsCoverTheirBars)
{
    const char marked[] = "C5q | E12/2 D5q | E5q |] E3/1 F5q | G5q |";
    const char plain[] = "C5q | D5q | E5q |] F5q | G5q |";
    std::set<Pixel> d = added(marked, plain);
    auto has = [&](int x, int row) { return d.count({x, staff.wpt + row}) != 0; };
    // drawn items: C5q | E D5q | E5q |] E F5q | G5q |
    int firstFrom = startX(2) + 1, firstTo = startX(6) + 12 - 3;     // to the end repeat's thick line
    int secondFrom = startX(7) + 1, secondTo = startX(9) + 2;
    for (int x = firstFrom; x <= firstTo; x++)
        EXPECT_TRUE(has(x, 6)) << "first bracket at " << x;
    for (int x = secondFrom; x <= secondTo; x++)
        EXPECT_TRUE(has(x, 6)) << "second bracket at " << x;
    EXPECT_FALSE(has(firstTo + 1, 6));
    EXPECT_FALSE(has(secondTo + 1, 6));
    for (int row = 7; row <= 16; row++) {
        EXPECT_TRUE(has(firstFrom, row)) << "left hook, row " << row;
        EXPECT_TRUE(has(firstTo, row)) << "the first ending's right hook, row " << row;
        EXPECT_TRUE(has(secondFrom, row)) << "left hook, row " << row;
        EXPECT_FALSE(has(secondTo, row)) << "the last ending is open, row " << row;
    }
    // "1.,2." and "3." inside, and nothing else above the staff
    int labels = 0;
    for (const Pixel& p : d) {
        int row = p.second - staff.wpt;
        EXPECT_LE(row, 18);
        if (row > 6 && p.first > firstFrom + 2 && p.first < firstFrom + 4 + textW("1.,2.") + 1)
            labels++;
    }
    EXPECT_GT(labels, 10);

    // A window that starts inside an ending shows it from the left end,
    // without its hook and text.
    load("C5q | E1/3 D5q | E5q | F5q | G5q");
    ++staff;
    ++staff;
    std::vector<unsigned> inside = windowPixels();
    load("C5q | D5q | E5q | F5q | G5q");
    ++staff;
    ++staff;
    std::vector<unsigned> bare = windowPixels();
    std::set<Pixel> cont;
    std::size_t i = 0;
    for (int y = staff.wpt; y <= staff.wpt + staff.wph; y++)
        for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++, i++)
            if (inside[i] != bare[i])
                cont.insert({x, y});
    // window: | E5q | F5q | G5q; the bracket closes with the third bar line
    int from = startX(0), to = startX(4) + 2;
    for (int x = from; x <= to; x++)
        EXPECT_TRUE(cont.count({x, staff.wpt + 6})) << x;
    for (const Pixel& p : cont)
        EXPECT_EQ(p.second, staff.wpt + 6) << "only the line: " << p.first;
    EXPECT_TRUE(cont.count({to, staff.wpt + 6}) && !cont.count({to + 1, staff.wpt + 6}));
}

TEST_F(MarksTest, TupletAndEndingTexts)
{
    struct {
        unsigned n, m;
        const char* label;
    } tuplets[] = {
        {3, 2, "3"}, {2, 3, "2"}, {4, 3, "4"}, {5, 4, "5"}, {6, 4, "6"}, {7, 4, "7"}, {8, 6, "8"}, {9, 8, "9"},
        {3, 4, "3:4"}, {5, 2, "5:2"}, {6, 5, "6:5"}, {7, 8, "7:8"}, {2, 1, "2:1"},
    };
    for (const auto& c : tuplets) {
        char out[8];
        tupletLabel(c.n, c.m, out);
        EXPECT_STREQ(out, c.label) << c.n << ":" << c.m;
    }
    struct {
        unsigned char passes;
        const char* label;
    } endings[] = {{1, "1."}, {2, "2."}, {3, "1.,2."}, {5, "1.,3."}, {0x84, "3.,8."}, {0xff, "1.,2.,3.,4.,5.,6.,7.,8."}};
    for (const auto& c : endings) {
        char out[24];
        endingLabel(c.passes, out);
        EXPECT_STREQ(out, c.label) << int(c.passes);
    }
}

// A tuplet's bracket stands over its members, from the first one's icon to
// the last one's, above the highest of them, with its number in a gap of
// its line; a group that the window's end cuts is open at the right.
TEST_F(MarksTest, TupletBracketSpansItsMembers)
{
    struct Case {
        const char *marked, *plain;
        unsigned first, last;     // drawn indices of the first and last member
        const char* label;
        bool closed;
    } cases[] = {
        {"C5q T3:2e D5e E5e F5e G5q", "C5q D5e E5e F5e G5q", 2, 4, "3", true},
        {"T5:2s Rs B4s C5s D5s G5s A4q", "Rs B4s C5s D5s G5s A4q", 1, 5, "5:2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        std::set<Pixel> d = added(c.marked, c.plain);
        ASSERT_FALSE(d.empty());
        // the bracket's line: the row with the most added pixels
        std::map<int, int> rows;
        for (const Pixel& p : d)
            rows[p.second]++;
        int line = std::max_element(rows.begin(), rows.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; })->first;
        int x1 = startX(c.first) + 2;
        int x2 = c.closed ? startX(c.last + 1) - 4 : startX(c.last + 1);
        int lmin = 9999, lmax = -1;
        for (const Pixel& p : d)
            if (p.second == line) {
                lmin = std::min(lmin, p.first);
                lmax = std::max(lmax, p.first);
            }
        EXPECT_EQ(lmin, x1);
        EXPECT_EQ(lmax, x2);
        // the hooks reach down from both ends (the right one when closed)
        EXPECT_TRUE(d.count({x1, line + 4}));
        EXPECT_EQ(d.count({x2, line + 4}) != 0, c.closed);
        // a gap in the line where the number stands, the number's pixels in it
        int mid = (x1 + x2) / 2;
        EXPECT_FALSE(d.count({mid, line}) && d.count({mid - 1, line}) && d.count({mid + 1, line}));
        int inGap = 0;
        for (const Pixel& p : d)
            if (p.second != line && std::abs(p.first - mid) <= textW(c.label) / 2 + 1 && std::abs(p.second - line) <= 5)
                inGap++;
        EXPECT_GT(inGap, 3);
        // above every member's icon
        for (const Pixel& p : d)
            EXPECT_LT(p.second, line + 5);
        EXPECT_LE(line - staff.wpt, MR_TUPLET_HIGH) << "above the staff";
    }

    // The window's end cuts the group: its bracket runs to the end of the
    // last member drawn, open there.
    std::string fill = "k0";
    for (int i = 0; i < 30; i++)
        fill += " C5q";
    std::set<Pixel> d = added(fill + " T3:2h E4h F4h G4h", fill + " E4h F4h G4h");
    ASSERT_LT(staff.notesShown, staff.numNotes);
    ASSERT_GE(staff.notesShown, 33) << "a member is drawn";
    int x1 = startX(31) + 2;
    int x2 = std::min(startX(staff.notesShown), staff.wpl + staff.wpw - 14);
    std::map<int, int> rows;
    for (const Pixel& p : d)
        rows[p.second]++;
    int line = std::max_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    EXPECT_TRUE(d.count({x1, line}) && d.count({x2, line}) && !d.count({x2 + 1, line}));
    EXPECT_TRUE(d.count({x1, line + 4}));
    EXPECT_FALSE(d.count({x2, line + 4})) << "open at the right";
}

// A hyphen stands between a syllable and the next one; an extender runs
// from its syllable under the notes that follow it, to the last one before
// the next syllable or a rest.
TEST_F(MarksTest, HyphensAndExtendersJoinTheSyllables)
{
    const int hyphenRow = lyricTop + 6, baseRow = lyricTop + 9;
    {
        load("L-:Hal C4q L:lo D4q");
        // the gap between the texts: find it from the drawn syllables
        int a = startX(1) + 7 + textW("Hal") - textW("Hal") / 2;    // end of "Hal"
        int b = startX(3) + 7 - textW("lo") / 2;                     // start of "lo"
        int hy = 0;
        for (int x = a; x < b; x++)
            hy += black(x, staff.wpt + hyphenRow);
        EXPECT_GE(hy, 2) << "a hyphen between " << a << " and " << b;
    }
    {
        std::set<Pixel> d = added("L_:long C4q D4q E4q L:x F4q Rq L_:o G4q Rq A4q", "C4q D4q E4q F4q Rq G4q Rq A4q");
        auto on = [&](int x) { return d.count({x, staff.wpt + baseRow}) != 0; };
        int from = startX(1) + 7 + textW("long") - textW("long") / 2 + 1;
        int to = startX(3) + 12;          // the head of E4q, the last note before "x"
        for (int x = from + 1; x <= to; x++)
            EXPECT_TRUE(on(x)) << "extender at " << x;
        for (int x = to + 1; x < startX(5) + 7 - textW("x") / 2; x++)
            EXPECT_FALSE(on(x)) << "the extender goes no further: " << x;
        // "o" before a rest: a short line after its text, ended by the rest
        int oEnd = startX(8) + 7 - textW("o") / 2 + textW("o");
        int n = 0;
        for (int x = oEnd; x < startX(9) + 8; x++)
            n += on(x);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 8);
    }
}

// Long syllables under quarter notes close together stay apart, each cut
// to the room it has, and the hyphens between them stay in sight; the
// first letters of each are kept.
TEST_F(MarksTest, CloseSyllablesStayApartWithTheirHyphens)
{
    const int hyphenRow = lyricTop + 6;
    struct Run {
        int from, to;
        bool hyphenOnly;    // black only on the hyphens' row
    };
    // the runs of black columns in the rows of the syllables
    auto runs = [&] {
        std::vector<Run> out;
        bool in = false;
        for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++) {
            bool any = false, off = false;
            for (int y = staff.wpt + lyricTop; y <= staff.wpt + lyricTop + 12; y++)
                if (black(x, y)) {
                    any = true;
                    off = off || y != staff.wpt + hyphenRow;
                }
            if (any && !in)
                out.push_back({x, x, !off});
            if (any) {
                out.back().to = x;
                out.back().hyphenOnly = out.back().hyphenOnly && !off;
            }
            in = any;
        }
        return out;
    };
    struct Case {
        const char* melody;
        unsigned texts, hyphens;
    } cases[] = {
        {"L:Hallelujah C4q L:magnificent D4q L:wonderful E4q L:la F4q", 4, 0},
        {"L-:Hallelujah C4q L-:magnificent D4q L-:wonderful E4q L:la F4q", 4, 3},
        {"L-:Hal C4q L-:le D4q L-:lu E4q L:jah F4q", 4, 3},
    };
    for (const Case& c : cases) {
        load(c.melody);
        std::vector<Run> r = runs();
        unsigned texts = 0, hyphens = 0;
        for (const Run& run : r)
            (run.hyphenOnly ? hyphens : texts)++;
        EXPECT_EQ(hyphens, c.hyphens) << c.melody;
        // a syllable's letters touch each other, so each is one run at least
        EXPECT_GE(texts, c.texts) << c.melody;
        // every note's head has the start of a syllable near it: none is
        // pushed away under the next note
        for (unsigned k = 0; k < 4; k++) {
            int head = startX(k) + 7;
            bool near = false;
            for (const Run& run : r)
                near = near || (!run.hyphenOnly && run.from <= head + 4 && run.to >= head - 4);
            EXPECT_TRUE(near) << c.melody << " note " << k;
        }
    }
    // a syllable of one character is kept whole: no syllable vanishes
    load("L:Hallelujah C4q L:x D4q");
    EXPECT_GE(runs().size(), 2u);
}

// An item appended after the window's last item, where a mark waits for it
// (a chord symbol or syllable for its value, a tuplet for its members, an
// ending for its bar line), shows as the whole melody drawn afresh shows it.
TEST_F(MarksTest, ItemsAppendedToWaitingMarksDrawAsTheWholeMelody)
{
    struct Case {
        const char *before, *appended;
    } cases[] = {
        {"C5q \"G7\"", "D5q"},
        {"C5q L-:la", "D5q"},
        {"C5q L-:la D5q", "L:lo"},
        {"C5q T3:2e D5e", "E5e"},
        {"C5q | E1/1 D5q", "|"},
        {"C5q L_:la D5q", "E5q"},
        {"C5q", "\"G7\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.appended);
        load(std::string(c.before) + " " + c.appended);
        std::vector<unsigned> whole = windowPixels();
        load(c.before);
        ASSERT_EQ(staff.insertAt(itemOf(c.appended), staff.numNotes), 1);
        EXPECT_TRUE(windowPixels() == whole);
    }
}

// The clicks of the tools find values and bar lines, never a mark: a mark
// is 0 pixels wide, so the note it belongs to answers at its place.
TEST_F(MarksTest, AClickFindsTheValueOfItsMarks)
{
    load("C5q \"G7\" L:la T3:2e D5e E5e F5e |");
    // drawn: C5q "G7" L:la T3:2e D5e ...
    for (int dx : {1, 10, 21})
        EXPECT_EQ(staff.itemAtX((unsigned short)(startX(4) - staff.wpl - staff.leftSP + dx)), 4) << dx;
    EXPECT_EQ(staff.itemAtX((unsigned short)(startX(4) - staff.wpl - staff.leftSP)), 0) << "the end of C5q";
}

// Marks in every order a tune file may hold them (an ending over more bars
// than follow, endings that overlap, a tuplet or a syllable with no value
// after it, groups cut by bar lines), drawn from every bar of the melody:
// nothing is drawn outside the window or on the indicator's strip.
TEST_F(MarksTest, AnyOrderOfMarksStaysInsideTheWindow)
{
    const char* tokens[] = {"C5q", "A6e", "C3s", "Rq", "Re.", "|", "|[", "|]", "|][", "|p", "E1/1", "E12/3",
                            "E3/9", "T3:2e", "T5:4s", "T2:3q", "\"G7\"", "\"F#m7b5/C#\"", "L-:la",
                            "L_:looooooooong", "L:x", "~", "k-3m", "6/8"};
    const int count = sizeof tokens / sizeof tokens[0];
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int run = 0; run < 60; run++) {
        std::string m = "k0";
        int n = 5 + int(next() % 80);
        for (int i = 0; i < n; i++)
            m += std::string(" ") + tokens[next() % count];
        SCOPED_TRACE(m);
        setfillstyle(SOLID_FILL, LIGHTGRAY);
        bar(0, 0, 639, 349);
        staff.setMelody(nullptr);
        staff.visible = 0;
        staff.activate();
        std::vector<unsigned> empty = aroundWindow();
        load(m);
        for (int bars = 0; bars < 25; bars++) {
            ASSERT_TRUE(aroundWindow() == empty) << "window from item " << staff.curNote;
            for (int y = staff.itemBottom() + 1; y <= staff.wpt + staff.wph; y++)
                for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
                    ASSERT_EQ(getpixel(x, y), WHITE) << "strip at " << x << "," << y << ", item " << staff.curNote;
            unsigned at = staff.curNote;
            ++staff;
            if (staff.curNote == at)
                break;
        }
    }
}
