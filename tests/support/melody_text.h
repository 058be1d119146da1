// SPDX-License-Identifier: GPL-3.0-or-later
// Melodies written as short texts, for every test that builds a melody, and
// for the fuzzers. Tokens, separated by spaces:
//
//   C4q F5e. B15w      notes: letter, octave, value, dots
//   Rq Rh. Rw..        rests: value, dots
//                      (values w h q e s t x o: whole to 128th)
//   ~                  tie
//   | |2 |7            bar lines (style 0, or the style given)
//   3/4                time signature
//   k-3 k2             key signature (sharps, negative for flats)
//   #F5 bE4 nC4 xG4 bbA3   accidentals: x double sharp, # sharp, n natural,
//                      b flat, bb double flat, then letter and octave
//   k-3m               a minor key
//   |[ |6] |][ |p      bar lines with marks: [ start repeat, ] end repeat,
//                      p end of the pickup
//   E1/1 E12/2         endings: the passes that take them, / the bars covered
//   T3:2e              tuplet: 3 in the time of 2 eighths
//   "G7" "C/E"         chord symbols
//   L:la L-:syl L_:long    lyric syllables: - hyphen to the next, _ extender
#ifndef TESTS_SUPPORT_MELODY_TEXT_H
#define TESTS_SUPPORT_MELODY_TEXT_H

#include <string>

#include "score/items.h"

// The item of one token, on its own. An unreadable token aborts with a
// message naming it.
musicItem* itemOf(const std::string& token);

// The chain of a text (null for an empty text); bar lines are remapped.
// An unreadable token aborts with a message naming it.
musicItem* chainOf(const std::string& text);

// The token of one item, and the text of a chain (the inverses of itemOf and
// chainOf).
std::string tokenOf(musicItem* item);
std::string textOf(musicItem* first);

// True when every bar line links back to the bar line before it, or to the
// head for the first one (the head itself when it is a bar line).
bool barsLinked(musicItem* first);

// "" when the chain is sound, else what is wrong: a cycle, a bar line whose
// back link is not the previous bar line (or the head), a tie outside a valid
// layout, or (when numNotes is given) a count that differs from numItems.
std::string chainFault(musicItem* first, const unsigned* numNotes = nullptr);

#endif
