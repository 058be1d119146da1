// SPDX-License-Identifier: GPL-3.0-or-later
// The writers and the notation: what a format cannot hold is said, in the
// words of the notes, and nothing is said of what it holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interchange/formats.h"
#include "tests/support/melody_text.h"

namespace {

TEST(Export, WhatAFormatCannotHoldOfTheNotationIsSaid)
{
    const std::string pickupTune = "3/4 A4q |p[ C5h. |] E1/1 D5h |] E2/1 E5h |6";
    const std::string allHeld = "k-1m 3/4 \"Dm\" L-:Sil D5h L:ver A4q | \"N.C.\" T3:2e Re E5e F5e G5q A5q |";
    const char* lyNest = "1 repeat LilyPond cannot nest written as bar lines alone (its MIDI plays the music once)\n";
    struct {
        const char* ext;
        std::string melody;
        std::string notes;
    } cases[] = {
        // Everything held: nothing to say.
        {".musicxml", allHeld, ""},
        {".abc", allHeld, ""},
        {".ly", allHeld, ""},
        {".musicxml", "|[ C5w | E1/1 D5w |] E2/1 E5w |] F5w |", ""},
        {".abc", "|[ C5w | E1/1 D5w |] E2/1 E5w |] F5w |", ""},
        {".ly", "|[ C5w | E1/1 D5w |] E2/1 E5w |] F5w |", ""},
        // ABC and LilyPond set words to notes only; LilyPond none on the
        // note a tie continues.
        {".abc", "C5q L:la Rq C5h ~ L:lo C5w |", "1 lyric syllable of a rest left out (ABC sets words to notes only)\n"},
        {".ly", "C5q L:la Rq C5h ~ L:lo C5w |",
         "2 lyric syllables of a rest or a tied note left out (LilyPond sets none there)\n"},
        {".musicxml", "C5q L:la Rq C5h ~ L:lo C5w |", ""},
        // A repeat whose only ending names the second pass, and a pickup
        // repeated alone before the endings: no \repeat volta holds them.
        {".ly", "|[ C5w |] E2/1 D5w |6",
         std::string(lyNest) + "1 ending LilyPond cannot nest written as brackets alone\n"},
        {".ly", pickupTune, lyNest},
        {".abc", pickupTune, ""},
        // An ending after the last bar line, a repeat that starts after the
        // last value.
        {".musicxml", "C5w | E1/1", "1 ending with no bar of its own left out\n"},
        {".abc", "C5w | E1/1", "1 ending with no bar of its own left out\n"},
        {".ly", "C5w | E1/1", "1 ending with no bar of its own left out\n"},
        {".musicxml", "C5w |[", "1 repeat sign after the last value left out\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + ": " + c.melody);
        std::unique_ptr<musicItem> m(chainOf(c.melody));
        std::string out, notes;
        ASSERT_EQ(formatOf(c.ext)->write(m.get(), exportOptsObj{}, out, notes), 0);
        EXPECT_EQ(notes, c.notes);
        EXPECT_FALSE(out.empty());
    }
}

} // namespace
