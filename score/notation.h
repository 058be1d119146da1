// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of notation that stand in the chain among the values: endings,
// tuplets, chord symbols and lyric syllables.  None of them is a value or a
// bar line; each one says something of the values or bars after it:
//
// - an ending stands at the start of a bar (after a bar line, or at the head)
//   and covers `bars` bars from there, to and with the bar line that closes
//   the last of them; passes holds one bit for each time through the repeat
//   that takes it (bit 0 the first time, "1.");
// - a tuplet makes the values after it play n in the time of m: they are
//   its members until their written lengths add up to n of its base value,
//   or until a bar line, a time signature or another tuplet stops the group;
// - a chord symbol and a lyric syllable belong to the first rest or note
//   after them (accidentals and the other marks may stand between).
//
// A tie joins its two values across any of these marks as across a bar line.
#ifndef SCORE_NOTATION_H
#define SCORE_NOTATION_H

#include <iosfwd>

#include "score/items.h"

// Longest texts of a chord symbol and of a lyric syllable, in characters:
// as long as the items still fit a slot of the item pool.
const unsigned chordTextMax = 15;
const unsigned lyricTextMax = 14;

// ---------------------------------------------------------------------------
class endingObj : public musicItem {
public:
    unsigned char passes;   // bit p - 1 set for pass p; never 0
    unsigned char bars;     // bars covered, 1 at least

    endingObj(unsigned char passes, unsigned char bars) : passes(passes), bars(bars) {}
    explicit endingObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;

    bool takes(unsigned pass) { return pass >= 1 && pass <= 8 && (passes >> (pass - 1) & 1u); }
    unsigned lastPass();    // the highest pass that takes it
};

// ---------------------------------------------------------------------------
class tupletObj : public musicItem {
public:
    unsigned char n;        // values played ... (2 to 9)
    unsigned char m;        // ... in the time of (1 to 9, not n)
    timeExpEnum base;       // of this value

    tupletObj(unsigned char n, unsigned char m, timeExpEnum base) : n(n), m(m), base(base) {}
    explicit tupletObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;

    unsigned spanF256();    // the written length of a whole group: n of the base value
    // The group after this item: its last member (null when it has none),
    // the members' written length in f256, and their number.
    musicItem* group(unsigned& writtenF256, unsigned& count);
    // Units that a member of written length f256 plays.
    unsigned long unitsOf(unsigned f256) { return (unsigned long)f256 * unitsPer256 * m / n; }
};

// ---------------------------------------------------------------------------
// Texts are printable characters without spaces, NUL-terminated.
class chordSymbolObj : public musicItem {
public:
    char text[chordTextMax + 1];

    explicit chordSymbolObj(const char* text);
    explicit chordSymbolObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;
};

enum lyricFlagEnum : unsigned char { LFhyphen = 1, LFextender = 2 };

class lyricObj : public musicItem {
public:
    unsigned char flags;    // lyricFlagEnum: a hyphen to the next syllable, an extender after it
    char text[lyricTextMax + 1];

    lyricObj(const char* text, unsigned char flags);
    explicit lyricObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;
};

// ---------------------------------------------------------------------------
// True for the kinds above.
inline bool isNotationMark(classType t) { return t >= Tending && t <= Tlyric; }

// A copy of one of the items above (links included); null when memory runs
// out.
musicItem* copyNotation(musicItem* from);

// True when the text fits a chord symbol or lyric item: 1 to max characters,
// each printable and no space.
bool textFits(const char* text, unsigned max);

// True when the fields of one of the items above can be meant.
bool notationMeant(musicItem* it);

// ---------------------------------------------------------------------------
// Tuplets and bars.  A group is never split over a bar line: automatic
// barring leaves a group that runs over the bar end whole, in a long bar, and
// says tupletMessage.  tupletOverBar gives the first group, from a bar start
// in the time bpm / nwb, that a bar line cuts short or (with autoBars, when
// automatic barring is on) that runs over the end of its bar as the time
// measures it; null for none.  An edit that makes one is refused with
// tupletMessage.  With to, the look ends at the first bar line after item
// to: an edit there changes no bar after that one.
extern const char tupletMessage[];
tupletObj* tupletOverBar(musicItem* from, unsigned bpm, unsigned nwb, bool autoBars, musicItem* to = nullptr);

// ---------------------------------------------------------------------------
// Chord symbols read as root, quality and bass.  A text that is no known
// chord is not parsed, and stays as it is written.
struct chordReadObj {
    pitchEnum root;
    accEnum rootAcc;
    const char* quality;    // one of the known qualities: "" for major, "m", "7", "m7b5", ...
    bool hasBass;
    pitchEnum bass;
    accEnum bassAcc;
};

// 1 with c filled in when text is a known chord; 0 when it is not.
int parseChord(const char* text, chordReadObj& c);
// The text of c into out (at least chordTextMax + 1 bytes): 0, or 1 when it
// does not fit a chord symbol.
int chordText(const chordReadObj& c, char* out);
// Moves the chord symbol by letters letter steps and semitones semitones
// (C up a major third is 2 steps and 4 semitones, giving E): 1 when it was
// moved, 0 when it is no known chord or its new spelling would need more
// than a double sharp or flat (it stays as it is).
int transposeChord(chordSymbolObj* c, int letters, int semitones);

#endif
