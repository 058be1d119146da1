// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history on its own, on the staff's melody and the clipboard with
// the staff inactive (nothing is drawn): long random runs of edits of every
// shape, taken back and done again, the budget, and the unsaved-changes mark.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/entry_point.h"
#include "app/melody_layout.h"
#include "app/undo.h"
#include "app/menu_commands.h"
#include "score/items.h"
#include "score/notation.h"
#include "staff/staff_view.h"
#include "tests/support/melody_text.h"

namespace {

struct History : ::testing::Test {
    std::mt19937 rng{12345};

    void SetUp() override
    {
        staff.deactivate();
        staff.setMelody(nullptr);
        delete clipboard;
        clipboard = nullptr;
        undoSetBudget(64u << 20);
        undoClear();
    }
    void TearDown() override { SetUp(); }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    musicItem* randomItem()
    {
        switch (pick(6)) {
        case 0: return new restObj(timeExpEnum(pick(8)), (unsigned char)pick(8));
        case 1: return new timeChangeObj(1 + pick(12), 1 << pick(4));
        case 2: return new keyChangeObj((char)(pick(15) - 7));
        case 3: return new accidentalObj(accEnum(pick(5)), pitchEnum(1 + pick(7)), (unsigned char)pick(16));
        case 4: return new barLineObj((unsigned char)pick(8));
        default: return new noteObj(pitchEnum(1 + pick(7)), timeExpEnum(pick(8)), pick(8), pick(16));
        }
    }

    musicItem* randomChain(int n)
    {
        musicItem* first = nullptr;
        for (int i = 0; i < n; ++i) {
            musicItem* it = randomItem();
            it->Pnext = first;
            first = it;
        }
        if (first)
            first->remapBars();
        return first;
    }

    // Replaces the melody (the old one is destroyed).
    void setMelody(musicItem* m)
    {
        staff.setMelody(m);
        staff.cur = m;
        staff.curNote = 0;
    }

    // A new head for the melody, which goes on after it.
    void newHead(musicItem* m)
    {
        staff.first = staff.cur = m;
        staff.curNote = 0;
    }

    // One edit of the melody or the clipboard, of a random shape.
    void edit()
    {
        musicItem* first = staff.getFirst();
        unsigned n = first ? first->numItems() : 0;
        switch (pick(7)) {
        case 0:         // an item in
        case 1:
            if (!n || !pick(5)) {
                musicItem* it = randomItem();
                it->Pnext = first;
                newHead(it);
            } else {
                (*first)[pick((int)n)]->insAfter(randomItem());
            }
            break;
        case 2:         // an item out
            if (n > 1) {
                (*first)[pick((int)n - 1)]->delAfter();
            } else if (n == 1) {
                newHead(nullptr);
                delete first;
            }
            break;
        case 3:         // every note changed, as a transposition does
            for (musicItem* it = first; it; it = it->next())
                if (it->type() == Tnote)
                    static_cast<noteObj*>(it)->setOctave((static_cast<noteObj*>(it)->getOctave() + 1) & 15);
            break;
        case 4:         // a whole new melody, as Open does
            setMelody(randomChain(pick(30)));
            break;
        case 5: {       // a run moves to the clipboard, as Cut does
            if (n < 3)
                break;
            unsigned at = (unsigned)pick((int)n - 2);
            delete clipboard;
            clipboard = (*first)[at]->cut(1 + (unsigned)pick((int)(n - at - 1)));
            clipboard->remapBars();
            break;
        }
        default:        // melody and clipboard change places, as Swap does
            staff.swapMelody(clipboard);
            break;
        }
        if (staff.getFirst())
            staff.getFirst()->remapBars();
        staff.numNotes = staff.getFirst() ? staff.getFirst()->numItems() : 0;
        if (staff.curNote >= staff.numNotes) {
            staff.curNote = 0;
            staff.cur = staff.getFirst();
        }
    }

    std::string state()
    {
        return textOf(staff.getFirst()) + " / " + textOf(clipboard);
    }

    void expectSound(const std::string& where)
    {
        EXPECT_EQ(chainFault(staff.getFirst(), &staff.numNotes), "") << where;
        EXPECT_EQ(chainFault(clipboard), "") << where;
        unsigned i = 0;
        musicItem* it = staff.getFirst();
        while (it && it != staff.cur) {
            it = it->next();
            ++i;
        }
        EXPECT_EQ(it, staff.cur) << where << ": the window start lies in the melody";
        EXPECT_EQ(i, staff.curNote) << where;
    }
};

TEST_F(History, RandomEditsAreTakenBackAndDoneAgainExactly)
{
    setMelody(randomChain(200));
    undoClear();
    std::vector<std::string> states{state()};
    for (int k = 0; k < 400; ++k) {
        edit();
        undoCheckpoint();
        if (state() != states.back())
            states.push_back(state());
    }
    ASSERT_EQ(undoDepth(), states.size() - 1) << "one step per action that changed something";
    for (std::size_t s = states.size() - 1; s > 0; --s) {
        ASSERT_EQ(undoStep(0), 1);
        ASSERT_EQ(state(), states[s - 1]) << "undo to state " << s - 1;
        expectSound("after an undo");
    }
    EXPECT_EQ(undoStep(0), 0) << "nothing before the first step";
    for (std::size_t s = 1; s < states.size(); ++s) {
        ASSERT_EQ(undoStep(1), 1);
        ASSERT_EQ(state(), states[s]) << "redo to state " << s;
        expectSound("after a redo");
    }
    EXPECT_EQ(undoStep(1), 0) << "nothing after the last step";
}

// The marks of notation and the fields that bar lines and keys gained go
// back and forth unchanged: each edit below changes one of them only.
TEST_F(History, MarksOfNotationAreTakenBackAndDoneAgain)
{
    setMelody(chainOf("k-1m D4e |[p E1/1 \"Dm\" L-:Hal T3:2e F4e F4e F4e |] E2/1 \"A7/C#\" L_:lo Rq"));
    undoClear();
    auto at = [&](unsigned i) { return (*staff.getFirst())[i]; };
    std::vector<void (*)(musicItem*)> edits = {
        [](musicItem* m) { static_cast<keyChangeObj*>(m)->minor = 0; },
        [](musicItem* m) { static_cast<barLineObj*>(m)->marks = BMstartRepeat; },
        [](musicItem* m) { static_cast<endingObj*>(m)->passes = 5; },
        [](musicItem* m) { std::strcpy(static_cast<chordSymbolObj*>(m)->text, "Dm7"); },
        [](musicItem* m) { static_cast<lyricObj*>(m)->flags = LFextender; },
        [](musicItem* m) { std::strcpy(static_cast<lyricObj*>(m)->text, "Hallo"); },
        [](musicItem* m) { static_cast<tupletObj*>(m)->m = 4; },
        [](musicItem* m) { static_cast<endingObj*>(m)->bars = 2; },
    };
    const unsigned where[] = {0, 2, 3, 4, 5, 5, 6, 11};
    std::vector<std::string> states{state()};
    for (std::size_t k = 0; k < edits.size(); ++k) {
        edits[k](at(where[k]));
        undoCheckpoint();
        states.push_back(state());
        ASSERT_NE(states[k + 1], states[k]) << "edit " << k;
    }
    // a second chord symbol of the same text: both come back as they were
    musicItem* copy = _typeSwitch(at(12));
    copy->Pnext = nullptr;
    at(12)->insAfter(copy);
    staff.numNotes = staff.getFirst()->numItems();
    undoCheckpoint();
    states.push_back(state());
    ASSERT_EQ(undoDepth(), states.size() - 1);
    for (std::size_t s = states.size() - 1; s > 0; --s) {
        ASSERT_EQ(undoStep(0), 1);
        ASSERT_EQ(state(), states[s - 1]);
        expectSound("after an undo");
    }
    for (std::size_t s = 1; s < states.size(); ++s) {
        ASSERT_EQ(undoStep(1), 1);
        ASSERT_EQ(state(), states[s]);
    }
}

TEST_F(History, AScatteredMelodyIsLaidOutAgainBetweenActions)
{
    // Made head first, the melody lies in memory against its reading order.
    setMelody(randomChain(6000));
    undoClear();
    std::string before = state();
    (*staff.getFirst())[10]->insAfter(new restObj(quarter, 0));
    staff.numNotes++;
    undoCheckpoint();
    std::string edited = state();
    // The window start, the entry point and the tie waiting to be made.
    musicItem* old = staff.getFirst();
    staff.cur = (*old)[3000];
    staff.curNote = 3000;
    entryAfter((*old)[4000]);
    entrySetTie((*old)[5000]);

    melodyKeepInOrder();
    EXPECT_NE(staff.getFirst(), old) << "laid out again";
    EXPECT_EQ(state(), edited);
    expectSound("laid out again");
    EXPECT_EQ(entryLocate().index, 4001u);
    EXPECT_EQ(entryTie(), (*staff.getFirst())[5000]);
    // With nothing changed since, it stays where it lies.
    musicItem* laid = staff.getFirst();
    melodyKeepInOrder();
    EXPECT_EQ(staff.getFirst(), laid);
    // The history goes on as before.
    EXPECT_EQ(undoStep(0), 1);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(state(), edited);
    entryReset();
}

TEST_F(History, AnEditNotYetMarkedIsTakenBackByTheNextUndo)
{
    setMelody(chainOf("C4q D4q E4q"));
    undoClear();
    static_cast<noteObj*>(staff.getFirst())->setPitch(G);   // no checkpoint follows
    EXPECT_EQ(undoStep(0), 1);
    EXPECT_EQ(textOf(staff.getFirst()), "C4q D4q E4q");
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(textOf(staff.getFirst()), "G4q D4q E4q");
}

TEST_F(History, TheBudgetDropsTheOldestStepsAndKeepsTheNewest)
{
    // A melody of 60,000 items; every step changes all its notes (1.5 MB
    // of held items each), under a budget of 8 MB.
    setMelody(randomChain(60000));
    undoClear();
    undoSetBudget(8u << 20);
    std::vector<std::string> states{state()};
    for (int k = 0; k < 12; ++k) {
        for (musicItem* it = staff.getFirst(); it; it = it->next())
            if (it->type() == Tnote)
                static_cast<noteObj*>(it)->setDots((static_cast<noteObj*>(it)->getDots() + 1) & 7);
        undoCheckpoint();
        states.push_back(state());
    }
    EXPECT_LT(undoDepth(), 12u);
    EXPECT_GE(undoDepth(), 1u);
    std::size_t depth = undoDepth();
    for (std::size_t s = 0; s < depth; ++s)
        ASSERT_EQ(undoStep(0), 1);
    EXPECT_EQ(undoStep(0), 0);
    EXPECT_EQ(state(), states[states.size() - 1 - depth]);

    // Small steps: a thousand of them stay within the budget, all of them.
    undoSetBudget(64u << 20);
    undoClear();
    for (int k = 0; k < 1000; ++k) {
        staff.getFirst()->insAfter(new restObj(quarter, 0));
        undoCheckpoint();
    }
    EXPECT_EQ(undoDepth(), 1000u);
    EXPECT_LT(undoBytes(), 8u << 20);
}

TEST_F(History, UnsavedChangesFollowTheMelodyNotTheClipboard)
{
    setMelody(chainOf("C4q D4q"));
    undoMarkClean();
    EXPECT_EQ(undoModified(), 0);
    staff.getFirst()->insAfter(new restObj(half, 0));
    undoCheckpoint();
    EXPECT_EQ(undoModified(), 1);
    undoStep(0);
    EXPECT_EQ(undoModified(), 0) << "undone back to the saved melody";
    undoStep(1);
    EXPECT_EQ(undoModified(), 1);
    undoStep(0);
    clipboard = chainOf("E4q");
    undoCheckpoint();
    EXPECT_EQ(undoModified(), 0) << "the clipboard is not saved with the melody";
    // The same melody typed again counts as unchanged.
    staff.getFirst()->delAfter();
    undoCheckpoint();
    staff.getFirst()->insAfter(new noteObj(D, quarter, 0, 4));
    undoCheckpoint();
    EXPECT_EQ(undoModified(), 0);
}

TEST_F(History, TheMelodysOwnFileFollowsItsSteps)
{
    setMelody(chainOf("C4q"));
    undoSetName("A.MZK");
    undoMarkClean();
    setMelody(chainOf("D4q"));       // an Open of B.MZK
    undoSetName("B.MZK");
    undoMarkClean();
    undoStep(0);
    EXPECT_STREQ(undoName(), "A.MZK");
    EXPECT_EQ(textOf(staff.getFirst()), "C4q");
    EXPECT_EQ(undoModified(), 1) << "not the melody last opened";
    undoStep(1);
    EXPECT_STREQ(undoName(), "B.MZK");
    EXPECT_EQ(undoModified(), 0);
}

} // namespace
