// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "score/items.h"
#include "tests/support/melody_text.h"

namespace {

TEST(Pitch, Chromatic)
{
    // Semitones count from C natural at 12, so C double flat is 12 - 2 = 10, and B double sharp is
    // 23 + 2 = 25, one past the next C at 24.
    struct { pitchEnum p; accEnum a; int c; } cases[] = {
        {C, natural, 12}, {C, doubleFlat, 10}, {B, doubleSharp, 25}, {F, sharp, 18}, {E, flat, 15},
    };
    for (auto& c : cases)
        EXPECT_EQ(getChromatic(c.p, c.a), c.c) << int(c.p) << " " << int(c.a);
}

TEST(Pitch, Frequency)
{
    // An accidental can carry a note into the neighbouring octave: C flat in octave 4 is the B
    // below, 247 Hz. Past the table the expected values are whole-number entries doubled or
    // halved: C in octave 15 is 4186 * 128 = 535808.
    struct { pitchEnum p; unsigned oct; accEnum a; unsigned hz; } cases[] = {
        {A, 4, natural, 440}, {C, 4, natural, 262}, {E, 6, natural, 1319}, {C, 8, natural, 4186},
        {G, 0, natural, 25},  {F, 2, sharp, 93},    {C, 4, flat, 247},     {B, 4, sharp, 523},
        {E, 4, doubleFlat, 294}, {C, 0, natural, 16}, {B, 8, natural, 7902},
        // beyond the table, by octaves
        {C, 0, flat, 16}, {C, 0, doubleFlat, 15}, {B, 8, sharp, 8372}, {B, 8, doubleSharp, 8870},
        {A, 9, natural, 14080}, {C, 15, natural, 535808}, {B, 15, doubleSharp, 1135360},
    };
    for (auto& c : cases) {
        noteObj n(c.p, quarter, 0, c.oct);
        EXPECT_EQ(n.getFreq(c.a), c.hz) << int(c.p) << c.oct << " " << int(c.a);
    }
}

// Spells a set of seven entries, C first. The accEnum value itself is the index into the string,
// so the enum's order, double flat to double sharp, must match it.
std::string accText(const accEnum* set)
{
    std::string s;
    for (int i = 0; i < 7; ++i)
        s += "Bbn#x"[set[i]];
    return s;
}

// Accidentals of each signature, C D E F G A B.
TEST(Keys, AccidentalSets)
{
    // A count below -7 reads as seven flats, as -8 shows.
    struct { int sharps; const char* set; } cases[] = {
        {0, "nnnnnnn"},  {1, "nnn#nnn"},  {3, "#nn##nn"}, {7, "#######"},
        {-1, "nnnnnnb"}, {-3, "nnbnnbb"}, {-7, "bbbbbbb"}, {-8, "bbbbbbb"},
    };
    for (auto& c : cases) {
        keyChangeObj k((char)c.sharps);
        // Starts from a value no signature gives, so an entry that setAccSet skipped would show as
        // x.
        accEnum set[7] = {doubleSharp, doubleSharp, doubleSharp, doubleSharp, doubleSharp, doubleSharp, doubleSharp};
        k.setAccSet(set);
        EXPECT_EQ(accText(set), c.set) << c.sharps;
        const pitchEnum letters[7] = {C, D, E, F, G, A, B};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(k.noteAcc(letters[i]), set[i]) << c.sharps << " letter " << i;
    }
}

TEST(Keys, Names)
{
    struct { int sharps; pitchEnum major; accEnum majorAcc; pitchEnum minor; accEnum minorAcc; } cases[] = {
        {-7, C, flat, A, flat}, {-1, F, natural, D, natural}, {0, C, natural, A, natural},
        {6, F, sharp, D, sharp}, {7, C, sharp, A, sharp},
    };
    for (auto& c : cases) {
        keyChangeObj k((char)c.sharps);
        EXPECT_EQ(k.keyNameNote(), c.major) << c.sharps;
        EXPECT_EQ(k.keyNameAcc(), c.majorAcc) << c.sharps;
        // The minor tables begin with seven flats at index 0 and end with seven sharps at 14,
        // hence the + 7.
        EXPECT_EQ(minorKeyNotes[c.sharps + 7], c.minor) << c.sharps;
        EXPECT_EQ(minorKeyAccs[c.sharps + 7], c.minorAcc) << c.sharps;
    }
}

// The running set of a walk: an accidental lasts to the next bar line, in
// every octave of its letter.
TEST(Keys, AccidentalLastsToTheBarLine)
{
    musicItem* m = chainOf("k0 #F5 F4q F5q | F4q");
    current_key = *static_cast<keyChangeObj*>(m);
    // current_key outlives the chain deleted below, so it must not keep a link into it.
    current_key.Pnext = nullptr;
    current_key.setAccSet(accSet);
    // Applied after the key, which writes all seven entries and would wipe out the sharp.
    static_cast<accidentalObj*>((*m)[1])->setAccSet(accSet);
    for (unsigned i : {2u, 3u}) {
        noteObj* n = static_cast<noteObj*>((*m)[i]);
        EXPECT_EQ(getAccSet[n->getPitch()], sharp);
        EXPECT_EQ(n->getFreq(getAccSet[n->getPitch()]), n->getOctave() == 4 ? 370u : 740u);
    }
    current_key.setAccSet(accSet);      // the bar line
    EXPECT_EQ(getAccSet[F], natural);
    EXPECT_EQ(&getAccSet[C], &accSet[0]);
    EXPECT_EQ(&getAccSet[B], &accSet[6]);
    // Entry 3 is F, counting from C at 0.
    accSet[3] = flat;
    resetAccSet();
    EXPECT_EQ(accText(accSet), "nnnnnnn");
    delete m;
}

TEST(KeysDeath, NoLetterIsAnInternalError)
{
    // A rest has no letter to look up, so both lookups end the process; EXPECT_EXIT runs each in a
    // child process.
    EXPECT_EXIT(getAccSet[rest], ::testing::ExitedWithCode(3), "Abnormal program termination");
    EXPECT_EXIT(getChromatic(rest, natural), ::testing::ExitedWithCode(3), "Abnormal program termination");
}

}  // namespace
