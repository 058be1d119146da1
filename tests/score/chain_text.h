// Chains written as short texts, for tests and the fuzzer.
//
//   Rq Rh. Rw..        rests: value letter w h q e s t x o (whole to 128th), dots
//   C4q F5e. B15w      notes: letter, octave, value, dots
//   ~                  tie
//   | |2 |7            bar lines (style 0, or the style given)
//   3/4                time signature
//   k-3 k2             key signature
//   #F5 bE4 nC4 xG4 bbA3   accidentals: x double sharp, # sharp, n natural, b flat, bb double flat
#ifndef TESTS_SCORE_CHAIN_TEXT_H
#define TESTS_SCORE_CHAIN_TEXT_H

#include <string>

#include "score/items.h"

// The chain of a text (null for an empty text); bar lines are remapped.
// An unreadable token aborts with a message naming it.
musicItem* chainOf(const std::string& text);

// The text of a chain (the inverse of chainOf).
std::string textOf(musicItem* first);

// "" when the chain is sound, else what is wrong: a cycle, a bar line whose
// back link is not the previous bar line (or the head), a tie outside a valid
// layout, or (when numNotes is given) a count that differs from numItems.
std::string chainFault(musicItem* first, const unsigned* numNotes = nullptr);

#endif
