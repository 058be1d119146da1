// SPDX-License-Identifier: GPL-3.0-or-later
// Editing the melody through the staff: insertion at a pointer position,
// erasing with its tie and bar-line rules, key and time at the head,
// replacing and exchanging the melody, bar lines, ties, cutting and copying.
#include <memory>

#include "tests/staff/staff_fixture.h"

namespace {

int leftOfItems() { return staff.wpl + 1; }
int rightOfItems() { return staff.wpl + staff.wpw - 5; }

void expectCounted()
{
    EXPECT_EQ(staff.numNotes, staff.first ? staff.first->numItems() : 0u);
    EXPECT_TRUE(barsLinked(staff.first));
    if (staff.first)
        EXPECT_EQ((*staff.first)[staff.curNote], staff.cur);
    else
        EXPECT_EQ(staff.cur, nullptr);
}

} // namespace

TEST_F(StaffTest, InsertIntoTheEmptyMelody)
{
    staff.activate();
    staff.insert(itemOf("C5q"), 300);
    EXPECT_EQ(text(), "C5q");
    EXPECT_EQ(staff.notesShown, 1);
    expectCounted();
}

struct InsertCase {
    const char* melody;
    int steps;      // window moves forward before inserting
    int where;      // -1 left of the items, -2 right of them, else an item index
    const char* ins;
    const char* result;
    unsigned curNote;
};

const InsertCase insertCases[] = {
    {"C5q D5q E5q", 0, 1, "A4q", "C5q D5q A4q E5q", 0},
    {"C5q D5q E5q", 0, -1, "A4q", "A4q C5q D5q E5q", 0},
    {"C5q | D5q | E5q", 0, -1, "|2", "|2 C5q | D5q | E5q", 0},
    {"C5q | D5q | E5q", 2, -1, "A4q", "C5q | D5q A4q | E5q", 3},
    {"C5q | D5q | E5q", 1, 1, "|", "C5q | D5q | | E5q", 1},
    {"C5q D5q", 0, -2, "A4q", "C5q D5q A4q", 0},
    {"C5q | D5q E5q", 0, 0, "F5q G5q | A5q", "C5q F5q G5q | A5q | D5q E5q", 0},
    // A tie that no longer joins equal notes goes.
    {"C5q ~ C5q", 0, 0, "D5q", "C5q D5q C5q", 0},
};

TEST_F(StaffTest, InsertAtPointerPositions)
{
    for (const auto& c : insertCases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        int x = c.where == -1 ? leftOfItems() : c.where == -2 ? rightOfItems() : xOf(c.where);
        musicItem* ins = chainOf(c.ins);
        staff.insert(ins, x);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.curNote, c.curNote);
        if (c.where == -1) {
            EXPECT_EQ(staff.cur, ins);
        }
        expectCounted();
    }
}

TEST_F(StaffTest, InsertRightOfTheItemsAppendsAtTheVeryEnd)
{
    std::string s = "k0 4/4";
    for (int i = 0; i < 40; i++)
        s += " C5q";
    load(s);
    unsigned shown = staff.notesShown;
    unsigned widths = staff.nIW();
    staff.insert(itemOf("A4q"), rightOfItems());
    EXPECT_EQ(tokenOf(staff.first->getLast()), "A4q");
    EXPECT_EQ(staff.numNotes, 43u);
    // No room left in the window: not drawn, but counted as shown.
    EXPECT_EQ(staff.notesShown, shown + 1);
    EXPECT_EQ(staff.nIW(), widths);

    load("C5q D5q");
    unsigned dx = staff.drawX;
    staff.insert(itemOf("A4e"), rightOfItems());
    EXPECT_EQ(staff.drawX, dx + 22);
    EXPECT_EQ(staff.nIW(), 3);
    EXPECT_EQ(staff.notesShown, 3);
}

TEST_F(StaffTest, AppendingThatRemovesATieRedrawsTheWindow)
{
    // A pasted lone tie joins nothing and goes at once; a tie that joined
    // nothing already (read from a file) goes with the next insertion.
    // Either way the width list must match the chain again, so that the
    // next press lands on the item drawn under it.
    const struct {
        const char* melody;
        const char* ins;
        const char* result;
    } cases[] = {
        {"C5q D5q", "~", "C5q D5q"},
        {"C5q ~ D5q", "E5q", "C5q D5q E5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        staff.insert(itemOf(c.ins), rightOfItems());
        EXPECT_EQ(text(), c.result);
        unsigned n = staff.numNotes;
        EXPECT_EQ(staff.notesShown, n);
        EXPECT_EQ(staff.nIW(), n);
        staff.insert(itemOf("A4q"), xOf(n - 1));
        EXPECT_EQ(tokenOf(staff.first->getLast()), "A4q");
        expectCounted();
    }
}

struct EraseCase {
    const char* melody;
    int steps;
    int z;
    const char* result;
};

// The keyboard inserts at a chain position: the melody, the window and the
// screen come out as the pointer's insertion at the same place leaves them.
// The place before the window start is the pointer's alone (the keyboard
// moves the window first), and the keyboard reaches an item drawn with no
// width, which the pointer cannot press.
TEST_F(StaffTest, InsertAtChainPositionsAsThePointerWould)
{
    for (const auto& c : insertCases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        unsigned n = c.where == -2 ? staff.numNotes : c.where == -1 ? staff.curNote : staff.curNote + c.where + 1;
        if (c.where == -1 && staff.curNote > 0) {
            std::unique_ptr<musicItem> ins(chainOf(c.ins));
            EXPECT_EQ(staff.insertAt(ins.get(), n), 0);
            EXPECT_EQ(text(), c.melody);
            continue;
        }
        int x = c.where == -1 ? leftOfItems() : c.where == -2 ? rightOfItems() : xOf(c.where);
        staff.insert(chainOf(c.ins), x);
        auto byPointer = screen();
        unsigned shown = staff.notesShown;

        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        ASSERT_EQ(staff.insertAt(chainOf(c.ins), n), 1);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.curNote, c.curNote);
        EXPECT_EQ(staff.notesShown, shown);
        EXPECT_EQ(screen(), byPointer);
        expectCounted();
    }

    // A key change to the key in force is drawn with no width.
    load("C5q k0 D5q");
    ASSERT_EQ(staff.getIW(1), 0);
    EXPECT_EQ(staff.insertAt(itemOf("E5q"), 2), 1);
    EXPECT_EQ(text(), "C5q k0 E5q D5q");
    expectCounted();

    // Past the drawn items (the window starts later) nothing is placed.
    load("C5q | D5q | E5q");
    ++staff;
    std::unique_ptr<musicItem> early(itemOf("A4q"));
    EXPECT_EQ(staff.insertAt(early.get(), 1), 0);
    EXPECT_EQ(text(), "C5q | D5q | E5q");
}

TEST_F(StaffTest, EraseWithItsTiesAndBarLines)
{
    const EraseCase cases[] = {
        {"C5q ~ C5q", 0, 2, "C5q"},
        {"C5q ~ C5q", 0, 0, "C5q"},
        {"D5q C5q ~ C5q", 0, 1, "D5q C5q"},
        {"C5q ~ | C5q", 0, 3, "C5q |"},
        {"C5q | D5q", 0, 2, "C5q |"},
        {"C5q | D5q | E5q |", 0, 1, "C5q D5q | E5q |"},
        {"C5q | D5q | E5q |", 1, 2, "C5q | D5q E5q |"},
        {"C5q | D5q | E5q |", 1, 0, "C5q D5q | E5q |"},
        {"| C5q | D5q", 0, 0, "C5q | D5q"},
        {"C5q", 0, 0, ""},
        // A window that starts with a tie: the note after it goes alone.
        {"~ C5q D5q", 0, 1, "~ D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.melody) + " z " + std::to_string(c.z));
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        EXPECT_EQ(staff.removeItem(xOf(c.z)), 1);
        EXPECT_EQ(text(), c.result);
        expectCounted();
    }
}

// The keyboard erases the drawn item at a chain position as the pointer does;
// items outside the window are left alone.
TEST_F(StaffTest, EraseAtChainPositions)
{
    struct {
        const char* melody;
        int steps;
        unsigned n;
        int done;
        const char* result;
    } cases[] = {
        {"C5q ~ C5q", 0, 2, 1, "C5q"},
        {"C5q ~ | C5q", 0, 3, 1, "C5q |"},
        {"C5q | D5q | E5q |", 1, 1, 1, "C5q D5q | E5q |"},
        {"C5q | D5q | E5q |", 1, 3, 1, "C5q | D5q E5q |"},
        {"C5q k0 D5q", 0, 1, 1, "C5q D5q"},
        {"C5q | D5q | E5q |", 1, 0, 0, "C5q | D5q | E5q |"},
        {"C5q D5q", 0, 2, 0, "C5q D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.melody) + " n " + std::to_string(c.n));
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        EXPECT_EQ(staff.eraseAt(c.n), c.done);
        EXPECT_EQ(text(), c.result);
        expectCounted();
    }
    staff.setMelody(nullptr);
    EXPECT_EQ(staff.eraseAt(0), 0);
}

TEST_F(StaffTest, EraseOutsideTheItemsDoesNothing)
{
    load("C5q D5q");
    EXPECT_EQ(staff.removeItem(leftOfItems()), 0);
    EXPECT_EQ(staff.removeItem(rightOfItems()), 0);
    EXPECT_EQ(text(), "C5q D5q");
    staff.setMelody(nullptr);
    EXPECT_EQ(staff.removeItem(300), 0);
}

TEST_F(StaffTest, ErasingTheLastWindowStartMovesTheWindowToTheLastBar)
{
    load("C5q | D5q |");
    ++staff;
    ++staff;
    ASSERT_EQ(staff.curNote, 3u);
    EXPECT_EQ(staff.removeItem(xOf(0)), 1);
    EXPECT_EQ(text(), "C5q | D5q");
    EXPECT_EQ(staff.curNote, 1u);
    expectCounted();
}

TEST_F(StaffTest, WindowMovedBackByAnEraseTakesTheKeyInForceThere)
{
    // The measure the window falls back to begins in C major and changes
    // to two sharps; its leading signature must be C major again.
    load("k0 C5q | k2 D5q |");
    ++staff;
    ++staff;
    ASSERT_EQ(staff.stKey.sharps, 2);
    EXPECT_EQ(staff.removeItem(xOf(0)), 1);
    EXPECT_EQ(staff.curNote, 2u);
    EXPECT_EQ(staff.stKey.sharps, 0);
    expectCounted();
}

struct HeadCase {
    const char* melody;
    const char* ins;
    int t;
    int placed;
    const char* result;
};

TEST_F(StaffTest, KeyAndTimeAtTheHeadOfAShortMelody)
{
    const HeadCase cases[] = {
        {"", "k2", 0, 1, "k2"},
        {"3/4", "k2", 0, 1, "k2 3/4"},
        {"k0 4/4", "k2", 0, 1, "k2 4/4"},
        {"k0", "k-1", 0, 1, "k-1"},
        {"k0 C5q", "k2", 0, 0, "k0 C5q"},
        {"k0 4/4", "3/4", 1, 1, "k0 3/4"},
        {"k0 C5q", "3/4", 1, 1, "k0 3/4 C5q"},
        {"4/4", "6/8", 1, 1, "6/8"},
        {"C5q D5q", "6/8", 1, 0, "C5q D5q"},
        {"k0 C5q D5q", "k2", 0, 0, "k0 C5q D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        staff.setMelody(chainOf(c.melody));
        musicItem* ins = itemOf(c.ins);
        int r = staff.insertSignature(ins, c.t);
        EXPECT_EQ(r, c.placed);
        if (!r)
            delete ins;
        EXPECT_EQ(text(), c.result);
        expectCounted();
    }
}

TEST_F(StaffTest, NewTimeReplacesTheTimeTheWindowStartsAt)
{
    staff.setMelody(chainOf("k0 4/4"));
    staff.cur = staff.first->next();
    staff.curNote = 1;
    musicItem* t = itemOf("3/4");
    EXPECT_EQ(staff.insertSignature(t, 1), 1);
    EXPECT_EQ(staff.cur, t);
    EXPECT_EQ(text(), "k0 3/4");
    expectCounted();
}

TEST_F(StaffTest, SetAndSwapMelody)
{
    load("C5q | D5q");
    ++staff;
    staff.setMelody(chainOf("E5q F5q G5q"));
    EXPECT_EQ(staff.curNote, 0u);
    expectCounted();

    // A chain from the clipboard still links into another melody.
    std::unique_ptr<musicItem> other(chainOf("A4q | B4q |"));
    musicItem* clip = copyList(other.get());
    staff.swapMelody(clip);
    EXPECT_EQ(text(), "A4q | B4q |");
    EXPECT_EQ(textOf(clip), "E5q F5q G5q");
    expectCounted();
    delete clip;

    musicItem* none = nullptr;
    staff.swapMelody(none);
    EXPECT_EQ(staff.numNotes, 0u);
    EXPECT_EQ(staff.cur, nullptr);
    delete none;
}

TEST_F(StaffTest, AutomaticBarLinesFromTheWindowStart)
{
    struct {
        const char* melody;
        int on;
        const char* result;
    } cases[] = {
        {"C5q D5q E5q F5q G5q", 1, "C5q D5q E5q F5q | G5q"},
        {"C5q D5q E5q F5q G5q", 0, "C5q D5q E5q F5q G5q"},
        {"C5h. D5h", 1, "C5h. D5q ~ | D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.bAutoBar = c.on;
        staff.autoBar(0);
        EXPECT_EQ(text(), c.result);
        expectCounted();
    }
}

TEST_F(StaffTest, CrunchTiesKeepsTheWindowInTheMelody)
{
    load("C5q ~ C5q | D5q");
    EXPECT_EQ(staff.crunchTies(), 1);
    EXPECT_EQ(text(), "C5h | D5q");
    expectCounted();

    // The window starts at the second note of a tied run, which the merge
    // removes.
    load("E5q | C5q ~ C5q");
    staff.cur = (*staff.first)[4];
    staff.curNote = 4;
    EXPECT_EQ(staff.crunchTies(), 1);
    EXPECT_EQ(text(), "E5q | C5h");
    expectCounted();

    staff.setMelody(nullptr);
    EXPECT_EQ(staff.crunchTies(), 0);
}

struct CutCase {
    const char* melody;
    int steps;
    unsigned char a, b;
    const char* cut;
    const char* left;
    unsigned curNote;
};

TEST_F(StaffTest, CutTheSelectedRange)
{
    const CutCase cases[] = {
        {"C5q D5q E5q F5q |", 0, 0, 2, "C5q D5q E5q", "F5q |", 0},
        {"C5q D5q | E5q F5q | G5q A5q B5q C6q", 2, 0, 2, "| G5q A5q",
         "C5q D5q | E5q F5q B5q C6q", 2},
        {"C5q D5q E5q F5q", 0, 1, 2, "D5q E5q", "C5q F5q", 0},
        {"C5q ~ C5q D5q", 0, 2, 2, "C5q", "C5q D5q", 0},
        {"C5q D5q", 0, 0, 1, "C5q D5q", "", 0},
        {"k2 C5q | D5q k3 E5q | F5q", 2, 0, 0, "|", "k2 C5q | D5q k3 E5q F5q", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        staff.setRange(c.a, c.b);
        musicItem* cut = staff.extractRange();
        EXPECT_EQ(textOf(cut), c.cut);
        EXPECT_EQ(text(), c.left);
        EXPECT_EQ(staff.curNote, c.curNote);
        expectCounted();
        delete cut;
        staff.rngB = 0;
    }
}

TEST_F(StaffTest, CutMovesBackOverAMeasureWithAKeyChange)
{
    load("k2 C5q | D5q k3 E5q | F5q");
    ++staff;
    ++staff;
    ASSERT_EQ(staff.stKey.sharps, 3);
    staff.setRange(0, 1);
    delete staff.extractRange();
    EXPECT_EQ(staff.curNote, 2u);
    EXPECT_EQ(staff.stKey.sharps, 2);
}

TEST_F(StaffTest, CopyTheSelectedRange)
{
    struct {
        const char* melody;
        unsigned char a, b;
        const char* copy;
    } cases[] = {
        {"C5q ~ C5q", 0, 1, "C5q"},
        {"C5q D5q | E5q", 0, 3, "C5q D5q | E5q"},
        {"C5q D5q | E5q", 1, 2, "D5q |"},
        {"C5q D5q", 1, 9, "D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.setRange(c.a, c.b);
        musicItem* copy = staff.copyRange();
        EXPECT_EQ(textOf(copy), c.copy);
        EXPECT_EQ(text(), c.melody);
        EXPECT_TRUE(staff.hasRange());
        static_cast<noteObj*>(copy)->setPitch(B);
        EXPECT_EQ(text(), c.melody);
        delete copy;
        staff.rngB = 0;
    }
}

TEST_F(StaffTest, InsertingBeforeALaterWindowKeepsTheBars)
{
    // The window starts at a bar line; the new value goes at the end of the
    // bar before it, and that bar is barred from its own start, as is the
    // bar that lost its bar line when the window start was erased.
    struct Case {
        const char* what;
        const char* melody;
        const char* result;
        bool erase;
    } cases[] = {
        {"a quarter in front of the window", "C5q D5q E5q F5q | G5q A5q B5q C6q | D6q",
         "C5q D5q E5q F5q | B4q G5q A5q B5q | C6q D6q", false},
        {"a time change begins the bar before the window", "C5q D5q 3/4 E5q F5q G5q | A5q",
         "C5q D5q 3/4 E5q F5q G5q | B4q A5q", false},
        {"the bar line at the window start erased", "C5q D5q E5q F5q | G5q A5q B5q C6q | D6q",
         "C5q D5q E5q F5q | G5q A5q B5q C6q | D6q", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.melody);
        ++staff;
        ASSERT_EQ(staff.cur->type(), Tbar);
        musicItem* at;
        if (c.erase) {
            ASSERT_EQ(staff.removeItem(xOf(0)), 1);
            at = staff.cur;
            staff.autoBar(1);
        } else {
            at = itemOf("B4q");
            staff.insert(at, leftOfItems());
            staff.autoBar(0);
        }
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.cur, at);
        expectCounted();
    }
}

TEST_F(StaffTest, TheWindowFollowsWhatIsPlacedBeyondItsRightEdge)
{
    // Forty quarter notes fill more than the window.  A note appended at the
    // end, or a chain pasted there, is brought into sight by whole bars.
    std::string tune;
    for (int i = 0; i < 40; i++)
        tune += i && i % 4 == 0 ? " | C5q" : " C5q";
    struct Case {
        const char* what;
        const char* ins;
        int x;
    } cases[] = {
        {"a note right of the items", "D5q", rightOfItems()},
        {"a pasted chain", "E5q F5q G5q A5q B5q", rightOfItems()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(tune);
        ASSERT_LT(staff.notesShown, staff.numNotes);
        musicItem* ins = chainOf(c.ins);
        musicItem* last = ins->getLast();
        staff.insert(ins, c.x);
        staff.autoBar(0);
        EXPECT_EQ(staff.cur->type(), Tbar);
        unsigned i = 0;
        for (musicItem* m = staff.cur; m && m != last; m = m->next())
            i++;
        EXPECT_LT(i, unsigned(staff.nIW())) << "drawn";
        expectCounted();
    }

    // Far beyond the window, at the end of a melody of 2,000 bars.
    std::string longTune;
    for (int i = 0; i < 2000; i++)
        longTune += " C5q D5q E5q F5q |";
    load(longTune);
    staff.insert(itemOf("G5q"), rightOfItems());
    staff.autoBar(0);
    EXPECT_EQ(staff.cur->type(), Tbar);
    EXPECT_GT(staff.curNote, 9900u);
    EXPECT_LT(10000u - staff.curNote, unsigned(staff.nIW())) << "drawn";

    // A bar wider than the window is shown from its start.
    std::string wide;
    for (int i = 0; i < 40; i++)
        wide += " C5q";
    load("C5q |" + wide);
    staff.bAutoBar = 0;
    staff.insert(itemOf("D5q"), rightOfItems());
    staff.autoBar(0);
    EXPECT_EQ(staff.curNote, 1u);

    // Inside the window nothing moves.
    staff.bAutoBar = 1;
    load("C5q D5q | E5q");
    staff.insert(itemOf("F5q"), xOf(0));
    staff.autoBar(0);
    EXPECT_EQ(staff.curNote, 0u);
}

TEST_F(StaffTest, KeyStandsBeforeTimeAtTheHead)
{
    // Clef, key, time: a key put behind the leading time change, or a time
    // change put in front of the leading key, comes out in that order.
    struct Case {
        const char* melody;
        const char* ins;
        int at; // window item the pointer is on, -1 left of the items
        const char* result;
    } cases[] = {
        {"3/4 C5q D5q E5q", "k2", 0, "k2 3/4 C5q D5q E5q"},
        {"k2 C5q D5q E5q", "3/4", -1, "k2 3/4 C5q D5q E5q"},
        {"k2 3/4 C5q D5q", "k-1", 1, "k2 k-1 3/4 C5q D5q"},
        // elsewhere the order is the user's
        {"C5q 3/4 D5q", "k2", 1, "C5q 3/4 k2 D5q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        staff.insert(itemOf(c.ins), c.at < 0 ? leftOfItems() : xOf(c.at));
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.stKey.sharps, 0);
        expectCounted();
    }
}

TEST_F(StaffTest, ARangeFromANoteTakesItsSigns)
{
    struct Case {
        const char* melody;
        unsigned a, b;
        unsigned from;
    } cases[] = {
        {"C5q #F5 F5q G5q", 2, 3, 1},
        {"C5q nF5 #F5 F5q", 3, 3, 1},
        {"#F5 F5q", 1, 1, 0},
        {"C5q #F5 Rq F5q", 2, 3, 2},   // a rest keeps its place
        {"C5q #F5 | F5q", 2, 3, 2},    // a bar line is not a note
        // a value's chord symbol, lyric and the tuplet it starts go with it
        {"C5q \"G\" L:la #F5 F5q", 4, 4, 1},
        {"C5q #F5 \"G\" Rq", 3, 3, 2},
        {"C5q T3:2e C5e C5e C5e", 2, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.setRange((unsigned char)c.b, (unsigned char)c.a);
        EXPECT_EQ(staff.rng1, c.from);
        EXPECT_EQ(staff.rng2, c.b);
    }
    load("C5q #F5 F5q G5q");
    staff.setRange(2, 2);
    std::unique_ptr<musicItem> cut(staff.extractRange());
    EXPECT_EQ(textOf(cut.get()), "#F5 F5q");
    EXPECT_EQ(text(), "C5q G5q");
}
