// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition by key steps.  The staff transposes its whole melody
// (staffObj::transpose); the spelling of a transposed pitch is here.
#ifndef STAFF_TRANSPOSE_H
#define STAFF_TRANSPOSE_H

#include "score/kinds.h"

// Spells chromatic value ch (12 + semitones above C of octave newOct) with
// the sharp names, or with the flat names when flats is set (a flat key);
// newOct becomes the octave of the spelling.  Returns 1 when the spelling
// needs an explicit accidental under aSet.
int spellChromatic(int ch, accEnum* aSet, accEnum& acc, pitchEnum& pitch, int& newOct, int flats = 0);

#endif
