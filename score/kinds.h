// SPDX-License-Identifier: GPL-3.0-or-later
// The enums shared by every part of the score model.
#ifndef SCORE_KINDS_H
#define SCORE_KINDS_H

// Kinds of score items.  Tnone ends a tune file; no item reports Tdot.
// Tending to Tlyric are the marks of notation that stand among the values
// without being values: an ending over a run of bars, a tuplet over the
// values after it, a chord symbol and a lyric syllable of the value after it.
enum classType : unsigned char {
    Tnone = 0, Trest = 1, Tnote = 2, Ttime = 3, Tkey = 4, Tacc = 5, Tbar = 6, Tdot = 7, Ttie = 8,
    Tending = 16, Ttuplet = 17, Tchord = 18, Tlyric = 19
};

// Tune-file records of items that report an older kind: a bar line with
// repeat or pickup marks (Tbar) and a key meant as minor (Tkey).  A bar line
// without marks and a major key keep the records of their kinds.
enum recordEnum : unsigned char { RmarkedBar = 20, RminorKey = 21 };

// Marks of a bar line: repeats from here, repeats back to the last start,
// and ends the pickup (bars are measured from it).
enum barMarkEnum : unsigned char { BMstartRepeat = 1, BMendRepeat = 2, BMpickup = 4 };

// Letter names.  The value rest is never stored in an item.
enum pitchEnum : unsigned char { rest = 0, C = 1, D = 2, E = 3, F = 4, G = 5, A = 6, B = 7 };

// Accidentals; the value minus 2 is the alteration in semitones.
enum accEnum : unsigned char { doubleFlat = 0, flat = 1, natural = 2, sharp = 3, doubleSharp = 4 };

// Note values: 1/2^n of a whole note.
enum timeExpEnum : unsigned char {
    whole = 0, half = 1, quarter = 2, eighth = 3, sixteenth = 4, thirty2nd = 5, sixty4th = 6, one28th = 7
};

#endif
