// SPDX-License-Identifier: GPL-3.0-or-later
// The edits of the marks of notation in the staff's melody: repeat signs on
// bar lines, the pickup, endings, tuplets, chord symbols and lyric
// syllables, and the marks that go with a value when it is erased.  The
// menu commands and the keys both come here; none of these redraws.
#ifndef APP_NOTATION_MARKS_H
#define APP_NOTATION_MARKS_H

#include <vector>

#include "score/notation.h"

// The messages of refused texts.
extern const char chordTextMessage[];
extern const char lyricTextMessage[];
extern const char tupletTextMessage[];
extern const char endingTextMessage[];
// The message of a tuplet whose notes run past n of its value.
extern const char tupletFitMessage[];

// True for the marks that take no room among the values and belong to what
// follows them: endings, tuplets, chord symbols, lyric syllables.
bool isMark(musicItem* it);

// The chord symbol (Tchord) or lyric syllable (Tlyric) that value v carries,
// or null.
musicItem* markOf(musicItem* v, classType kind);

// Gives value v the chord symbol text ("" takes it away): 1 when the melody
// changed, 0 when nothing changed, -1 when the text is refused
// (chordTextMessage).
int setChordSymbol(musicItem* v, const char* text);
// The same for a lyric syllable with its lyricFlagEnum flags.
int setLyric(musicItem* v, const char* text, unsigned char flags);

// The note after note v that takes the next syllable of a lyric: the next
// note that no tie joins to the one before it; null at the end.
musicItem* nextSyllableNote(musicItem* v);

// Flips the repeat mark (BMstartRepeat or BMendRepeat) of the bar line that
// opens (start) or closes (end) the bar of item at; a bar line pressed is
// marked itself, and a bar without one gets a bar line at the melody's head
// or end.  at null: the melody's end.  1 when the melody changed.
int flipRepeat(musicItem* at, unsigned mark);

// Reads "n:m" or "n:m/v" (v the value's denominator, 1 to 128).  1 when it
// is a tuplet; base keeps its value when no /v is given.
int readTuplet(const char* text, unsigned& n, unsigned& m, timeExpEnum& base);
// Reads the passes of an ending, digits 1 to 8 (commas and dots between
// them allowed), with "/bars" after them: "1", "2", "1,2/2".
int readEnding(const char* text, unsigned& passes, unsigned& bars);

// Starts a group of n in the time of m of base at value v (or, with v
// null, at the melody's end, for the values still to be placed); a group
// that starts at v already takes the new numbers; n 0 takes the group away.
// 1 when the melody changed, 0 when nothing changed, -1 when the group
// would lie across a bar line (tupletMessage), -2 when its members would
// run past n of base (a 3:2 of eighths whose second member is a quarter:
// tupletFitMessage): the melody is as it was.
// future: the values still to be typed make the group whole, so automatic
// barring must leave room for all of it.
int setTuplet(musicItem* v, unsigned n, unsigned m, timeExpEnum base, bool future);

// Puts an ending over passes (bit 0 the first) and bars at the start of
// the bar that holds item at (the bar after it for a bar line), or changes
// the one that stands there; passes 0 takes it away.  1 when the melody
// changed.
int setEnding(musicItem* at, unsigned passes, unsigned bars);

// Flips the repeat mark (BMstartRepeat or BMendRepeat) at the place after
// item at (null: the melody's head): on at itself when it is a bar line,
// else on the bar line right after it (after its tie), put there when there
// is none.  The bar line, or null when nothing changed.
musicItem* flipRepeatAfter(musicItem* at, unsigned mark);

// Marks the end of the pickup at item at: a bar line itself, else the bar
// line right after it (after its tie), put there when there is none; the
// bar line that ended the pickup before ends it no more.  A bar line that
// ends the pickup already ends it no more.  The bar line, or null when the
// melody is empty.
musicItem* flipPickup(musicItem* at);

// Erasing a value takes its chord symbol and lyric syllable with it.  A
// note of a whole tuplet group with music after it leaves a rest of its
// value in its place, so that the group keeps its time; a group that would take in a value that
// was not its member (after one of its rests went) goes, and so does a
// group left without members.  before() is told the item about to be
// erased, after() tidies up once it is gone (before anything else changes
// the melody).
//
// Erasing the bar line that opens an ending's bar leaves the ending inside
// a bar, unless automatic barring puts a bar line back before it: settle(),
// told once the bars are measured again, moves it to the start of the bar
// it is now in (where that bar opens with an ending of its own, that one
// stays and the moved one goes).  1 when it moved the ending.
class eraseMarksObj {
public:
    void before(musicItem* it);
    void after();
    int settle();
    musicItem* rest = nullptr;          // the rest after() put in the note's place

private:
    std::vector<musicItem*> marks;      // the erased value's own marks
    tupletObj* group = nullptr;         // the group it was a member of
    std::vector<musicItem*> members;    // that group's members
    std::vector<musicItem*> preceding;  // the group's items before the erased note
    musicItem* ending = nullptr;        // the ending whose bar line is erased
    bool restInstead = false;
    timeExpEnum restValue = quarter;
    unsigned char restDots = 0;
};

// The group that value v is a member of, when its members' written lengths
// run past n of its value (its last member sticks out of it), or null: a
// value placed that makes one is refused with tupletFitMessage.
tupletObj* groupRunsOver(musicItem* v);

// The first tuplet group that stands across a bar line (or, with automatic
// bar lines, runs over the end of its bar), or null: a bar line placed that
// makes one is refused with tupletMessage.
tupletObj* groupAcrossBar();

// Takes item it out of the melody and destroys it.
void takeOut(musicItem* it);

// Counts the staff's items again, after marks went in or out.
void recountMelody();

#endif
