// SPDX-License-Identifier: GPL-3.0-or-later
#include "score/values.h"

// A dotted quarter (time_exp 2, one dot) gives 192 * 2 >> 2 = 96, that is 64 + 32. The largest
// value, a whole with seven dots, gives 510, the limit setf256 checks.
const unsigned char nDmul[8] = {128, 192, 224, 240, 248, 252, 254, 255};

const char chrmSc[7] = {0, 2, 4, 5, 7, 9, 11};

// drawKey takes flats from the end, as keyOrder[6 + i] with i counting down from 0, so two flats
// are B, then E.
const pitchEnum keyOrder[7] = {F, C, G, D, A, E, B};

// Read in step with keyNameAccs: two flats give index 5, B and flat.
const pitchEnum keyNameNotes[15] = {C, G, D, A, E, B, F, C, G, D, A, E, B, F, C};
const accEnum keyNameAccs[15] = {flat, flat, flat, flat, flat, flat,
                                 natural, natural, natural, natural, natural, natural, natural,
                                 sharp, sharp};
const pitchEnum minorKeyNotes[15] = {A, E, B, F, C, G, D, A, E, B, F, C, G, D, A};
const accEnum minorKeyAccs[15] = {flat, flat, flat,
                                  natural, natural, natural, natural, natural, natural, natural,
                                  sharp, sharp, sharp, sharp, sharp};

// Rounded to whole hertz; A4 is pitches[4][9] = 440, entry 57 of the run.
const unsigned pitches[9][12] = {
    {16, 17, 18, 19, 21, 22, 23, 25, 26, 28, 29, 31},
    {33, 35, 37, 39, 41, 44, 46, 49, 52, 55, 58, 62},
    {65, 69, 73, 78, 82, 87, 93, 98, 104, 110, 117, 123},
    {131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233, 247},
    {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494},
    {523, 554, 587, 622, 659, 698, 740, 784, 831, 880, 932, 988},
    {1047, 1109, 1175, 1245, 1319, 1397, 1480, 1568, 1661, 1760, 1865, 1976},
    {2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136, 3322, 3520, 3729, 3951},
    {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902},
};
