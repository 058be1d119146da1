// SPDX-License-Identifier: GPL-3.0-or-later
// Pickups, repeats and endings, tuplets, chord symbols and lyrics in the
// score model: automatic barring, the reading's exact times, the played
// order, ties and merging across the marks, and chord symbols moved to
// another key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "score/melody_reader.h"
#include "score/notation.h"
#include "tests/support/melody_text.h"

namespace {

std::vector<std::string> said;
void collect(const char* text) { said.push_back(text); }

struct Notation : ::testing::Test {
    musicMessageHook savedHook = nullptr;
    timeChangeObj savedTime;
    void SetUp() override
    {
        said.clear();
        savedHook = musicMessage;
        musicMessage = collect;
        savedTime = current_time;
    }
    void TearDown() override
    {
        musicMessage = savedHook;
        current_time = savedTime;
    }
    std::string bar(unsigned bpm, unsigned nwb, const char* chain, int* changes = nullptr)
    {
        current_time.set(bpm, nwb);
        std::unique_ptr<musicItem> m(chainOf(chain));
        unsigned numNotes = m->numItems();
        int c = m->autoBar(m.get(), numNotes);
        if (changes)
            *changes = c;
        EXPECT_EQ(chainFault(m.get(), &numNotes), "") << chain;
        return textOf(m.get());
    }
};

// A bar line marked as the end of the pickup stays, and the bars after it are
// measured from it; the last bar may then be short.  Repeat signs stay as a
// styled bar line does, and so does a plain bar line before an ending.
TEST_F(Notation, AutomaticBarringKeepsPickupsRepeatsAndEndings)
{
    struct { unsigned bpm, nwb; const char* chain; const char* result; } cases[] = {
        // the same upbeat without the mark is barred away, as always
        {6, 8, "D4e | G4q. A4q. B4q. C5q. D5q", "D4e G4q. A4q ~ | A4e B4q. C5q ~ | C5e D5q"},
        {6, 8, "D4e |p G4q. A4q. B4q. C5q. D5q", "D4e |p G4q. A4q. | B4q. C5q. | D5q"},
        {4, 4, "C4q |[p D4w D4h |] C4h", "C4q |[p D4w | D4h |] C4h"},
        {3, 4, "C4h | E12/1 D4q | E3/1 D4h.", "C4h | E12/1 D4q | E3/1 D4h. |"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(bar(c.bpm, c.nwb, c.chain), c.result) << c.chain;
    }
    EXPECT_TRUE(said.empty());
}

// A group is counted by its whole length; one that would run over the bar end
// is not split: it stays whole and the edit that made it is refused.
TEST_F(Notation, AutomaticBarringCountsTupletsWhole)
{
    struct { unsigned bpm, nwb; const char* chain; const char* result; bool refused; } cases[] = {
        // a triplet of eighths fills a quarter: four of them are a bar
        {4, 4, "T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e C4q",
         "T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e | C4q", false},
        // rests and dots inside: a quarter and an eighth in the time of a quarter
        {2, 4, "T3:2e C4q C4e Rq C4q", "T3:2e C4q C4e Rq | C4q", false},
        {2, 4, "T3:2e C4e. C4s C4e Rq C4q", "T3:2e C4e. C4s C4e Rq | C4q", false},
        // five sixteenths in the time of four, a duplet in 6/8
        {2, 4, "T5:4s C4s C4s C4s C4s C4s C4q C4q", "T5:4s C4s C4s C4s C4s C4s C4q | C4q", false},
        {6, 8, "T2:3e C4e C4e C4q. C4q", "T2:3e C4e C4e C4q. | C4q", false},
        // a tied note inside is no run to merge or split
        {2, 4, "T3:2e C4e ~ C4e C4e C4q", "T3:2e C4e ~ C4e C4e C4q |", false},
        // a value after the group is split at the bar end as always
        {2, 4, "T3:2e C4e C4e C4e C4h", "T3:2e C4e C4e C4e C4q ~ | C4q", false},
        // over the bar end: the group stays whole, the bar line after it
        {2, 4, "C4q. T3:2e C4e C4e C4e C4q", "C4q. T3:2e C4e C4e C4e | C4q", true},
        // longer than a bar
        {2, 4, "T3:2h C4h C4h C4h C4q", "T3:2h C4h C4h C4h | C4q", true},
        // a group of uneven members that leaves less than a 256th of the bar:
        // no value fills that, the bar ends there
        {2, 3, "C4e C4e C4e T5:4s Rs E4s F4s Rs.. Rs C4e", "C4e C4e C4e T5:4s Rs E4s F4s Rs.. Rs | C4e", false},
    };
    for (auto& c : cases) {
        said.clear();
        std::string result = bar(c.bpm, c.nwb, c.chain);
        EXPECT_EQ(result, c.result) << c.chain;
        EXPECT_EQ(said.size(), c.refused ? 1u : 0u) << c.chain;
        int again = -1;
        EXPECT_EQ(bar(c.bpm, c.nwb, result.c_str(), &again), result) << c.chain;
        EXPECT_EQ(again, 0) << "a second pass changes nothing: " << c.chain;
        if (c.refused && !said.empty()) {
            EXPECT_EQ(said[0], tupletMessage);
        }
        // the check that refuses the edit sees the same group before barring
        std::unique_ptr<musicItem> m(chainOf(c.chain));
        EXPECT_EQ(tupletOverBar(m.get(), c.bpm, c.nwb, true) != nullptr, c.refused) << c.chain;
    }
    EXPECT_STREQ(tupletMessage, "Unable to place a tuplet across a bar line.");
}

// Without automatic barring only a bar line inside a group refuses it.
TEST_F(Notation, BarLineInsideAGroup)
{
    struct { const char* chain; bool refused; } cases[] = {
        {"T3:2e C4e C4e | C4e", true},
        {"T3:2e C4e ~ | C4e C4e", true},
        {"T3:2e C4e C4e C4e | C4w C4w", false},     // long bars are the user's
        {"C4q T3:2e C4e C4e", false},               // a group being entered at the end
    };
    for (auto& c : cases) {
        std::unique_ptr<musicItem> m(chainOf(c.chain));
        EXPECT_EQ(tupletOverBar(m.get(), 4, 4, false) != nullptr, c.refused) << c.chain;
    }
}

// A plain bar line that cuts a group short stays: were it barred away, the
// values after it would join the group and the bars would move again.
TEST_F(Notation, AutomaticBarringKeepsTheBarLineThatCutsAGroupShort)
{
    const char* cut = "C4q T3:2e C4e ~ | C4h C4q";
    int changes = -1;
    EXPECT_EQ(bar(3, 4, cut, &changes), "C4q T3:2e C4e ~ | C4h C4q |");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar(3, 4, "C4q T3:2e C4e ~ | C4h C4q |", &changes), "C4q T3:2e C4e ~ | C4h C4q |");
    EXPECT_EQ(changes, 0);
    // a group with no members yet
    EXPECT_EQ(bar(3, 4, "C4q T3:2e | C4h C4q", &changes), "C4q T3:2e | C4h C4q |");
    EXPECT_TRUE(said.empty());
}

std::vector<readEventObj> valuesOf(musicItem* m)
{
    std::vector<readEventObj> v;
    melodyReadObj rd(m);
    readEventObj e;
    while (rd.next(e))
        if (e.kind == RKnote || e.kind == RKrest)
            v.push_back(e);
    return v;
}

// Starts and lengths are exact in units (a 256th is 2520); the reading in
// f256 rounds down within a group and is exact again after it.
TEST_F(Notation, ReadingGivesTupletMembersTheirExactLengths)
{
    const unsigned long E = 32 * unitsPer256;   // an eighth
    struct { const char* chain; std::vector<unsigned long> units; } cases[] = {
        {"T3:2e C4e C4e C4e C4q", {E * 2 / 3, E * 2 / 3, E * 2 / 3, 2 * E}},
        {"T3:2e C4q Re C4q", {E * 4 / 3, E * 2 / 3, 2 * E}},
        {"T3:2s C4s. C4t C4s C4q", {E * 3 / 8 * 2 / 3 * 2, E / 4 * 2 / 3, E / 2 * 2 / 3, 2 * E}},
        {"T7:4s C4s C4s C4s C4s C4s C4s C4s", std::vector<unsigned long>(7, E / 2 * 4 / 7)},
        {"T9:8o C4o C4o C4o C4o C4o C4o C4o C4o C4o", std::vector<unsigned long>(9, E / 16 * 8 / 9)},
        // a bar line stops a group: the values after it are plain
        {"T3:2e C4e | C4e", {E * 2 / 3, E}},
        // marks between the members change nothing
        {"T3:2e \"G\" L:a C4e #F4 F4e L:b C4e C4e", {E * 2 / 3, E * 2 / 3, E * 2 / 3, E}},
    };
    for (auto& c : cases) {
        std::unique_ptr<musicItem> m(chainOf(c.chain));
        std::vector<readEventObj> v = valuesOf(m.get());
        ASSERT_EQ(v.size(), c.units.size()) << c.chain;
        unsigned long at = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].units, c.units[i]) << c.chain << " value " << i;
            EXPECT_EQ(v[i].atUnits, at) << c.chain << " value " << i;
            EXPECT_EQ(v[i].at, at / unitsPer256) << c.chain << " value " << i;
            at += c.units[i];
        }
    }

    std::unique_ptr<musicItem> m(chainOf("C4q T3:2e C4e C4e C4e C4q"));
    std::vector<readEventObj> v = valuesOf(m.get());
    EXPECT_EQ(v[0].tupletN, 0u);
    EXPECT_TRUE(v[1].tupletFirst && !v[1].tupletLast && v[1].tupletN == 3 && v[1].tupletM == 2);
    EXPECT_TRUE(!v[2].tupletFirst && !v[2].tupletLast);
    EXPECT_TRUE(v[3].tupletLast);
    EXPECT_EQ(v[4].tupletN, 0u);
    EXPECT_EQ(v[4].at, 128u);     // a quarter and the triplet: exact again
    // a triplet of eighths at 180 quarters a minute plays in the time of the
    // quarter before it, and the tones follow one another without a gap
    std::vector<toneObj> tones;
    melodyTones(m.get(), 180, tones);
    ASSERT_EQ(tones.size(), 5u);
    EXPECT_EQ(tones[0].ms, 333u);
    EXPECT_EQ(tones[1].ms + tones[2].ms + tones[3].ms, 333u);
    EXPECT_EQ(tones[4].startMs, tones[3].startMs + tones[3].ms);
    // at 70 a whole note is 3428 ms, which three do not divide: the members
    // share the quarter's 857 ms between them, none is lost
    melodyTones(m.get(), 70, tones);
    EXPECT_EQ(tones[0].ms, 857u);
    EXPECT_EQ(tones[1].ms + tones[2].ms + tones[3].ms, 857u);
    EXPECT_LE(tones[1].ms, tones[2].ms);
    EXPECT_LE(tones[2].ms - tones[1].ms, 1u);
}

// Chord symbols and lyrics come with the value after them; the key's mode
// and the bar lines' marks come with their events.
TEST_F(Notation, ReadingCarriesTheMarksOfEachValue)
{
    std::unique_ptr<musicItem> m(chainOf("k-2m \"Gm\" L-:Hal C4q ~ \"D7\" #F4 F4q |[p Rq \"C/E\" |]"));
    melodyReadObj rd(m.get());
    readEventObj e;
    std::vector<readEventObj> ev;
    while (rd.next(e))
        ev.push_back(e);
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_TRUE(ev[0].kind == RKkey && ev[0].minor && ev[0].sharps == -2);
    ASSERT_TRUE(ev[1].chord && ev[1].lyric);
    EXPECT_STREQ(ev[1].chord->text, "Gm");
    EXPECT_STREQ(ev[1].lyric->text, "Hal");
    EXPECT_EQ(ev[1].lyric->flags, LFhyphen);
    ASSERT_TRUE(ev[2].chord && !ev[2].lyric);
    EXPECT_STREQ(ev[2].chord->text, "D7");
    EXPECT_EQ(ev[2].key, 66);
    EXPECT_EQ(ev[3].marks, (unsigned)(BMstartRepeat | BMpickup));
    EXPECT_EQ(ev[4].chord, nullptr);            // a chord symbol before a bar line waits for a value
    EXPECT_EQ(ev[5].marks, (unsigned)BMendRepeat);
}

// The music as played: each entry is the values' letters as played.
TEST_F(Notation, PlayedOrderTakesRepeatsAndEndings)
{
    struct { const char* chain; const char* played; } cases[] = {
        {"C4q D4q | E4q", "CDE"},
        // a repeat without endings plays twice; from the head without a start
        {"C4q |] D4q", "CCD"},
        {"C4q |[ D4q E4q |] F4q", "CDEDEF"},
        // two sections, the second without a start sign
        {"C4q |] D4q |] E4q", "CCDDE"},
        // first and second endings
        {"|[ C4q | E1/1 D4q |] E2/1 E4q | F4q", "CDCEF"},
        // an ending over two bars
        {"|[ C4q | E1/2 D4q | D4q |] E2/1 E4q |", "CDDCE"},
        // endings 1 and 2 share one, the third is the last time
        {"|[ C4q | E12/1 D4q |] E3/1 E4q |", "CDCDCE"},
        // three endings, each with its own return but the last
        {"|[ C4q | E1/1 D4q |] E2/1 E4q |] E3/1 F4q |", "CDCECF"},
        // a second section after the endings starts a repeat of its own
        {"|[ C4q | E1/1 D4q |] E2/1 E4q | |[ F4q |] G4q", "CDCEFFG"},
        // a both-sides bar line ends one repeat and starts the next
        {"C4q |][ D4q |] E4q", "CCDDE"},
        // a pickup before the repeat is played once
        {"G4q |p[ C4q |] D4q", "GCCD"},
    };
    for (auto& c : cases) {
        std::unique_ptr<musicItem> m(chainOf(c.chain));
        std::vector<readEventObj> ev;
        playedOrder(m.get(), ev);
        std::string played;
        unsigned long at = 0;
        for (auto& e : ev)
            if (e.kind == RKnote) {
                played += "?CDEFGAB"[e.letter];
                EXPECT_EQ(e.atUnits, at) << c.chain;
                at += e.units;
            }
        EXPECT_EQ(played, c.played) << c.chain;
    }

    // the passes, and the chain positions the item indicator follows
    std::unique_ptr<musicItem> m(chainOf("|[ C4q | E1/1 D4q |] E2/1 E4q"));
    std::vector<readEventObj> ev;
    playedOrder(m.get(), ev);
    std::vector<unsigned> passes, index;
    for (auto& e : ev)
        if (e.kind == RKnote) {
            passes.push_back(e.pass);
            index.push_back(e.index);
        }
    EXPECT_EQ(passes, (std::vector<unsigned>{1, 1, 2, 2}));
    EXPECT_EQ(index, (std::vector<unsigned>{1, 4, 1, 7}));
}

// A tie joins its values across the marks, on loading and editing as in the
// reading; merging leaves a tuplet's members as they are.
TEST_F(Notation, TiesAndMergingAroundTheMarks)
{
    struct { const char* chain; const char* checked; } ties[] = {
        {"C4h ~ | \"G\" L:la C4h", "C4h ~ | \"G\" L:la C4h"},
        {"C4h ~ E1/1 C4h", "C4h ~ E1/1 C4h"},
        {"C4h ~ \"G\" D4h", "C4h \"G\" D4h"},
        {"C4h ~ \"G\"", "C4h \"G\""},
    };
    for (auto& c : ties) {
        std::unique_ptr<musicItem> m(chainOf(c.chain));
        checkTies(m.get());
        EXPECT_EQ(textOf(m.get()), c.checked) << c.chain;
    }
    std::unique_ptr<musicItem> m(chainOf("C4h ~ | \"G\" C4h"));
    std::vector<readEventObj> v = valuesOf(m.get());
    EXPECT_TRUE(v[0].tieNext && v[1].tiedFrom);

    struct { const char* chain; const char* merged; } runs[] = {
        {"T3:2e Re Re C4e Re Re", "T3:2e Re Re C4e Rq"},
        {"T3:2q C4q ~ C4q C4q C4e ~ C4e", "T3:2q C4q ~ C4q C4q C4q"},
        {"Re \"G\" Re", "Re \"G\" Re"},     // the second rest keeps its chord symbol
    };
    for (auto& c : runs) {
        std::unique_ptr<musicItem> r(chainOf(c.chain));
        unsigned n = r->numItems();
        r->consolidateTies(n);
        EXPECT_EQ(textOf(r.get()), c.merged) << c.chain;
        EXPECT_EQ(chainFault(r.get(), &n), "") << c.chain;
    }
}

TEST_F(Notation, ChordSymbolsReadAndMoved)
{
    struct { const char* text; bool known; const char* up2steps4; const char* down1step1; } cases[] = {
        {"G", true, "B", "F#"},
        {"D7", true, "F#7", "C#7"},
        {"Em", true, "G#m", "D#m"},
        {"F#m7b5", true, "A#m7b5", "E#m7b5"},
        {"C/E", true, "E/G#", "B/D#"},
        {"Bbmaj7", true, "Dmaj7", "Amaj7"},
        {"Bb/Ab", true, "D/C", "A/G"},
        {"N.C.", false, "N.C.", "N.C."},
        {"Gxyz", false, "Gxyz", "Gxyz"},
        {"C/H", false, "C/H", "C/H"},
    };
    for (auto& c : cases) {
        chordReadObj r;
        EXPECT_EQ(parseChord(c.text, r), c.known ? 1 : 0) << c.text;
        chordSymbolObj up(c.text), down(c.text);
        EXPECT_EQ(transposeChord(&up, 2, 4), c.known ? 1 : 0) << c.text;
        EXPECT_STREQ(up.text, c.up2steps4) << c.text;
        transposeChord(&down, -1, -1);
        EXPECT_STREQ(down.text, c.down1step1) << c.text;
    }
    chordReadObj r;
    ASSERT_EQ(parseChord("F#m7b5/C#", r), 1);
    EXPECT_EQ(r.root, F);
    EXPECT_EQ(r.rootAcc, sharp);
    EXPECT_STREQ(r.quality, "m7b5");
    EXPECT_TRUE(r.hasBass);
    EXPECT_EQ(r.bass, C);
    EXPECT_EQ(r.bassAcc, sharp);
    // a spelling past a double sharp stays as it was
    chordSymbolObj x("B##");
    EXPECT_EQ(transposeChord(&x, 0, 1), 0);
    EXPECT_STREQ(x.text, "B##");
}

TEST_F(Notation, KeysNameTheirTonic)
{
    keyChangeObj k(-3);
    EXPECT_EQ(k.tonicNote(), E);
    EXPECT_EQ(k.tonicAcc(), flat);
    k.minor = 1;
    EXPECT_EQ(k.tonicNote(), C);
    EXPECT_EQ(k.tonicAcc(), natural);
}

} // namespace
