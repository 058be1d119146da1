// SPDX-License-Identifier: GPL-3.0-or-later
// The list of instruments: names as mzk takes them, and the nearest one for
// a program that other programs wrote.
#include <gtest/gtest.h>

#include <string>

#include "playback/instruments.h"

namespace {

// A negative index reads as "(none)"; others must be below instrumentCount. Returning std::string
// makes EXPECT_EQ compare text with the tables' const char*, not pointers.
std::string nameOf(int i) { return i >= 0 ? instruments[i].name : "(none)"; }

TEST(Instruments, NamesInAnyCaseWithSpacesWrittenAsHyphens)
{
    // Either word of "Voice (Oohs)" finds it alone, and an underscore also stands for a space, but
    // a name with a letter too many finds nothing.
    struct {
        const char* given;
        const char* found;
    } cases[] = {
        {"Flute", "Flute"},         {"flute", "Flute"},   {"SPEAKER", "Speaker"}, {"Nylon guitar", "Nylon guitar"},
        {"nylon-guitar", "Nylon guitar"}, {"music_box", "Music box"}, {"Voice", "Voice (Oohs)"},
        {"oohs", "Voice (Oohs)"},   {"Fiddle", "(none)"}, {"", "(none)"},      {"Flutes", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(instrumentNamed(c.given)), c.found) << c.given;
}

TEST(Instruments, EveryProgramOfTheListComesBackAsItself)
{
    // Indices are compared, so two entries exporting the same program would fail: one program
    // leads back to one index.
    for (int i = 0; i < instrumentCount; i++)
        EXPECT_EQ(nearestInstrument(exportProgram(i)), i) << instruments[i].name;
}

TEST(Instruments, OtherProgramsTakeTheNearestOfTheirFamilyOrItsStandIn)
{
    // 41, 43 and 45 share the General MIDI family 40 to 47 yet expect three different instruments;
    // -1 and 128 lie just outside the program range.
    struct {
        int program;
        const char* found;
    } cases[] = {
        {1, "Piano"},       {7, "Piano"},          {11, "Music box"},  {16, "Organ"},   {22, "Accordion"},
        {25, "Nylon guitar"}, {33, "Cello"},       {41, "Violin"},     {43, "Cello"},   {45, "Harp"},
        {48, "Voice (Oohs)"}, {52, "Voice (Oohs)"},  {57, "Trumpet"},    {65, "Oboe"},    {70, "Clarinet"},
        {72, "Flute"},      {79, "Whistle"},       {81, "Speaker"},    {90, "Organ"},   {105, "Harp"},
        {127, "Speaker"},   {-1, "Speaker"},       {128, "Speaker"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(nearestInstrument(c.program)), c.found) << c.program;
}

} // namespace
