// SPDX-License-Identifier: GPL-3.0-or-later
// Constant tables of the score model: durations, pitches, keys.
#ifndef SCORE_VALUES_H
#define SCORE_VALUES_H

#include "score/kinds.h"

// Dot multipliers: entry d is 256 - 2^(7 - d).  The f256 of a value is
// nDmul[dots] * 2 >> time_exp.
extern const unsigned char nDmul[8];

// The exact unit of the reading: a 256th of a whole note is 2520 units, the
// least number that 1 to 9 all divide, so that every value of a tuplet of up
// to nine in the time of up to nine is a whole number of units.
const unsigned long unitsPer256 = 2520;
const unsigned long wholeUnits = 256 * unitsPer256;

// Semitones of C, D, E, F, G, A, B above C, indexed by pitch - 1.
extern const char chrmSc[7];

// The order in which sharps are added; read backwards it is the order of flats.
extern const pitchEnum keyOrder[7];

// Names of the major and the relative minor key of each signature, by sharps + 7.
extern const pitchEnum keyNameNotes[15];
extern const accEnum keyNameAccs[15];
extern const pitchEnum minorKeyNotes[15];
extern const accEnum minorKeyAccs[15];

// Equal-tempered frequencies in hertz, octaves 0 to 8, columns C to B.
// Also addressed as one run of 108 entries: entry 12 * octave + semitone.
extern const unsigned pitches[9][12];

#endif
