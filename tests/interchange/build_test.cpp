// SPDX-License-Identifier: GPL-3.0-or-later
// The importers' melody builder: pickups, repeats, endings, tuplets, chord
// symbols, lyric syllables and minor keys, as the readers give them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "interchange/build.h"
#include "tests/support/melody_text.h"

namespace {

using chain = std::unique_ptr<musicItem>;

// Lengths are doubles, so a tuplet value such as e * 2 / 3 reaches the builder with its fraction
// instead of being cut to whole units.
const double whole = (double)unitsPerWhole;
const double q = whole / 4, e = whole / 8, s = whole / 16;

// The melody the calls build, as text, with the builder's counts.
std::string built(const std::function<void(melodyBuildObj&)>& calls, importCountsObj* counts = nullptr,
                  bool ownBars = false)
{
    // A fresh builder for each call keeps one case's state out of the next. ownBars has to be set
    // before the first event, and finish() gives up the chain, which the unique_ptr then frees.
    melodyBuildObj b;
    b.ownBars = ownBars;
    calls(b);
    chain m(b.finish());
    // Copied only after finish(), because some losses are known only at the end: a chord symbol
    // given after the last note is left out once no value can follow it.
    if (counts)
        *counts = b.counts;
    return textOf(m.get());
}

// Octave and sign are fixed so that a case varies only length, letter and tie; a case that needs a
// sign calls note() itself.
void n(melodyBuildObj& b, double len, pitchEnum l = C, bool tie = false)
{
    b.note(len, l, 5, natural, false, tie);
}

TEST(Builder, AShortFirstBarIsAPickupAndTheBarsAfterItCountFromThere)
{
    struct {
        const char* what;
        std::function<void(melodyBuildObj&)> calls;
        bool ownBars;
        const char* melody;
    } cases[] = {
        {"a quarter before bars of 3/4",
         [](melodyBuildObj& b) {
             // The G fills one quarter of three, so its bar line becomes the pickup's |p and
             // counting starts again there: the next line falls after three Cs, not two. The
             // closing D5h fills two quarters of three and stays open.
             b.time(3, 4);
             n(b, q, G);
             b.bar(0);
             for (int i = 0; i < 3; i++)
                 n(b, q);
             b.bar(0);
             n(b, q * 2, D);
         },
         false, "3/4 G5q |p C5q C5q C5q | D5h"},
        {"the file's own bars",
         [](melodyBuildObj& b) {
             b.time(6, 8);
             n(b, e, G);
             b.bar(0);
             n(b, e * 6, A);
             b.bar(0);
         },
         true, "6/8 G5e |p A5h. |"},
        {"a full first bar is none, and a short bar later is no bar",
         [](melodyBuildObj& b) {
             // The second bar(0) comes after one quarter of two and is dropped. The line after the
             // last C has no call behind it: automatic barring adds it when the bar is full.
             b.time(2, 4);
             n(b, q * 2);
             b.bar(0);
             n(b, q);
             b.bar(0);
             n(b, q);
         },
         false, "2/4 C5h | C5q C5q |"},
        {"a start repeat at the head is none",
         [](melodyBuildObj& b) {
             // No note stands before this mark, so it becomes |[ with no pickup, and the bar(0)
             // after the first quarter is dropped as in any short bar.
             b.time(2, 4);
             b.bar(0, BMstartRepeat);
             n(b, q);
             b.bar(0);
             n(b, q);
         },
         false, "2/4 |[ C5q C5q |"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(built(c.calls, nullptr, c.ownBars), c.melody);
    }
}

TEST(Builder, RepeatMarksJoinTheBarLineTheyStandAt)
{
    importCountsObj k;
    EXPECT_EQ(built(
                  [](melodyBuildObj& b) {
                      b.time(2, 4);
                      b.bar(0, BMstartRepeat);
                      // This half fills the 2/4 bar, so the end and start repeats that follow
                      // share one bar line, written |[]. The plain line after D5h comes from
                      // automatic barring.
                      n(b, q * 2);
                      b.bar(0, BMendRepeat);   // the bar is full: this is its bar line
                      b.bar(0, BMstartRepeat);  // and the next bar starts a repeat on it
                      n(b, q * 2, D);
                      n(b, q, E);               // a short bar closed by a repeat
                      // Only one quarter of two has passed, yet this line stays as |6], because it
                      // carries a style and a repeat; a plain bar(0) here would be dropped.
                      b.bar(6, BMendRepeat);
                      n(b, q * 2, F);
                  },
                  &k),
              "2/4 |[ C5h |[] D5h | E5q |6] F5h |");
    // Joining two marks on one line loses nothing, so nothing may be counted.
    EXPECT_FALSE(k.any());
}

TEST(Builder, EndingsCoverTheBarsUntilTheyStop)
{
    importCountsObj k;
    // A first ending of two bars ending a repeat, a second of one, and an
    // ending of no pass and one that stops at once, left out.
    EXPECT_EQ(built(
                  [](melodyBuildObj& b) {
                      b.time(2, 4);
                      b.bar(0, BMstartRepeat);
                      n(b, q * 2);
                      // The ending's length is known only when it stops: D and E fill a bar each,
                      // which gives E1/2, pass 1 over two bars. The second ending holds only F and
                      // gives E2/1.
                      b.ending(1);
                      n(b, q * 2, D);
                      n(b, q * 2, E);
                      b.bar(0, BMendRepeat);
                      b.endingStop();
                      b.ending(2);
                      n(b, q * 2, F);
                      b.bar(6);
                      b.endingStop();
                      b.ending(0);
                      n(b, q * 2, G);
                      // No bar passes between this start and its stop, so the ending covers
                      // nothing. It and the ending of pass 0 make up the count of 2, while G and A
                      // stay in the melody.
                      b.ending(4);
                      b.endingStop();
                      n(b, q * 2, A);
                  },
                  &k),
              "2/4 |[ C5h | E1/2 D5h | E5h |] E2/1 F5h |6 G5h | A5h |");
    EXPECT_EQ(k.endings, 2u);
    EXPECT_EQ(k.text(), "Left out: 2 endings.");
}

TEST(Builder, AnEndingInsideABarStartsItsOwnBar)
{
    // Where the file's plain bar line was left out (a short bar), the ending
    // brings it back; in the file's own bars it cannot stand and is left out.
    auto calls = [](melodyBuildObj& b) {
        b.time(2, 4);
        n(b, q * 2);
        b.bar(0);
        // D fills one quarter of two, so the bar(0) after it would be dropped as short; the ending
        // that follows needs a line to start from, and so D5q | stands.
        n(b, q, D);
        b.bar(0);
        b.ending(1);
        n(b, q * 2, E);
        b.bar(0);
        b.endingStop();
        n(b, q * 2, E);
    };
    EXPECT_EQ(built(calls), "2/4 C5h | D5q | E1/1 E5h | E5h |");
    importCountsObj k;
    EXPECT_EQ(built(
                  [](melodyBuildObj& b) {
                      b.time(2, 4);
                      n(b, q);
                      // One quarter into a 2/4 bar, with no bar() call before it: the ending is
                      // dropped and counted, and both quarters stay in one bar.
                      b.ending(1);
                      n(b, q);
                      b.bar(0);
                  },
                  &k, true),
              "2/4 C5q C5q |");
    EXPECT_EQ(k.endings, 1u);
}

// The calls of a group of values in tuplet n:m, each given as it plays.
struct member {
    // The value as notated; group() works out the shorter time it plays.
    double written;
    pitchEnum l;   // rest for a rest
};

// Each member plays written * tm / tn, so an eighth in 3:2 lasts two thirds of an eighth. A base
// of -1 leaves the builder to find the base value from the sum. With end false no tupletEnd() is
// sent, and the builder must close the group itself once the members make up tn base values.
void group(melodyBuildObj& b, unsigned tn, unsigned tm, std::initializer_list<member> ms, int base = -1,
           bool end = true)
{
    b.tuplet(tn, tm, base);
    for (const member& m : ms) {
        double played = m.written * tm / tn;
        if (m.l == rest)
            b.rest(played);
        else
            n(b, played, m.l);
    }
    if (end)
        b.tupletEnd();
}

TEST(Builder, TupletsKeepTheirWrittenValues)
{
    struct {
        const char* what;
        std::function<void(melodyBuildObj&)> calls;
        const char* melody;
        unsigned rounded;
    } cases[] = {
        {"a triplet of eighths",
         [](melodyBuildObj& b) {
             b.time(2, 4);
             group(b, 3, 2, {{e, G}, {e, A}, {e, B}});
             n(b, q);
         },
         "2/4 T3:2e G5e A5e B5e C5q |", 0},
        {"a quarter, an eighth and a dotted rest, base found from the sum",
         [](melodyBuildObj& b) {
             b.time(2, 4);
             // A quarter and an eighth make three eighths, and three members to the group give an
             // eighth as base. The next group gets there with 3 + 1 + 2 sixteenths, again three
             // eighths.
             group(b, 3, 2, {{q, G}, {e, rest}});
             group(b, 3, 2, {{e * 1.5, A}, {s, rest}, {e, B}});
         },
         "2/4 T3:2e G5q Re T3:2e A5e. Rs B5e |", 0},
        {"a quintuplet of sixteenths ending by itself at its base",
         [](melodyBuildObj& b) {
             b.time(1, 4);
             // Five sixteenths fill the group and play as one quarter, the whole 1/4 bar. The A
             // must then stand outside the tuplet although nothing announced its end, which is why
             // the base is given.
             group(b, 5, 4, {{s, C}, {s, D}, {s, E}, {s, F}, {s, G}}, sixteenth, false);
             n(b, q, A);
         },
         "1/4 T5:4s C5s D5s E5s F5s G5s | A5q |", 0},
        {"nine in the time of eight thirty-seconds",
         [](melodyBuildObj& b) {
             b.time(1, 4);
             group(b, 9, 8, {{s / 2, C}, {s / 2, C}, {s / 2, C}, {s / 2, C}, {s / 2, C}, {s / 2, C}, {s / 2, C},
                             {s / 2, C}, {s / 2, C}});
         },
         "1/4 T9:8t C5t C5t C5t C5t C5t C5t C5t C5t C5t |", 0},
        {"members not making a whole group are rounded",
         [](melodyBuildObj& b) {
             b.time(2, 4);
             // Two eighths are only two of the three the group needs, so both members are rounded
             // and counted.
             group(b, 3, 2, {{e, G}, {e, A}});
         },
         nullptr, 2},
        {"a group over the bar end is rounded",
         [](melodyBuildObj& b) {
             b.time(2, 4);
             // Three eighths of the four are gone, and the triplet plays for two more, so it would
             // cross the bar line.
             n(b, q + e);
             group(b, 3, 2, {{e, G}, {e, A}, {e, B}});
         },
         nullptr, 3},
        {"eleven in the time of eight is rounded",
         [](melodyBuildObj& b) {
             b.time(2, 4);
             // Eleven sixteenths play as eight, exactly the 2/4 bar, so it is the ratio and not
             // the bar end that keeps this group from being held.
             group(b, 11, 8, {{s, C}, {s, C}, {s, C}, {s, C}, {s, C}, {s, C}, {s, C}, {s, C}, {s, C}, {s, C},
                              {s, C}});
         },
         nullptr, 11},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importCountsObj k;
        std::string got = built(c.calls, &k);
        if (c.melody) {
            // nothing after a held group is rounded
            EXPECT_EQ(got, c.melody);
            EXPECT_EQ(k.lengths, 0u) << got;
        } else {
            // T appears in the text only for a tuplet, so this checks that no group was kept
            // without fixing how the values were rounded.
            EXPECT_EQ(got.find('T'), std::string::npos) << got;
        }
        // Rounded members are counted, not groups: one triplet over the bar end counts 3.
        EXPECT_EQ(k.tuplets, c.rounded) << got;
    }
}

TEST(Builder, ANestedTupletRoundsItsGroupCountedOnce)
{
    importCountsObj k;
    std::string got = built(
        [](melodyBuildObj& b) {
            b.time(2, 4);
            b.tuplet(3, 2);
            n(b, e * 2 / 3);
            // The inner group is marked inside the open outer one, and a single tupletEnd() closes
            // both. Its three sixteenths play as one outer eighth, so the outer group still fills
            // a quarter and the last note completes the bar.
            b.tupletNested();
            for (int i = 0; i < 3; i++)
                n(b, s * 2 / 3 * 2 / 3);
            n(b, e * 2 / 3);
            b.tupletEnd();
            n(b, q);
        },
        &k);
    EXPECT_EQ(got.find('T'), std::string::npos) << got;
    EXPECT_EQ(k.nestedTuplets, 1u);
    // The outer group's values are rounded too, but the nested count already stands for them.
    EXPECT_EQ(k.tuplets, 0u);
    EXPECT_EQ(k.text(), "Rounded: 1 nested tuplet.");
}

TEST(Builder, ATieHoldsAcrossTheMarks)
{
    // Into and out of a tuplet, into an ending and onto a note with a chord
    // symbol and a syllable.
    EXPECT_EQ(built([](melodyBuildObj& b) {
                  b.time(2, 4);
                  n(b, q, G, true);
                  b.tuplet(3, 2);
                  n(b, e * 2 / 3, G);
                  n(b, e * 2 / 3, A);
                  // The triplet completes the 2/4 bar, so this tie has to pass the automatic bar
                  // line, the ending, the chord symbol and the syllable before it reaches the next
                  // B.
                  n(b, e * 2 / 3, B, true);
                  b.tupletEnd();
                  b.ending(1);
                  b.chord("G7");
                  b.lyric("la", 0);
                  n(b, q * 2, B);
                  b.endingStop();
              }),
              "2/4 G5q ~ T3:2e G5e A5e B5e ~ | E1/1 \"G7\" L:la B5h |");
}

TEST(Builder, ChordSymbolsAndSyllablesFitTheirItems)
{
    struct {
        const char* what;
        std::function<void(melodyBuildObj&)> calls;
        const char* melody;
        const char* counted;
    } cases[] = {
        {"marks before the sign, the first of two kept",
         [](melodyBuildObj& b) {
             // Marks wait for the next value and are written before its sign. A second chord
             // symbol for the same value is dropped and counted; a rest can carry a syllable too.
             b.chord("F#m7b5");
             b.chord("C");
             b.lyric("Hal", LFhyphen);
             b.note(q, F, 5, sharp, false, false);
             b.lyric("le", LFextender);
             b.rest(q);
         },
         "\"F#m7b5\" L-:Hal #F5 F5q L_:le Rq", "Left out: 1 chord symbol."},
        {"cut and cleaned",
         [](melodyBuildObj& b) {
             // Spaces go first, then the symbol is cut to 15 characters. Letters replaced by plain
             // ones, as in Deja, count as cut to fit as well, which makes two syllables with the
             // long one; the x is a second syllable for the same note and is left out.
             b.chord("Cmaj7(add 9, #11, b13)");
             b.lyric("D\xc3\xa9j\xc3\xa0", 0);
             b.lyric("x", 0);
             n(b, q);
             b.lyric("\xe2\x80\x94 long-syllable-text", 0);
             n(b, q);
         },
         "\"Cmaj7(add9,#11,\" L:Deja C5q L:long-syllable- C5q",
         "Left out: 1 lyric syllable.\nCut to fit: 1 chord symbol, 2 lyric syllables."},
        {"nothing left, and none of a value",
         [](melodyBuildObj& b) {
             // A mark with nothing printable left is dropped and counted. The G at the end has no
             // value after it, which makes the second chord symbol.
             b.chord("  ");
             b.lyric("\xe2\x80\x94", 0);
             n(b, q);
             b.chord("G");
         },
         "C5q", "Left out: 2 chord symbols, 1 lyric syllable."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importCountsObj k;
        EXPECT_EQ(built(c.calls, &k, true), c.melody);
        EXPECT_EQ(k.text(), c.counted);
    }
}

TEST(Builder, AMinorKeyIsKeptAndATieHoldsOverTheSameKeyStatedAgain)
{
    EXPECT_EQ(built([](melodyBuildObj& b) {
                  b.key(-2, true);
                  b.time(2, 4);
                  n(b, q * 2, G, true);
                  // The same key again would break the tie if it became an item, so it is left
                  // out. The later key has the same two flats but is not minor; that alone is a
                  // change, and k-2 is written.
                  b.key(-2, true);
                  n(b, q * 2, G);
                  b.key(-2, false);
                  n(b, q * 2, G);
              }),
              "k-2m 2/4 G5h ~ | G5h | k-2 G5h |");
}

} // namespace
