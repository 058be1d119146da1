// SPDX-License-Identifier: GPL-3.0-or-later
// What the writers share beyond the exact lengths: the melody's events with
// the endings where they start, the time a value plays, the tonic of a key
// and the syllables of the lyrics.
#ifndef INTERCHANGE_WRITTEN_H
#define INTERCHANGE_WRITTEN_H

#include <string>
#include <vector>

#include "interchange/build.h"

struct writtenObj {
    std::vector<readEventObj> ev;       // the events of readAll
    std::vector<endingObj*> ending;     // for each event, the ending that starts before it, or null
    unsigned endingsLeft = 0;           // endings with no music after them, or standing where another
                                        // one starts: no format writes them
};

// The melody's events and its endings.  False when it has no event.
bool readWritten(musicItem* first, writtenObj& w);

// The event of the bar line that closes the last bar of the ending that
// starts before event i; ev.size() when the melody ends before it.
size_t endingClose(const writtenObj& w, size_t i);

// The passes of an ending as a list: "1", "1, 2" (sep ", "), "1,2" (sep ",").
std::string passList(const endingObj* e, const char* sep);

// The time a note or rest plays in units (build.h), times tupletScale: the
// members of a tuplet play m / n of their written length, which is whole in
// units times any number that 1 to 9 divide.
const unsigned long tupletScale = 2520;
unsigned long playedScaled(const readEventObj& e);

// The tonic of the key with this many sharps, major or minor.
void keyTonic(int sharps, bool minor, pitchEnum& letter, accEnum& acc);

// How a lyric syllable stands in its word: alone, first, inside or last,
// from the hyphen of the syllable before it (before, null for none) and its
// own.
enum syllabicEnum { SYsingle, SYbegin, SYmiddle, SYend };
syllabicEnum syllabic(const lyricObj* before, const lyricObj* l);

#endif
