// SPDX-License-Identifier: GPL-3.0-or-later
// The one reading of a melody: key and time from the head, accidentals to
// the bar line, ties carrying the sound, and the timetable of the tones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "score/melody_reader.h"
#include "tests/support/melody_text.h"

namespace {

struct Read {
    std::unique_ptr<musicItem> head;
    std::vector<readEventObj> ev;
};

Read readOf(const std::string& m)
{
    Read r;
    r.head.reset(chainOf(m));
    melodyReadObj rd(r.head.get());
    readEventObj e;
    while (rd.next(e))
        r.ev.push_back(e);
    return r;
}

std::vector<readEventObj> notes(const Read& r)
{
    std::vector<readEventObj> n;
    for (auto& e : r.ev)
        if (e.kind == RKnote)
            n.push_back(e);
    return n;
}

TEST(Reading, SoundingPitchAndSpelling)
{
    // Each case: a melody, then per note its MIDI key, whether an accidental
    // is shown on it, and whether a tie joins it to the next.
    struct Note {
        int key;
        bool shown;
        bool tieNext;
    };
    struct {
        const char* melody;
        std::vector<Note> n;
    } cases[] = {
        // A sharp holds for the letter in every octave to the bar line.
        {"#F4 F4q F5q | F4q", {{66, true, false}, {78, false, false}, {65, false, false}}},
        // The key holds over bar lines, an accidental does not.
        {"k2 F4q nF4 F4q | F4q C5q", {{66, false, false}, {65, true, false}, {66, false, false}, {73, false, false}}},
        // A tie carries the sound over the bar line that reset the sharp;
        // the note after the continuation is natural again.
        {"#F4 F4q ~ | F4q F4q", {{66, true, true}, {66, false, false}, {65, false, false}}},
        // A tied run keeps the sound of its first note throughout.
        {"k-1 bbB3 B3q ~ B3q ~ | B3q B3q", {{57, true, true}, {57, false, true}, {57, false, false}, {58, false, false}}},
        // A tie to another letter or octave joins nothing.
        {"#C5 C5q ~ C4q D4q", {{73, true, false}, {61, false, false}, {62, false, false}}},
        // An accidental of another octave alters the letter but is not shown
        // on this note.
        {"#G5 G4q", {{68, false, false}}},
        // Double signs, and several signs before one note.
        {"xC4 #D4 D4q C4q", {{63, true, false}, {62, false, false}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.melody);
        auto n = notes(readOf(c.melody));
        ASSERT_EQ(n.size(), c.n.size());
        for (size_t i = 0; i < n.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(n[i].key, c.n[i].key);
            EXPECT_EQ(n[i].hasShown, c.n[i].shown);
            EXPECT_EQ(n[i].tieNext, c.n[i].tieNext);
            EXPECT_EQ(n[i].tiedFrom, i > 0 && c.n[i - 1].tieNext);
        }
    }
}

TEST(Reading, KeyAndTimeStartAtTheHead)
{
    auto r = readOf("B4q | k-1 3/4 B4q E5h | 6/8 F5e");
    ASSERT_EQ(r.ev.size(), 9u);
    EXPECT_EQ(r.ev[0].key, 71);      // before any key change: C major
    EXPECT_EQ(r.ev[0].sharps, 0);
    EXPECT_EQ(r.ev[0].nwb, 4u);
    EXPECT_EQ(r.ev[2].kind, RKkey);
    EXPECT_EQ(r.ev[3].kind, RKtime);
    EXPECT_EQ(r.ev[4].key, 70);      // B flat
    EXPECT_EQ(r.ev[4].alter, flat);
    EXPECT_EQ(r.ev[5].key, 76);      // E natural in F major
    EXPECT_EQ(r.ev[4].bpm, 3u);
    EXPECT_EQ(r.ev[8].nwb, 8u);
    // Positions in f256 and chain indices.
    EXPECT_EQ(r.ev[4].at, 64u);
    EXPECT_EQ(r.ev[5].at, 128u);
    EXPECT_EQ(r.ev[8].at, 256u);
    EXPECT_EQ(r.ev[8].index, 8u);
    EXPECT_EQ(r.ev[8].hz, 698u);
}

TEST(Reading, TonesMergeTiedRunsOnTheTimetable)
{
    std::unique_ptr<musicItem> m(chainOf("C5q #F4 F4h. ~ | F4q ~ F4q Rq ~ Rq | F4q 6/8 C5e"));
    std::vector<toneObj> t;
    melodyTones(m.get(), 180, t);
    struct {
        unsigned hz;
        unsigned long start, ms;
        unsigned index;
    } want[] = {
        {523, 0, 333, 0},
        {370, 333, 999 + 333 + 333, 2},  // one tone over the bar line, still sharp
        {0, 1998, 666, 8},               // tied rests as one silence
        {349, 2664, 333, 12},            // natural in the new bar
        {523, 2997, 333, 14},            // the eighth is the beat of 6/8
    };
    ASSERT_EQ(t.size(), std::size(want));
    for (size_t i = 0; i < t.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].hz, want[i].hz);
        EXPECT_EQ(t[i].startMs, want[i].start);
        EXPECT_EQ(t[i].ms, want[i].ms);
        EXPECT_EQ(t[i].index, want[i].index);
    }
    melodyTones(nullptr, 180, t);
    EXPECT_TRUE(t.empty());
}

} // namespace

// A reading taken one item at a time yields every item, an accidental or a
// tie folded (2), with the key in force before it; started inside the melody
// it reads in the key and time given for that place.
TEST(Reading, StepsThroughEveryItemFromAnyPlace)
{
    std::unique_ptr<musicItem> head(chainOf("k2 F4q #C5 C5q ~ C5q | k-1 B4q"));
    struct {
        unsigned from;
        int sharps;
        unsigned bpm;
        std::vector<int> codes;
        std::vector<int> before;   // sharpsBefore of each item
        std::vector<int> keys;     // MIDI key of each note
    } cases[] = {
        {0, 0, 4, {1, 1, 2, 1, 2, 1, 1, 1, 1}, {0, 2, 2, 2, 2, 2, 2, 2, -1}, {66, 73, 73, 70}},
        {3, 2, 3, {1, 2, 1, 1, 1, 1}, {2, 2, 2, 2, 2, -1}, {73, 73, 70}},
        {6, 3, 4, {1, 1, 1}, {3, 3, -1}, {70}},
        {1, -1, 4, {1, 2, 1, 2, 1, 1, 1, 1}, {-1, -1, -1, -1, -1, -1, -1, -1}, {65, 73, 73, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        melodyReadObj rd((*head)[c.from], c.from, c.sharps, c.bpm, 4);
        readEventObj e;
        std::vector<int> codes, before, keys;
        unsigned index = c.from;
        for (int r; (r = rd.step(e)) != 0; index++) {
            codes.push_back(r);
            before.push_back(e.sharpsBefore);
            EXPECT_EQ(e.item, (*head)[index]);
            EXPECT_EQ(e.index, index);
            if (r == 1 && e.kind == RKnote)
                keys.push_back(e.key);
            if (e.item == (*head)[3]) {
                EXPECT_EQ(e.bpm, c.bpm) << "the time given for the place";
            }
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(keys, c.keys);
    }
}
