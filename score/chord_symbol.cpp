// SPDX-License-Identifier: GPL-3.0-or-later
// Chord symbols read as root, quality and bass, written back, and moved to
// another key.
#include "score/notation.h"

#include <cstring>

namespace {

// The qualities that a chord symbol may name after its root, as written.
const char* const qualities[] = {
    "",      "m",     "7",     "m7",    "maj7",  "M7",    "mMaj7", "6",     "m6",    "69",    "9",
    "m9",    "maj9",  "add9",  "madd9", "11",    "m11",   "13",    "m13",   "maj13", "dim",   "dim7",
    "o",     "o7",    "m7b5",  "aug",   "+",     "aug7",  "+7",    "7#5",   "7b5",   "7b9",   "7#9",
    "7#11",  "7b13",  "7alt",  "sus",   "sus2",  "sus4",  "7sus4", "9sus4", "5",
};

const char letters[] = "CDEFGAB";

// A letter and its sign at s: the number of characters read, 0 for none.
unsigned readNote(const char* s, pitchEnum& p, accEnum& a)
{
    const char* l = s[0] ? std::strchr(letters, s[0]) : nullptr;
    if (!l)
        return 0;
    p = pitchEnum(l - letters + 1);
    a = natural;
    if (s[1] == '#' && s[2] == '#') {
        a = doubleSharp;
        return 3;
    }
    if (s[1] == 'b' && s[2] == 'b') {
        a = doubleFlat;
        return 3;
    }
    if (s[1] == '#') {
        a = sharp;
        return 2;
    }
    if (s[1] == 'b') {
        a = flat;
        return 2;
    }
    return 1;
}

void putNote(char*& out, pitchEnum p, accEnum a)
{
    static const char* const signs[5] = {"bb", "b", "", "#", "##"};
    *out++ = letters[p - 1];
    for (const char* s = signs[a]; *s; ++s)
        *out++ = *s;
}

// The note letters steps and semitones semitones from p, a: 1 when its
// spelling needs no more than a double sign.
int moveNote(pitchEnum& p, accEnum& a, int steps, int semitones)
{
    int from = p - 1;
    int to = ((from + steps) % 7 + 7) % 7;
    int wrap = (from + steps - to) / 7;     // octaves the letter passed
    int target = chrmSc[from] + (int)a - 2 + semitones;
    int alter = target - (chrmSc[to] + 12 * wrap);
    if (alter < -2 || alter > 2)
        return 0;
    p = pitchEnum(to + 1);
    a = accEnum(alter + 2);
    return 1;
}

} // namespace

int parseChord(const char* text, chordReadObj& c)
{
    if (!textFits(text, chordTextMax))
        return 0;
    unsigned i = readNote(text, c.root, c.rootAcc);
    if (!i)
        return 0;
    const char* rest = text + i;
    const char* slash = std::strchr(rest, '/');
    unsigned qlen = slash ? (unsigned)(slash - rest) : (unsigned)std::strlen(rest);
    c.quality = nullptr;
    for (const char* q : qualities)
        if (std::strlen(q) == qlen && std::strncmp(q, rest, qlen) == 0)
            c.quality = q;
    if (!c.quality)
        return 0;
    c.hasBass = false;
    c.bass = C;
    c.bassAcc = natural;
    if (slash) {
        unsigned b = readNote(slash + 1, c.bass, c.bassAcc);
        if (!b || slash[1 + b])
            return 0;
        c.hasBass = true;
    }
    return 1;
}

int chordText(const chordReadObj& c, char* out)
{
    char buf[64];
    char* o = buf;
    putNote(o, c.root, c.rootAcc);
    std::size_t q = std::strlen(c.quality ? c.quality : "");
    if (q > 20)
        return 1;
    std::memcpy(o, c.quality ? c.quality : "", q);
    o += q;
    if (c.hasBass) {
        *o++ = '/';
        putNote(o, c.bass, c.bassAcc);
    }
    *o = 0;
    if ((std::size_t)(o - buf) > chordTextMax)
        return 1;
    std::memcpy(out, buf, (std::size_t)(o - buf) + 1);
    return 0;
}

int transposeChord(chordSymbolObj* sym, int steps, int semitones)
{
    chordReadObj c;
    if (!sym || !parseChord(sym->text, c))
        return 0;
    if (!moveNote(c.root, c.rootAcc, steps, semitones))
        return 0;
    if (c.hasBass && !moveNote(c.bass, c.bassAcc, steps, semitones))
        return 0;
    char out[chordTextMax + 1];
    if (chordText(c, out))
        return 0;
    std::memcpy(sym->text, out, sizeof out);
    return 1;
}
