// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/items.h"
#include "tests/support/melody_text.h"

namespace {

// Collects the model's messages instead of printing them.
struct Messages : ::testing::Test {
    // Static because collect has no object to reach; the fixtures built on Messages therefore
    // share one list, and SetUp must empty it for each test.
    static std::vector<std::string> said;
    static void collect(const char* text) { said.push_back(text); }
    musicMessageHook saved = nullptr;
    void SetUp() override
    {
        said.clear();
        saved = musicMessage;
        musicMessage = collect;
    }
    // Puts the earlier hook back so that later tests do not report into this list.
    void TearDown() override { musicMessage = saved; }
};
std::vector<std::string> Messages::said;

const char bracket[] = "Unable to bracket measure correctly.";

// Counts the items a melody text makes, with 0 for a null chain. The split test uses it for the
// length before the cut.
unsigned items(const char* text)
{
    musicItem* m = chainOf(text);
    unsigned n = m ? m->numItems() : 0;
    delete m;
    return n;
}

TEST(Durations, Table)
{
    // Rows go from the whole note down by halves, columns are dots. Each dot adds half of the part
    // before it, in whole 256ths: an eighth with three dots is 32 + 16 + 8 + 4 = 60. Once the half
    // falls below 1, further dots add nothing.
    const unsigned table[8][8] = {
        {256, 384, 448, 480, 496, 504, 508, 510}, {128, 192, 224, 240, 248, 252, 254, 255},
        {64, 96, 112, 120, 124, 126, 127, 127},   {32, 48, 56, 60, 62, 63, 63, 63},
        {16, 24, 28, 30, 31, 31, 31, 31},         {8, 12, 14, 15, 15, 15, 15, 15},
        {4, 6, 7, 7, 7, 7, 7, 7},                 {2, 3, 3, 3, 3, 3, 3, 3},
    };
    for (unsigned te = 0; te < 8; ++te)
        for (unsigned d = 0; d < 8; ++d) {
            restObj r(timeExpEnum(te), (unsigned char)d);
            EXPECT_EQ(r.getf256(), table[te][d]) << te << " " << d;
        }
}

using SetF256 = Messages;

TEST_F(SetF256, LargestValueThatFits)
{
    // setf256 takes the largest value that fits and returns what is left over. Notes may use dots,
    // rests may not: 61 makes a note of 60 (three dots) with 1 left, but a rest of 32 with 29
    // left. Anything under 4 becomes a plain sixty4th with nothing left and a message.
    struct { unsigned f; bool note; timeExpEnum te; unsigned dots; unsigned rest; bool told; } cases[] = {
        {96, true, quarter, 1, 0, false},   {96, false, quarter, 0, 32, false},
        {100, true, quarter, 1, 4, false},  {300, false, whole, 0, 44, false},
        {300, true, whole, 0, 44, false},   {510, true, whole, 7, 0, false},
        {510, false, whole, 0, 254, false}, {509, true, whole, 6, 1, false},
        {4, true, sixty4th, 0, 0, false},   {4, false, sixty4th, 0, 0, false},
        {7, true, sixty4th, 2, 0, false},   {63, true, eighth, 5, 0, false},
        {61, true, eighth, 3, 1, false},    {61, false, eighth, 0, 29, false},
        {3, true, sixty4th, 0, 0, true},    {0, false, sixty4th, 0, 0, true},
    };
    for (auto& c : cases) {
        said.clear();
        // Both items start with five dots, so a case that expects none also proves that the old
        // dots are cleared.
        noteObj n(C, whole, 5, 4);
        restObj r(whole, 5);
        // A reference to the item itself, so the call still acts on a note or a rest as the case
        // asks.
        restObj& item = c.note ? (restObj&)n : r;
        EXPECT_EQ(item.setf256(c.f), c.rest) << c.f << (c.note ? " note" : " rest");
        EXPECT_EQ(item.getTimeExp(), c.te) << c.f;
        EXPECT_EQ(item.getDots(), c.dots) << c.f;
        EXPECT_EQ(said.size(), c.told ? 1u : 0u) << c.f;
        if (c.told) {
            EXPECT_EQ(said[0], bracket);
        }
    }
}

TEST(SetF256Death, MoreThanTheLongestValueIsAnInternalError)
{
    restObj r(quarter, 0);
    // The longest value is a whole note with seven dots, 510, so 511 is the first length refused.
    EXPECT_EXIT(r.setf256(511), ::testing::ExitedWithCode(3), "Abnormal program termination");
}

TEST(Length, MillisecondsAtTempo)
{
    // The beat is the 1/nwb note. The whole note is rounded down first, then the share of it: at
    // 180 in 4/4 it is 60000 * 4 / 180 = 1333, and a dotted quarter is 1333 * 96 / 256 = 499, not
    // 500. A tempo or nwb of zero gives 0.
    struct { unsigned bpm, nwb, tempo; const char* item; unsigned long ms; } cases[] = {
        {4, 4, 180, "Rw", 1333},   {4, 4, 180, "C4q", 333},  {4, 4, 180, "C4q.", 499},
        {4, 4, 180, "Re", 166},    {4, 4, 180, "C4x", 20},   {4, 4, 120, "Rq", 500},
        {4, 4, 60, "Rq", 1000},    {6, 8, 100, "C4e", 600},
        // beyond 16 bits: carried whole
        {2, 64, 58, "Rw", 66206},  {1, 255, 1, "C4w.......", 30480468},
        {4, 4, 0, "Rq", 0},        {4, 0, 120, "Rq", 0},
    };
    // length reads the global current_time, so the test must restore it for the others.
    timeChangeObj saved = current_time;
    for (auto& c : cases) {
        current_time.set(c.bpm, c.nwb);
        musicItem* it = chainOf(c.item);
        EXPECT_EQ(static_cast<restObj*>(it)->length(c.tempo), c.ms) << c.item << " at " << c.tempo;
        delete it;
    }
    current_time = saved;
}

struct Split : Messages {};

TEST_F(Split, PiecesOnBothSidesOfANewBarLine)
{
    // The cut is counted in 256ths from the item's start, and each side is filled with the largest
    // values first. The double-dotted whole, 448 cut at 100, gives 96 + 4 before the bar line and
    // 256 + 64 + 28 after it. Note pieces are tied, also across the bar line; rests are not.
    struct { const char* chain; unsigned at; unsigned f; const char* result; unsigned added; } cases[] = {
        {"C4h", 0, 64, "C4q ~ | C4q", 3},
        {"Rw", 0, 96, "Rq Re | Rh Re", 4},
        {"k0 C4w E4q", 1, 192, "k0 C4h. ~ | C4q E4q", 3},
        {"G4w..", 0, 100, "G4q. ~ G4x ~ | G4w ~ G4q ~ G4s..", 9},
        {"C4q | Rh | D4q", 2, 32, "C4q | Re | Rq Re | D4q", 3},
    };
    for (auto& c : cases) {
        musicItem* m = chainOf(c.chain);
        unsigned numNotes = m->numItems();
        restObj* r = static_cast<restObj*>((*m)[c.at]);
        // Returns the new plain bar line and raises numNotes by the pieces, ties and bar line
        // added.
        barLineObj* bar = r->split(c.f, m, numNotes);
        EXPECT_EQ(textOf(m), c.result) << c.chain << " at " << c.f;
        EXPECT_EQ(numNotes, items(c.chain) + c.added) << c.chain;
        EXPECT_EQ(bar->type(), Tbar);
        EXPECT_EQ(bar->howThick(), 0u);
        EXPECT_EQ(chainFault(m, &numNotes), "") << c.chain;
        EXPECT_TRUE(said.empty());
        delete m;
    }
}

TEST(SplitDeath, CuttingAtOrBeyondTheEndIsAnInternalError)
{
    musicItem* m = chainOf("C4q");
    unsigned n = 1;
    // 64 is the quarter's whole length, which would leave nothing for the far side.
    EXPECT_EXIT(static_cast<restObj*>(m)->split(64, m, n), ::testing::ExitedWithCode(3),
                "Abnormal program termination");
    delete m;
}

struct Crunch : Messages {};

TEST_F(Crunch, MergesARunIntoTheFewestItems)
{
    // after: position in the result of the item returned (past the end: null)
    struct { const char* chain; const char* result; unsigned removed; unsigned after; } cases[] = {
        {"Rq Rq Rq", "Rh Rq", 1, 2},
        {"C4q ~ C4q", "C4h", 2, 1},
        {"C4q ~ C4e ~ | C4q", "C4q. ~ | C4q", 2, 1},
        {"Re Re Rq Rh k1", "Rw k1", 3, 1},
        {"C4e ~ C4e ~ C4e ~ C4e D4q", "C4h D4q", 6, 1},
        {"Rq. Rq.", "Rh Rq", 0, 2},                 // rests take no dots
        {"C4q ~ | C4q", "C4q ~ | C4q", 0, 1},       // a tie before a bar line ends the run
        // what the run cannot hold is left alone
        {"Rw Rw", "Rw Rw", 0, 2},                   // above 510
        {"C4w ~ C4w", "C4w ~ C4w", 0, 3},
        {"C4s. ~ C4e...", "C4s. ~ C4e...", 0, 3},   // 84 needs three pieces
        {"Ro Ro Ro", "Ro Ro Ro", 0, 3},             // 6 has no exact value
    };
    for (auto& c : cases) {
        musicItem* m = chainOf(c.chain);
        unsigned numNotes = m->numItems();
        // crunch lowers numNotes itself, so the old count is kept to find how many items went.
        unsigned before = numNotes;
        musicItem* after = static_cast<restObj*>(m)->crunch(numNotes);
        EXPECT_EQ(textOf(m), c.result) << c.chain;
        EXPECT_EQ(before - numNotes, c.removed) << c.chain;
        EXPECT_EQ(chainFault(m, &numNotes), "") << c.chain;
        // Looked up after the merge, since positions have shifted. Where a tie before a bar line
        // ends the run, the item returned is that tie.
        EXPECT_EQ(after, (*m)[c.after]) << c.chain;
        // A total such as 6 leaves 2 after a sixty4th, too little for setf256, yet no message may
        // appear.
        EXPECT_TRUE(said.empty()) << c.chain;
        delete m;
    }
}

TEST_F(Crunch, ConsolidateMergesEveryRunInOnePass)
{
    // The result is the number of runs merged, not of items removed. Runs that stay as they are,
    // like the two whole rests, count as 0.
    struct { const char* chain; const char* result; int runs; } cases[] = {
        {"k0 4/4 Rq Rq C4e ~ C4e ~ C4q | Rh Rh", "k0 4/4 Rh C4h | Rw", 3},
        {"C4q ~ C4q Re Re E4e ~ E4e", "C4h Rq E4q", 3},     // a run right after a merged run
        {"C4q ~ | C4q ~ C4q", "C4q ~ | C4h", 1},
        {"Rw Rw C4q", "Rw Rw C4q", 0},
        {"C4q", "C4q", 0},
        {"k2 |", "k2 |", 0},
    };
    for (auto& c : cases) {
        musicItem* m = chainOf(c.chain);
        unsigned numNotes = m->numItems();
        EXPECT_EQ(m->consolidateTies(numNotes), c.runs) << c.chain;
        EXPECT_EQ(textOf(m), c.result) << c.chain;
        EXPECT_EQ(chainFault(m, &numNotes), "") << c.chain;
        delete m;
    }
}

TEST(CheckTies, KeepsValidLayoutsOnly)
{
    // A tie stays between two rests, or two notes of the same letter and octave, with at most one
    // bar line, and that after the tie.
    struct { const char* chain; const char* result; } cases[] = {
        {"C4q ~ D4q", "C4q D4q"},               // another letter
        {"C4q ~ C5q", "C4q C5q"},               // another octave
        {"C4q ~ Rq", "C4q Rq"},                 // note to rest
        {"Rq ~ C4q", "Rq C4q"},
        {"C4q ~ k1 C4q", "C4q k1 C4q"},         // before a key signature
        {"C4q ~", "C4q"},                       // ends the chain
        {"C4q | ~ C4q", "C4q | C4q"},           // after a bar line
        {"C4q ~ |", "C4q |"},                   // bar line is last
        {"C4q ~ | | C4q", "C4q | | C4q"},       // two bar lines between
        {"Rq ~ Rh", "Rq ~ Rh"},
        {"C4q ~ | C4h", "C4q ~ | C4h"},
        {"C4q ~ C4q ~ C4e", "C4q ~ C4q ~ C4e"},
        // a removed tie's successor is looked at again
        {"Rq ~ ~ C4q", "Rq C4q"},
        {"C4q ~ ~ C4q", "C4q ~ C4q"},
        {"C4q ~ ~ ~", "C4q"},
    };
    for (auto& c : cases) {
        // checkTies begins after the item it is given, so a key signature goes in front to have
        // the whole case examined.
        musicItem* m = chainOf((std::string("k0 ") + c.chain).c_str());
        checkTies(m);
        EXPECT_EQ(textOf(m), std::string("k0 ") + c.result) << c.chain;
        EXPECT_EQ(chainFault(m), "") << c.chain;
        delete m;
    }
}

TEST(CheckTies, StartsAfterTheGivenItem)
{
    musicItem* m = chainOf("C4q ~ D4q ~ D4q Rq ~ C4q");
    // Item 2 is the first D4q. The wrong tie before it stays, while the one from rest to note
    // further on is removed.
    checkTies((*m)[2]);
    EXPECT_EQ(textOf(m), "C4q ~ D4q ~ D4q Rq C4q");
    delete m;
}

}  // namespace
