// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the items: widths, ledger lines, key and time signatures,
// the preview protocol, the width list and the range highlight.
#include <cstdlib>
#include <memory>
#include <set>

#include "tests/staff/staff_fixture.h"

namespace {

bool black(int x, int y) { return getpixel(x, y) == 0; }

// Draws one item at window offset x on a fresh width list, in key keyBefore;
// its width.
unsigned drawOne(musicItem* m, unsigned x = 60, int keyBefore = 0)
{
    staff.numIW = 0;
    unsigned start = x;
    drawItem(m, x, keyBefore);
    return x - start;
}

// The pixels round the staff window's white inside: its frame, the menu bar,
// the buttons, the desktop.
std::vector<unsigned> aroundWindow()
{
    std::vector<unsigned> v;
    for (int y = 0; y < 350; y++)
        for (int x = 0; x < 640; x++)
            if (x < staff.wpl || x > staff.wpl + staff.wpw || y < staff.wpt || y > staff.wpt + staff.wph)
                v.push_back(getpixel(x, y));
    return v;
}

// Draws the empty staff on a light grey screen; what lies round its window.
std::vector<unsigned> emptyStaffAround()
{
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(0, 0, 639, 349);
    staff.setMelody(nullptr);
    staff.visible = 0;
    staff.activate();
    return aroundWindow();
}

} // namespace

struct WidthCase {
    const char* item;
    unsigned width;
};

TEST_F(StaffTest, EveryItemKindRecordsItsWidth)
{
    const WidthCase cases[] = {
        {"C5w", 17},  {"C5h", 17},   {"C5q", 17},   {"C5e", 22},   {"C5x", 22},
        {"C5q.", 21}, {"C5e..", 30}, {"G4h...", 29},
        {"Rw", 17},   {"Rw.", 21},   {"Rq..", 25},  {"Rx", 17},
        {"~", 0},
        {"|", 4},     {"|1", 6},     {"|2", 8},     {"|3", 10},    {"|6", 10},    {"|7", 12},
        {"#F5", 9},   {"bB4", 7},    {"nF5", 6},    {"xF5", 8},   {"bbB4", 11},
        {"k0", 0},    {"k2", 16},    {"k-3", 24},   {"k7", 56},
    };
    clearScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        std::unique_ptr<musicItem> m(itemOf(c.item));
        EXPECT_EQ(drawOne(m.get()), c.width);
        ASSERT_EQ(staff.nIW(), 1);
        EXPECT_EQ(staff.getIW(0), c.width);
    }
}

TEST_F(StaffTest, NoteBeforeTieDrawsTheArcButKeepsItsWidth)
{
    clearScreen();
    std::unique_ptr<musicItem> tied(chainOf("C5q ~ C5q"));
    std::unique_ptr<musicItem> plain(chainOf("C5q"));
    auto before = screen();
    EXPECT_EQ(drawOne(plain.get(), 100), 17u);
    auto noArc = screen();
    EXPECT_EQ(drawOne(tied.get(), 100), 17u);
    EXPECT_NE(screen(), noArc);
    EXPECT_NE(noArc, before);
}

struct LedgerCase {
    int level;
    std::set<int> lines;
};

TEST_F(StaffTest, LedgerLinesAboveAndBelowTheStaff)
{
    const LedgerCase cases[] = {
        {9, {10}},        {10, {10}},    {11, {}},       {16, {}},   {21, {}},
        {22, {22}},       {23, {22}},    {26, {26, 24, 22}},
        {4, {4, 6, 8, 10}}, {-1, {0, 2, 4, 6, 8, 10}}, {32, {32, 30, 28, 26, 24, 22}},
    };
    const int x = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        clearScreen();
        staff.ledger(x, (signed char)c.level, 0);
        for (int l = -2; l <= 34; l += 2) {
            int y = staff.wpt + 16 + 4 * l;
            bool expected = c.lines.count(l) > 0;
            EXPECT_EQ(black(staff.wpl + x + 7, y), expected) << "level " << l;
            if (expected) {
                EXPECT_TRUE(black(staff.wpl + x, y));
                EXPECT_TRUE(black(staff.wpl + x + 15, y));
                EXPECT_FALSE(black(staff.wpl + x + 16, y));
                EXPECT_FALSE(black(staff.wpl + x - 1, y));
            }
        }
    }
}

TEST_F(StaffTest, LedgerLinesInXorComeOffWhenDrawnAgain)
{
    load("C5q");
    auto before = screen();
    staff.ledger(200, 26, 1);
    EXPECT_NE(screen(), before);
    staff.ledger(200, 26, 1);
    EXPECT_EQ(screen(), before);
}

TEST_F(StaffTest, NoteOnLevel26DrawsThreeLedgerLines)
{
    clearScreen();
    std::unique_ptr<musicItem> m(itemOf("F3q")); // level 26 under the treble clef
    drawOne(m.get(), 100);
    for (int l : {22, 24, 26})
        EXPECT_TRUE(black(staff.wpl + 100 + 15, staff.wpt + 16 + 4 * l)) << l;
    EXPECT_FALSE(black(staff.wpl + 100 + 15, staff.wpt + 16 + 4 * 28));
}

TEST_F(StaffTest, ItemsFarOffTheStaffStayInsideTheWindow)
{
    // Notes carried far above and below the staff, and a long key change
    // at the right end of the window, leave everything round the window's
    // white inside (its frame, the menu bar, the buttons, the desktop) as
    // the empty staff left it: nothing there is cleared by a redraw.
    std::string longKey = "k7";
    for (int i = 0; i < 27; i++)
        longKey += " C5q";
    longKey += " k-7";
    for (const std::string& m : {std::string("k0 C12q B0w.. D15x.. C0e G9q xC13 C13q ~ C13q"), longKey}) {
        SCOPED_TRACE(m);
        auto empty = emptyStaffAround();
        load(m);
        ASSERT_EQ(staff.notesShown, staff.numNotes);
        EXPECT_TRUE(aroundWindow() == empty);
    }
}

TEST_F(StaffTest, ItemsLeaveTheFrameAndTheIndicatorStripAlone)
{
    // The staff clears only its white inside before it draws the melody
    // again, and the tools erase the item indicator at its foot by drawing
    // it white: whatever an item puts on the frame stays there until a
    // repaint, and whatever it puts on the indicator's strip is cut by the
    // next erase.  Stems of the highest and lowest notes that can be placed,
    // notes carried far off the staff, and wide items at the right end (a
    // three-digit time signature, rests and notes with seven dots) are
    // tried at every position near the end of the window.
    auto stripIsWhite = [] {
        for (int y = staff.itemBottom() + 1; y <= staff.wpt + staff.wph; y++)
            for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
                if (getpixel(x, y) != WHITE)
                    return false;
        return true;
    };
    std::vector<std::string> melodies = {"k0 D7h D7q D7e C7h D7w G2h G2q G2x A2h", "k0 C1q B0w.. D0x.. C0e G9q C13q"};
    for (const char* last : {"255/255", "8/128", "Rq.......", "Rx.......", "C5e.......", "C1w......."})
        for (int fill = 28; fill <= 31; fill++)
            for (int bars = 0; bars <= 4; bars++) {     // 17 pixels a note, 4 a bar line
                std::string m = "k0";
                for (int i = 0; i < fill; i++)
                    m += " C5q";
                for (int i = 0; i < bars; i++)
                    m += " |";
                melodies.push_back(m + " " + last);
            }
    for (const std::string& m : melodies) {
        SCOPED_TRACE(m);
        auto empty = emptyStaffAround();
        load(m);
        EXPECT_TRUE(aroundWindow() == empty);
        EXPECT_TRUE(stripIsWhite());
    }
}

// Under the bass clef the bottom line is G2 and the top line A3; middle C
// takes the first ledger line above the staff.  A note under the bass clef
// is drawn exactly as the treble note on the same level, and an accidental
// item likewise.
TEST_F(StaffTest, BassClefReadsAsABassClef)
{
    struct Case {
        const char *bass, *treble;
        int level;
    } cases[] = {
        {"G2q", "E4q", 20},  // bottom line
        {"A3q", "F5q", 12},  // top line
        {"F3q", "D5q", 14},  // fourth line, where the clef's dots sit
        {"C4q", "A5q", 10},  // middle C, first ledger line above
        {"E2q", "C4q", 22},  // first ledger line below
        {"C2e", "A3e", 24},
        {"F5h", "D7h", 0},   // top of the active area
        {"#C4", "#A5", 10},
        {"bB2", "bG4", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bass);
        load(c.treble);
        auto treble = screen();
        auto* t = staff.first;
        int x = xOf(0);
        if (t->type() == Tnote) {
            EXPECT_EQ(noteLevel(static_cast<noteObj*>(t)->getPitch(), static_cast<noteObj*>(t)->getOctave()), c.level);
        }

        staff.toggleClef();
        EXPECT_EQ(clefFD, F);
        load(c.bass);
        auto* n = staff.first;
        if (n->type() == Tnote) {
            EXPECT_EQ(noteLevel(static_cast<noteObj*>(n)->getPitch(), static_cast<noteObj*>(n)->getOctave()), c.level);
            // Middle C's ledger line above the bass staff, none below.
            if (c.level == 10) {
                EXPECT_TRUE(black(x + 1, staff.wpt + 16 + 4 * 10));
                EXPECT_FALSE(black(x + 1, staff.wpt + 16 + 4 * 22));
            }
        }
        // Only the clef differs: compare the staff right of it.
        std::vector<unsigned char> a(imagesize(x - 1, staff.wpt, staff.wpl + 200, staff.wpt + staff.wph));
        std::vector<unsigned char> b(a.size());
        getimage(x - 1, staff.wpt, staff.wpl + 200, staff.wpt + staff.wph, a.data());
        staff.toggleClef();
        load(c.treble);
        getimage(x - 1, staff.wpt, staff.wpl + 200, staff.wpt + staff.wph, b.data());
        EXPECT_EQ(a, b);
        EXPECT_EQ(screen(), treble);
    }
}

// Toggling the clef keeps every pitch and moves the items: twelve levels up
// into the bass staff, twelve down again.
TEST_F(StaffTest, TogglingTheClefKeepsThePitchesAndMovesTheItems)
{
    load("C4q #F4 F4q");
    const std::string before = text();
    EXPECT_EQ(noteLevel(C, 4), 22);
    staff.toggleClef();
    EXPECT_EQ(staff.getClef(), 1);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(noteLevel(C, 4), 10);
    EXPECT_EQ(noteLevel(F, 4), 7);
    // The head of middle C now stands on the ledger line above the staff.
    int x = xOf(0);
    EXPECT_TRUE(black(x + 1, staff.wpt + 16 + 4 * 10));
    EXPECT_FALSE(black(x + 1, staff.wpt + 16 + 4 * 22));
    staff.toggleClef();
    EXPECT_EQ(staff.getClef(), 0);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(noteLevel(C, 4), 22);
    EXPECT_TRUE(black(x + 1, staff.wpt + 16 + 4 * 22));
}

struct Sign {
    accEnum acc;
    pitchEnum letter;
    unsigned octave;
};

struct KeyCase {
    int from, to;
    std::vector<Sign> signs;
};

TEST_F(StaffTest, KeySignatureCancelsTheOldKeyAndDrawsTheNew)
{
    const KeyCase cases[] = {
        {3, -1, {{natural, F, 5}, {natural, C, 5}, {natural, G, 5}, {flat, B, 4}}},
        {3, 1, {{natural, C, 5}, {natural, G, 5}, {sharp, F, 5}}},
        {-2, 0, {{natural, B, 4}, {natural, E, 5}}},
        {-3, -1, {{natural, E, 5}, {natural, A, 4}, {flat, B, 4}}},
        {-2, 2, {{natural, B, 4}, {natural, E, 5}, {sharp, F, 5}, {sharp, C, 5}}},
        {0, 0, {}},
        {1, 3, {{sharp, F, 5}, {sharp, C, 5}, {sharp, G, 5}}},
        {0, 7, {{sharp, F, 5}, {sharp, C, 5}, {sharp, G, 5}, {sharp, D, 5},
                {sharp, A, 4}, {sharp, E, 5}, {sharp, B, 4}}},
        {0, -7, {{flat, B, 4}, {flat, E, 5}, {flat, A, 4}, {flat, D, 5},
                 {flat, G, 4}, {flat, C, 5}, {flat, F, 4}}},
    };
    const unsigned x = 120;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        clearScreen();
        for (size_t i = 0; i < c.signs.size(); i++)
            showAcc(x + 8 * i, c.signs[i].acc, c.signs[i].letter, c.signs[i].octave);
        auto expected = screen();

        clearScreen();
        current_key.set(-7);    // drawing takes the key before from its caller alone
        keyChangeObj k((char)c.to);
        EXPECT_EQ(drawOne(&k, x, c.from), 8 * c.signs.size());
        EXPECT_EQ(screen(), expected);
        EXPECT_EQ(current_key.sharps, -7) << "drawing changes no key in force";
    }
}

// Key signatures keep their usual bass positions: sharps from F on the
// fourth line, flats from B on the second, each sign two levels below its
// treble place; cancelling naturals likewise.
TEST_F(StaffTest, KeySignatureUnderTheBassClefSitsTwoLevelsLower)
{
    const unsigned x = 120;
    const int left = staff.wpl + x, top = staff.wpt, right = left + 70, bottom = staff.wpt + 150;
    struct Case {
        int from, to;
    } cases[] = {{0, -4}, {0, 7}, {0, -7}, {0, 1}, {0, -1}, {3, -1}, {-2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        std::vector<unsigned char> treble(imagesize(left, top, right, bottom));
        std::vector<unsigned char> bass(treble.size());
        keyChangeObj k((char)c.to);

        clefFD = D;
        clearScreen();
        unsigned wt = drawOne(&k, x, c.from);
        getimage(left, top, right, bottom - 8, treble.data());
        clefFD = F;
        clearScreen();
        EXPECT_EQ(drawOne(&k, x, c.from), wt);
        getimage(left, top + 8, right, bottom, bass.data());
        clefFD = D;
        EXPECT_EQ(treble, bass);
    }
    // The first sharp on the fourth line (F3), the first flat on the second
    // line (B2): drawn as the accidental items of those notes are.
    for (int s : {1, -1}) {
        clefFD = F;
        clearScreen();
        keyChangeObj k((char)s);
        drawOne(&k, x);
        auto sig = screen();
        clearScreen();
        showAcc(x, s > 0 ? sharp : flat, s > 0 ? F : B, s > 0 ? 3 : 2);
        EXPECT_EQ(screen(), sig) << s;
        EXPECT_EQ(noteLevel(F, 3), 14);
        EXPECT_EQ(noteLevel(B, 2), 18);
        clefFD = D;
    }
}

TEST_F(StaffTest, TimeSignatureCentresBothNumbersInOneColumn)
{
    struct {
        unsigned bpm, nwb;
        const char *up, *low;
    } cases[] = {{12, 8, "12", "8"}, {3, 4, "3", "4"}, {2, 16, "2", "16"}};
    const unsigned x = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up);
        clearScreen();
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
        setcolor(0);
        int wu = textwidth(c.up), wl = textwidth(c.low);
        int w = wu > wl ? wu : wl;
        ASSERT_GT(w, 0);
        outtextxy(staff.wpl + x + 4 + (w - wu) / 2, staff.wpt + 60, c.up);
        outtextxy(staff.wpl + x + 4 + (w - wl) / 2, staff.wpt + 76, c.low);
        auto expected = screen();

        clearScreen();
        current_time.set(1, 2);
        timeChangeObj t(c.bpm, c.nwb);
        EXPECT_EQ(drawOne(&t, x), unsigned(4 + w));
        EXPECT_EQ(screen(), expected);
        EXPECT_EQ(current_time.bpm, 1) << "drawing changes no time in force";
        EXPECT_EQ(current_time.nwb, 2);
    }
}

TEST_F(StaffTest, BarLineStrokesStandWhereTheirKindSays)
{
    struct {
        unsigned kind;
        std::vector<int> blackCols;
        std::vector<int> whiteCols;
    } cases[] = {
        {0, {2}, {1, 3}},
        {1, {1, 2, 3}, {0, 4}},
        {2, {2, 6}, {3, 5, 7}},
        {3, {1, 2, 3, 6}, {4, 5, 7}},
        {6, {2, 5, 6, 7}, {3, 4}},
        {7, {1, 2, 3, 5, 6, 7}, {4, 8}},
    };
    const unsigned x = 100;
    const int y = staff.wpt + 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        clearScreen();
        barLineObj b((unsigned char)c.kind);
        drawOne(&b, x);
        for (int col : c.blackCols)
            EXPECT_TRUE(black(staff.wpl + x + col, y)) << col;
        for (int col : c.whiteCols)
            EXPECT_FALSE(black(staff.wpl + x + col, y)) << col;
        EXPECT_TRUE(black(staff.wpl + x + 2, staff.wpt + 64));
        EXPECT_TRUE(black(staff.wpl + x + 2, staff.wpt + 96));
        EXPECT_FALSE(black(staff.wpl + x + 2, staff.wpt + 63));
        EXPECT_FALSE(black(staff.wpl + x + 2, staff.wpt + 97));
    }
}

TEST_F(StaffTest, PreviewLeavesTheStaffAsItWasAndRecordsNothing)
{
    load("k0 4/4 C5q D5q");
    auto before = screen();
    unsigned char n = staff.nIW();
    for (const char* t : {"A3q", "C6h.", "Rw.", "G4e"}) {
        SCOPED_TRACE(t);
        std::unique_ptr<musicItem> m(itemOf(t));
        auto* r = static_cast<restObj*>(m.get());
        savedArea cap(iconWidth(4) + 8, 23 + 2);
        ASSERT_TRUE((void*)cap);
        unsigned x = 300;
        drawItem(r, x, 0, &cap);
        EXPECT_EQ(x, 300u);
        EXPECT_EQ(staff.nIW(), n);
        EXPECT_NE(screen(), before);
        cap.replace();
        if (m->type() == Tnote) {
            auto* note = static_cast<noteObj*>(m.get());
            staff.ledger(300, (signed char)noteLevel(note->getPitch(), note->getOctave()), 1);
        }
        EXPECT_EQ(screen(), before);
    }
}

TEST_F(StaffTest, WindowIndexFromOffset)
{
    const unsigned char widths[] = {0, 17, 4, 0, 22};
    staff.numIW = 0;
    for (unsigned char w : widths)
        staff.addIW(w);
    struct {
        unsigned short x;
        unsigned char index;
    } cases[] = {
        {0, 0},   {1, 1},   {17, 1},  {18, 2},  {21, 2}, {22, 4},
        {43, 4},  {44, WI_AFTER_LAST}, {500, WI_AFTER_LAST}, {65001, WI_BEFORE_FIRST},
        {65535, WI_BEFORE_FIRST}, {65000, WI_AFTER_LAST},
    };
    for (const auto& c : cases)
        EXPECT_EQ(staff.itemAtX(c.x), c.index) << c.x;
}

TEST_F(StaffTest, WidthListHoldsSeventyEntries)
{
    staff.numIW = 0;
    for (int i = 0; i < 80; i++)
        EXPECT_EQ(staff.addIW(10), 10u);
    EXPECT_EQ(staff.nIW(), 70);
    EXPECT_EQ(staff.getIW(69), 10);
    EXPECT_EQ(staff.getIW(70), 0);
    EXPECT_EQ(staff.itemAtX(700), 69);
    EXPECT_EQ(staff.itemAtX(701), WI_AFTER_LAST);
}

TEST_F(StaffTest, RangeHighlightCoversItsItemsAndComesOffAgain)
{
    load("k0 4/4 C5q ~ C5q | E5h");
    auto before = screen();
    // Window items: K0 0, T4/4 1, qC5 2, ~ 3, qC5 4, | 5, hE5 6.
    staff.invertRange(2, 2);
    int left = xOf(2) - 1;
    int y = staff.wpt + 2;
    EXPECT_FALSE(black(left - 1, y));
    EXPECT_TRUE(black(left, y));
    EXPECT_TRUE(black(left + 16, y));
    EXPECT_FALSE(black(left + 17, y));
    staff.invertRange(2, 2);
    EXPECT_EQ(screen(), before);

    staff.invertRange(6, 0);
    EXPECT_NE(screen(), before);
    staff.invertRange(0, 6);
    EXPECT_EQ(screen(), before);

    staff.invertRange(3, 3); // the tie alone has no width
    EXPECT_EQ(screen(), before);
}

TEST_F(StaffTest, NoRangeRemovesTheHighlightOnlyWhenActive)
{
    load("C5q D5q E5q");
    auto before = screen();
    staff.setRange(2, 0);
    EXPECT_EQ(staff.rng1, 0);
    EXPECT_EQ(staff.rng2, 2);
    EXPECT_TRUE(staff.hasRange());
    EXPECT_EQ(screen(), before); // setRange draws nothing
    staff.invertRange();
    staff.noRange();
    EXPECT_FALSE(staff.hasRange());
    EXPECT_EQ(screen(), before);

    staff.setRange(0, 1);
    staff.deactivate();
    staff.noRange();
    EXPECT_FALSE(staff.hasRange());
    EXPECT_EQ(screen(), before);
}

TEST_F(StaffTest, LeadingSignaturesAndEmptyMelody)
{
    staff.stKey.set(2);
    staff.stTime.set(3, 4);
    staff.activate();
    staff.showMelody(0);
    EXPECT_EQ(staff.notesShown, 0);
    EXPECT_EQ(staff.nIW(), 0);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    EXPECT_EQ(staff.leftSP, 40u + 16 + 4 + textwidth("3"));

    // A melody that begins with its key and time draws them as items.
    load("k-2 6/8 C5q");
    EXPECT_EQ(staff.leftSP, 40u);
    EXPECT_EQ(staff.notesShown, 3);
    EXPECT_EQ(staff.getIW(0), 16);
    // Nothing stands before the head: the key and time before it stay
    // C major and 4/4.
    EXPECT_EQ(staff.stKey.sharps, 0);
    EXPECT_EQ(staff.stTime.bpm, 4);

    // A melody that begins with its key alone: clef, key, then the leading
    // time, which belongs to the key's width.
    load("k-1 C5q");
    EXPECT_EQ(staff.leftSP, 40u);
    EXPECT_EQ(staff.notesShown, 2);
    EXPECT_EQ(staff.nIW(), 2);
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 2);
    EXPECT_EQ(staff.getIW(0), 8 + 4 + textwidth("4"));
    int digits = 0, flatInk = 0;
    for (int x = staff.wpl + 40; x < staff.wpl + 48; x++)
        for (int y = staff.wpt; y < staff.wpt + staff.wph; y++)
            flatInk += getpixel(x, y) == 0 && (y - staff.wpt - 64) % 8 != 0;
    for (int x = staff.wpl + 48; x < staff.wpl + 48 + 4 + textwidth("4"); x++)
        for (int y = staff.wpt + 60; y < staff.wpt + 96; y++)
            digits += getpixel(x, y) == 0 && (y - staff.wpt - 64) % 8 != 0;
    EXPECT_GT(flatInk, 0) << "the flat first";
    EXPECT_GT(digits, 0) << "then the time";

    // The leading key is drawn on its own, whatever key the last drawing
    // left current.
    load("C5q k3 C5q");
    unsigned lead = staff.leftSP;
    staff.show(0);
    staff.showMelody(0);
    EXPECT_EQ(staff.leftSP, lead);
    EXPECT_EQ(current_key.sharps, 3);
}

TEST_F(StaffTest, OneBarDrawingStopsAtTheNextBarLine)
{
    load("| C5q D5q | E5q");
    staff.show(0);
    staff.showMelody(1);
    EXPECT_EQ(staff.notesShown, 3);
}

// Writes the rendered staff to MELODECK_STAFF_PNG when it is set, for a look
// at the engraving: the melody of MELODECK_STAFF_MELODY or a sampler of
// every kind of item, under the bass clef when MELODECK_STAFF_BASS is set.
TEST_F(StaffTest, RenderedStaffPicture)
{
    const char* path = std::getenv("MELODECK_STAFF_PNG");
    if (!path)
        GTEST_SKIP();
    const char* m = std::getenv("MELODECK_STAFF_MELODY");
    if (std::getenv("MELODECK_STAFF_BASS"))
        staff.toggleClef();
    load(m ? m
           : "k-3 3/4 C5w D4h. A5q | E4e ~ E4e C6s F4t B3x G5q. | Rw Rh Rq. Re Rs Rt Rx | "
             "#F5 F5q bB4 B4q nF5 F5h xC5 C5q bbE4 E4q |3 k2 12/8 C4q |6 A3h |7");
    EXPECT_EQ(headless::writePNG(path), 0);
}
