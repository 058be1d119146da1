// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "score/items.h"
#include "tests/support/melody_text.h"

namespace {

// Checks single melody items apart from any melody: pitch and octave from a level, dots, bar
// lengths, the bytes each kind writes to a file, and the key value. It also checks that deleting a
// head releases the whole chain, and the values the globals start with. Most tests run a table of
// inputs and expected results.
TEST(Items, HeightFromLevel)
{
    // A level counts seven steps per octave from C of octave 0: 50 is 7 * 7 + 1, so D of octave 7,
    // and 111 is 15 * 7 + 6, so B of octave 15.
    struct { int level; pitchEnum p; unsigned oct; } cases[] = {
        {0, C, 0}, {6, B, 0}, {7, C, 1}, {28, C, 4}, {50, D, 7}, {111, B, 15},
    };
    for (auto& c : cases) {
        noteObj n((char)c.level, quarter, 0);
        EXPECT_EQ(n.getPitch(), c.p) << c.level;
        EXPECT_EQ(n.getOctave(), c.oct) << c.level;
        EXPECT_EQ(n.level(), c.level);
        accidentalObj a(sharp, (char)c.level);
        EXPECT_EQ(a.getPitch(), c.p) << c.level;
        EXPECT_EQ(a.getOctave(), c.oct) << c.level;
        EXPECT_EQ(a.getLvl(), c.level);
    }
}

TEST(Items, AddDotWrapsAfterSeven)
{
    restObj r(quarter, 0);
    for (unsigned d = 1; d <= 7; ++d) {
        r.addDot();
        EXPECT_EQ(r.getDots(), d);
    }
    // The eighth dot clears them all and leaves the note value alone.
    r.addDot();
    EXPECT_EQ(r.getDots(), 0u);
    EXPECT_EQ(r.getTimeExp(), quarter);
}

TEST(Items, BarLength)
{
    // Lengths are in 256ths of a whole note, rounded down: 3/8 gives 3 * 256 / 8 = 96, and 1/65
    // gives 3 from 3.94. A lower number of 0 gives 0 instead of a division by zero.
    struct { unsigned bpm, nwb, m; } cases[] = {
        {3, 8, 96}, {6, 8, 192}, {2, 2, 256}, {4, 4, 256}, {3, 4, 192}, {1, 65, 3}, {1, 255, 1}, {255, 1, 65280},
        {4, 0, 0},
    };
    for (auto& c : cases) {
        timeChangeObj t(c.bpm, c.nwb);
        EXPECT_EQ(t.m256(), c.m) << c.bpm << "/" << c.nwb;
    }
}

TEST(Items, KindsAndRecords)
{
    // The lengths are passed explicitly because a record may hold a zero byte, where a plain C
    // string would end. Key -7 is one two's complement byte, F9.
    struct { musicItem* item; classType kind; std::string bytes; } cases[] = {
        {new restObj(quarter, 0), Trest, std::string("\x01\x02\x00", 3)},
        {new noteObj(F, eighth, 3, 5), Tnote, std::string("\x02\x03\x03\x04\x05", 5)},
        {new timeChangeObj(6, 8), Ttime, std::string("\x03\x06\x08", 3)},
        {new keyChangeObj(-7), Tkey, std::string("\x04\xF9", 2)},
        {new keyChangeObj(7), Tkey, std::string("\x04\x07", 2)},
        {new accidentalObj(doubleSharp, G, 3), Tacc, std::string("\x05\x04\x05\x03", 4)},
        {new barLineObj(6), Tbar, std::string("\x06\x06", 2)},
        {new tieObj(), Ttie, std::string("\x08", 1)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.item->type(), c.kind);
        EXPECT_EQ(c.item->next(), nullptr);
        std::ostringstream out;
        c.item->fileWrite(out);
        EXPECT_EQ(out.str(), c.bytes) << int(c.kind);
        delete c.item;
    }
}

TEST(Items, KeyConvertsToItsSharps)
{
    keyChangeObj k(-3);
    EXPECT_EQ((char)k, -3);
    // Replaces the key rather than adding to it: the result is 5, not 2.
    k.set(5);
    EXPECT_EQ((char)k, 5);
}

// Destroying the head releases every item, without one nested call per item
// (a long chain would overflow the stack otherwise).
struct countedTie : tieObj {
    static unsigned alive;
    countedTie() { ++alive; }
    ~countedTie() override { --alive; }
};
unsigned countedTie::alive = 0;

TEST(Items, DestroyingTheHeadReleasesAChainOfAnyLength)
{
    for (unsigned length : {1u, 2u, 1000000u}) {
        musicItem* head = new countedTie();
        musicItem* tail = head;
        for (unsigned i = 1; i < length; ++i) {
            // Appending through tail keeps the build linear; indexing from the head would walk the
            // chain for each of the million items.
            tail->Pnext = new countedTie();
            tail = tail->Pnext;
        }
        EXPECT_EQ(countedTie::alive, length);
        delete head;
        EXPECT_EQ(countedTie::alive, 0u) << length;
    }
}

TEST(Items, GlobalsStartAsTheEditorDoes)
{
    // These globals are shared by the whole process, so a test that sets current_time has to put
    // it back, as the AutoBar fixture does.
    EXPECT_EQ(current_time.bpm, 4);
    EXPECT_EQ(current_time.nwb, 4);
    EXPECT_EQ(clefFD, D);
    EXPECT_EQ(tempo, 180u);
}

}  // namespace
