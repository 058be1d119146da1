// SPDX-License-Identifier: GPL-3.0-or-later
// Pitch, key signatures and the running accidental set.
#include "score/items.h"

#include "platform/verify.h"

#define VERIFY_MODULE "MUSICLSS"

char getChromatic(pitchEnum pitch, accEnum acc)
{
    VERIFY(pitch >= C && pitch <= B);
    return (char)(chrmSc[pitch - 1] + acc + 10);
}

// Entries outside the table follow it by octaves: below C0 the row above is
// halved (Cb0 sounds 15 Hz), above B8 the top row is doubled once per octave.
unsigned noteObj::getFreq(accEnum acc)
{
    int i = 12 * (int)octave + getChromatic(pitch, acc) - 12;
    if (i < 0)
        return (pitches[0][i + 12] + 1) / 2;
    if (i < 108)
        return pitches[i / 12][i % 12];
    return pitches[8][i % 12] << (i / 12 - 8);
}

// Position of letter p in the order of sharps.
static int orderOf(pitchEnum p)
{
    for (int x = 0; x < 7; ++x)
        if (keyOrder[x] == p)
            return x;
    return -1;
}

accEnum keyChangeObj::noteAcc(pitchEnum p)
{
    int x = orderOf(p);
    if (x < 0)
        return natural;
    if (sharps > 0 && x < sharps)
        return sharp;
    if (sharps < 0 && x >= 7 + sharps)
        return flat;
    return natural;
}

// The tables hold -7 to 7; the one further value a four-bit field can hold
// (-8) is named as -7.
static int keyIndex(int sharps)
{
    int i = sharps + 7;
    return i < 0 ? 0 : (i > 14 ? 14 : i);
}

pitchEnum keyChangeObj::keyNameNote()
{
    return keyNameNotes[keyIndex(sharps)];
}

accEnum keyChangeObj::keyNameAcc()
{
    return keyNameAccs[keyIndex(sharps)];
}

void keyChangeObj::setAccSet(accEnum* aSet)
{
    if (sharps > 0) {
        for (int x = 0; x < 7; ++x)
            aSet[keyOrder[x] - 1] = x < sharps ? sharp : natural;
    } else if (sharps < 0) {
        for (int x = -1; x >= -7; --x)
            aSet[keyOrder[7 + x] - 1] = x >= sharps ? flat : natural;
    } else {
        for (int x = 0; x < 7; ++x)
            aSet[x] = natural;
    }
}

void accidentalObj::setAccSet(accEnum* aSet)
{
    if (pitch >= C && pitch <= B)
        aSet[pitch - 1] = acc;
}

void resetAccSet()
{
    for (int x = 0; x < 7; ++x)
        accSet[x] = natural;
}

accEnum& accSetByPitch::operator[](unsigned p) const
{
    VERIFY(p >= C && p <= B);
    return accSet[p - 1];
}

pitchEnum keyChangeObj::tonicNote()
{
    return minor ? minorKeyNotes[keyIndex(sharps)] : keyNameNotes[keyIndex(sharps)];
}

accEnum keyChangeObj::tonicAcc()
{
    return minor ? minorKeyAccs[keyIndex(sharps)] : keyNameAccs[keyIndex(sharps)];
}
