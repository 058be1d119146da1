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
    EXPECT_TRUE(melody::barsLinked(staff.first));
    if (staff.first)
        EXPECT_EQ((*staff.first)[staff.curNote], staff.cur);
    else
        EXPECT_EQ(staff.cur, nullptr);
}

} // namespace

TEST_F(StaffTest, InsertIntoTheEmptyMelody)
{
    staff.activate();
    staff.insert(melody::item("qC5"), 300);
    EXPECT_EQ(text(), "qC5");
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
    {"qC5 qD5 qE5", 0, 1, "qA4", "qC5 qD5 qA4 qE5", 0},
    {"qC5 qD5 qE5", 0, -1, "qA4", "qA4 qC5 qD5 qE5", 0},
    {"qC5 | qD5 | qE5", 0, -1, "|2", "|2 qC5 | qD5 | qE5", 0},
    {"qC5 | qD5 | qE5", 2, -1, "qA4", "qC5 | qD5 qA4 | qE5", 3},
    {"qC5 | qD5 | qE5", 1, 1, "|", "qC5 | qD5 | | qE5", 1},
    {"qC5 qD5", 0, -2, "qA4", "qC5 qD5 qA4", 0},
    {"qC5 | qD5 qE5", 0, 0, "qF5 qG5 | qA5", "qC5 qF5 qG5 | qA5 | qD5 qE5", 0},
    // A tie that no longer joins equal notes goes.
    {"qC5 ~ qC5", 0, 0, "qD5", "qC5 qD5 qC5", 0},
};

TEST_F(StaffTest, InsertAtPointerPositions)
{
    for (const auto& c : insertCases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        int x = c.where == -1 ? leftOfItems() : c.where == -2 ? rightOfItems() : xOf(c.where);
        musicItem* ins = melody::make(c.ins);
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
    std::string s = "K0 T4/4";
    for (int i = 0; i < 40; i++)
        s += " qC5";
    load(s);
    unsigned shown = staff.notesShown;
    unsigned widths = staff.nIW();
    staff.insert(melody::item("qA4"), rightOfItems());
    EXPECT_EQ(melody::token(staff.first->getLast()), "qA4");
    EXPECT_EQ(staff.numNotes, 43u);
    // No room left in the window: not drawn, but counted as shown.
    EXPECT_EQ(staff.notesShown, shown + 1);
    EXPECT_EQ(staff.nIW(), widths);

    load("qC5 qD5");
    unsigned dx = staff.drawX;
    staff.insert(melody::item("eA4"), rightOfItems());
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
        {"qC5 qD5", "~", "qC5 qD5"},
        {"qC5 ~ qD5", "qE5", "qC5 qD5 qE5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        staff.insert(melody::item(c.ins), rightOfItems());
        EXPECT_EQ(text(), c.result);
        unsigned n = staff.numNotes;
        EXPECT_EQ(staff.notesShown, n);
        EXPECT_EQ(staff.nIW(), n);
        staff.insert(melody::item("qA4"), xOf(n - 1));
        EXPECT_EQ(melody::token(staff.first->getLast()), "qA4");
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
            std::unique_ptr<musicItem> ins(melody::make(c.ins));
            EXPECT_EQ(staff.insertAt(ins.get(), n), 0);
            EXPECT_EQ(text(), c.melody);
            continue;
        }
        int x = c.where == -1 ? leftOfItems() : c.where == -2 ? rightOfItems() : xOf(c.where);
        staff.insert(melody::make(c.ins), x);
        auto byPointer = screen();
        unsigned shown = staff.notesShown;

        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        ASSERT_EQ(staff.insertAt(melody::make(c.ins), n), 1);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.curNote, c.curNote);
        EXPECT_EQ(staff.notesShown, shown);
        EXPECT_EQ(screen(), byPointer);
        expectCounted();
    }

    // A key change to the key in force is drawn with no width.
    load("qC5 K0 qD5");
    ASSERT_EQ(staff.getIW(1), 0);
    EXPECT_EQ(staff.insertAt(melody::item("qE5"), 2), 1);
    EXPECT_EQ(text(), "qC5 K0 qE5 qD5");
    expectCounted();

    // Past the drawn items (the window starts later) nothing is placed.
    load("qC5 | qD5 | qE5");
    ++staff;
    std::unique_ptr<musicItem> early(melody::item("qA4"));
    EXPECT_EQ(staff.insertAt(early.get(), 1), 0);
    EXPECT_EQ(text(), "qC5 | qD5 | qE5");
}

TEST_F(StaffTest, EraseWithItsTiesAndBarLines)
{
    const EraseCase cases[] = {
        {"qC5 ~ qC5", 0, 2, "qC5"},
        {"qC5 ~ qC5", 0, 0, "qC5"},
        {"qD5 qC5 ~ qC5", 0, 1, "qD5 qC5"},
        {"qC5 ~ | qC5", 0, 3, "qC5 |"},
        {"qC5 | qD5", 0, 2, "qC5 |"},
        {"qC5 | qD5 | qE5 |", 0, 1, "qC5 qD5 | qE5 |"},
        {"qC5 | qD5 | qE5 |", 1, 2, "qC5 | qD5 qE5 |"},
        {"qC5 | qD5 | qE5 |", 1, 0, "qC5 qD5 | qE5 |"},
        {"| qC5 | qD5", 0, 0, "qC5 | qD5"},
        {"qC5", 0, 0, ""},
        // A window that starts with a tie: the note after it goes alone.
        {"~ qC5 qD5", 0, 1, "~ qD5"},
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
        {"qC5 ~ qC5", 0, 2, 1, "qC5"},
        {"qC5 ~ | qC5", 0, 3, 1, "qC5 |"},
        {"qC5 | qD5 | qE5 |", 1, 1, 1, "qC5 qD5 | qE5 |"},
        {"qC5 | qD5 | qE5 |", 1, 3, 1, "qC5 | qD5 qE5 |"},
        {"qC5 K0 qD5", 0, 1, 1, "qC5 qD5"},
        {"qC5 | qD5 | qE5 |", 1, 0, 0, "qC5 | qD5 | qE5 |"},
        {"qC5 qD5", 0, 2, 0, "qC5 qD5"},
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
    load("qC5 qD5");
    EXPECT_EQ(staff.removeItem(leftOfItems()), 0);
    EXPECT_EQ(staff.removeItem(rightOfItems()), 0);
    EXPECT_EQ(text(), "qC5 qD5");
    staff.setMelody(nullptr);
    EXPECT_EQ(staff.removeItem(300), 0);
}

TEST_F(StaffTest, ErasingTheLastWindowStartMovesTheWindowToTheLastBar)
{
    load("qC5 | qD5 |");
    ++staff;
    ++staff;
    ASSERT_EQ(staff.curNote, 3u);
    EXPECT_EQ(staff.removeItem(xOf(0)), 1);
    EXPECT_EQ(text(), "qC5 | qD5");
    EXPECT_EQ(staff.curNote, 1u);
    expectCounted();
}

TEST_F(StaffTest, WindowMovedBackByAnEraseTakesTheKeyInForceThere)
{
    // The measure the window falls back to begins in C major and changes
    // to two sharps; its leading signature must be C major again.
    load("K0 qC5 | K2 qD5 |");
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
        {"", "K2", 0, 1, "K2"},
        {"T3/4", "K2", 0, 1, "K2 T3/4"},
        {"K0 T4/4", "K2", 0, 1, "K2 T4/4"},
        {"K0", "K-1", 0, 1, "K-1"},
        {"K0 qC5", "K2", 0, 0, "K0 qC5"},
        {"K0 T4/4", "T3/4", 1, 1, "K0 T3/4"},
        {"K0 qC5", "T3/4", 1, 1, "K0 T3/4 qC5"},
        {"T4/4", "T6/8", 1, 1, "T6/8"},
        {"qC5 qD5", "T6/8", 1, 0, "qC5 qD5"},
        {"K0 qC5 qD5", "K2", 0, 0, "K0 qC5 qD5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        staff.setMelody(melody::make(c.melody));
        musicItem* ins = melody::item(c.ins);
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
    staff.setMelody(melody::make("K0 T4/4"));
    staff.cur = staff.first->next();
    staff.curNote = 1;
    musicItem* t = melody::item("T3/4");
    EXPECT_EQ(staff.insertSignature(t, 1), 1);
    EXPECT_EQ(staff.cur, t);
    EXPECT_EQ(text(), "K0 T3/4");
    expectCounted();
}

TEST_F(StaffTest, SetAndSwapMelody)
{
    load("qC5 | qD5");
    ++staff;
    staff.setMelody(melody::make("qE5 qF5 qG5"));
    EXPECT_EQ(staff.curNote, 0u);
    expectCounted();

    // A chain from the clipboard still links into another melody.
    std::unique_ptr<musicItem> other(melody::make("qA4 | qB4 |"));
    musicItem* clip = copyList(other.get());
    staff.swapMelody(clip);
    EXPECT_EQ(text(), "qA4 | qB4 |");
    EXPECT_EQ(melody::text(clip), "qE5 qF5 qG5");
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
        {"qC5 qD5 qE5 qF5 qG5", 1, "qC5 qD5 qE5 qF5 | qG5"},
        {"qC5 qD5 qE5 qF5 qG5", 0, "qC5 qD5 qE5 qF5 qG5"},
        {"h.C5 hD5", 1, "h.C5 qD5 ~ | qD5"},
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
    load("qC5 ~ qC5 | qD5");
    EXPECT_EQ(staff.crunchTies(), 1);
    EXPECT_EQ(text(), "hC5 | qD5");
    expectCounted();

    // The window starts at the second note of a tied run, which the merge
    // removes.
    load("qE5 | qC5 ~ qC5");
    staff.cur = (*staff.first)[4];
    staff.curNote = 4;
    EXPECT_EQ(staff.crunchTies(), 1);
    EXPECT_EQ(text(), "qE5 | hC5");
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
        {"qC5 qD5 qE5 qF5 |", 0, 0, 2, "qC5 qD5 qE5", "qF5 |", 0},
        {"qC5 qD5 | qE5 qF5 | qG5 qA5 qB5 qC6", 2, 0, 2, "| qG5 qA5",
         "qC5 qD5 | qE5 qF5 qB5 qC6", 2},
        {"qC5 qD5 qE5 qF5", 0, 1, 2, "qD5 qE5", "qC5 qF5", 0},
        {"qC5 ~ qC5 qD5", 0, 2, 2, "qC5", "qC5 qD5", 0},
        {"qC5 qD5", 0, 0, 1, "qC5 qD5", "", 0},
        {"K2 qC5 | qD5 K3 qE5 | qF5", 2, 0, 0, "|", "K2 qC5 | qD5 K3 qE5 qF5", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        for (int i = 0; i < c.steps; i++)
            ++staff;
        staff.setRange(c.a, c.b);
        musicItem* cut = staff.extractRange();
        EXPECT_EQ(melody::text(cut), c.cut);
        EXPECT_EQ(text(), c.left);
        EXPECT_EQ(staff.curNote, c.curNote);
        expectCounted();
        delete cut;
        staff.rngB = 0;
    }
}

TEST_F(StaffTest, CutMovesBackOverAMeasureWithAKeyChange)
{
    load("K2 qC5 | qD5 K3 qE5 | qF5");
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
        {"qC5 ~ qC5", 0, 1, "qC5"},
        {"qC5 qD5 | qE5", 0, 3, "qC5 qD5 | qE5"},
        {"qC5 qD5 | qE5", 1, 2, "qD5 |"},
        {"qC5 qD5", 1, 9, "qD5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.setRange(c.a, c.b);
        musicItem* copy = staff.copyRange();
        EXPECT_EQ(melody::text(copy), c.copy);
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
        {"a quarter in front of the window", "qC5 qD5 qE5 qF5 | qG5 qA5 qB5 qC6 | qD6",
         "qC5 qD5 qE5 qF5 | qB4 qG5 qA5 qB5 | qC6 qD6", false},
        {"a time change begins the bar before the window", "qC5 qD5 T3/4 qE5 qF5 qG5 | qA5",
         "qC5 qD5 T3/4 qE5 qF5 qG5 | qB4 qA5", false},
        {"the bar line at the window start erased", "qC5 qD5 qE5 qF5 | qG5 qA5 qB5 qC6 | qD6",
         "qC5 qD5 qE5 qF5 | qG5 qA5 qB5 qC6 | qD6", true},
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
            at = melody::item("qB4");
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
        tune += i && i % 4 == 0 ? " | qC5" : " qC5";
    struct Case {
        const char* what;
        const char* ins;
        int x;
    } cases[] = {
        {"a note right of the items", "qD5", rightOfItems()},
        {"a pasted chain", "qE5 qF5 qG5 qA5 qB5", rightOfItems()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(tune);
        ASSERT_LT(staff.notesShown, staff.numNotes);
        musicItem* ins = melody::make(c.ins);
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
        longTune += " qC5 qD5 qE5 qF5 |";
    load(longTune);
    staff.insert(melody::item("qG5"), rightOfItems());
    staff.autoBar(0);
    EXPECT_EQ(staff.cur->type(), Tbar);
    EXPECT_GT(staff.curNote, 9900u);
    EXPECT_LT(10000u - staff.curNote, unsigned(staff.nIW())) << "drawn";

    // A bar wider than the window is shown from its start.
    std::string wide;
    for (int i = 0; i < 40; i++)
        wide += " qC5";
    load("qC5 |" + wide);
    staff.bAutoBar = 0;
    staff.insert(melody::item("qD5"), rightOfItems());
    staff.autoBar(0);
    EXPECT_EQ(staff.curNote, 1u);

    // Inside the window nothing moves.
    staff.bAutoBar = 1;
    load("qC5 qD5 | qE5");
    staff.insert(melody::item("qF5"), xOf(0));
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
        {"T3/4 qC5 qD5 qE5", "K2", 0, "K2 T3/4 qC5 qD5 qE5"},
        {"K2 qC5 qD5 qE5", "T3/4", -1, "K2 T3/4 qC5 qD5 qE5"},
        {"K2 T3/4 qC5 qD5", "K-1", 1, "K2 K-1 T3/4 qC5 qD5"},
        // elsewhere the order is the user's
        {"qC5 T3/4 qD5", "K2", 1, "qC5 T3/4 K2 qD5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" + ") + c.ins);
        load(c.melody);
        staff.insert(melody::item(c.ins), c.at < 0 ? leftOfItems() : xOf(c.at));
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
        {"qC5 #F5 qF5 qG5", 2, 3, 1},
        {"qC5 =F5 #F5 qF5", 3, 3, 1},
        {"#F5 qF5", 1, 1, 0},
        {"qC5 #F5 rq qF5", 2, 3, 2},   // a rest keeps its place
        {"qC5 #F5 | qF5", 2, 3, 2},    // a bar line is not a note
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.setRange((unsigned char)c.b, (unsigned char)c.a);
        EXPECT_EQ(staff.rng1, c.from);
        EXPECT_EQ(staff.rng2, c.b);
    }
    load("qC5 #F5 qF5 qG5");
    staff.setRange(2, 2);
    std::unique_ptr<musicItem> cut(staff.extractRange());
    EXPECT_EQ(melody::text(cut.get()), "#F5 qF5");
    EXPECT_EQ(text(), "qC5 qG5");
}
