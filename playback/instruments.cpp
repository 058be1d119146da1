// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/instruments.h"

#include <cctype>
#include <cstdlib>

// Finds instruments by name or General MIDI program, as indexes into this table. The speaker must
// stay at index 0, which nearestInstrument returns for programs out of range.
const instrumentObj instruments[instrumentCount] = {
    {"Speaker", -1},       {"Piano", 0},         {"Flute", 73},          {"Recorder", 74},
    {"Whistle", 78},       {"Violin", 40},       {"Cello", 42},          {"Clarinet", 71},
    {"Oboe", 68},          {"Trumpet", 56},      {"Accordion", 21},      {"Nylon guitar", 24},
    {"Harp", 46},          {"Voice (Oohs)", 53}, {"Organ", 19},          {"Music box", 10},
};

int chosenInstrument = 0;

namespace {

// For each family of eight programs, the instrument that stands in for it
// when none of the list belongs to it.
const char* const familyStandIn[16] = {
    "Piano",    "Music box", "Organ",    "Nylon guitar", "Cello",   "Violin",  "Voice (Oohs)", "Trumpet",
    "Clarinet", "Flute",     "Speaker",  "Organ",        "Speaker", "Harp",    "Music box",    "Speaker",
};

bool sameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Only a has dashes and underscores read as spaces, so the caller's name goes first:
        // "nylon-guitar" matches "Nylon guitar".
        char x = *a == '-' || *a == '_' ? ' ' : char(std::tolower((unsigned char)*a));
        char y = char(std::tolower((unsigned char)*b));
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// Puts the speaker's -1 at 80, so that program 81 finds it in family 10.
int programOf(int i) { return instruments[i].program < 0 ? speakerProgram : instruments[i].program; }

} // namespace

int instrumentNamed(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < instrumentCount; i++)
        if (sameName(name, instruments[i].name))
            return i;
    if (sameName(name, "voice") || sameName(name, "oohs"))
        return instrumentNamed("Voice (Oohs)");
    return -1;
}

int nearestInstrument(int program)
{
    if (program < 0 || program > 127)
        return 0;
    int best = -1;
    for (int i = 0; i < instrumentCount; i++) {
        int p = programOf(i);
        if (p / 8 != program / 8)
            continue;
        // Strictly less keeps the earlier entry on a tie: 41 is one away from both Violin (40) and
        // Cello (42) and gives Violin.
        if (best < 0 || std::abs(p - program) < std::abs(programOf(best) - program))
            best = i;
    }
    return best >= 0 ? best : instrumentNamed(familyStandIn[program / 8]);
}

int exportProgram(int i) { return i >= 0 && i < instrumentCount ? programOf(i) : speakerProgram; }
