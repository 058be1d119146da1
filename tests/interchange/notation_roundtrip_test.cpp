// SPDX-License-Identifier: GPL-3.0-or-later
// Melodies with pickups, repeats and endings, tuplets, chord symbols,
// lyrics and minor keys, written as MusicXML (plain and compressed) and ABC
// and read back: the same melody comes back, with nothing said of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interchange/formats.h"
#include "tests/support/melody_text.h"

namespace {

using chain = std::unique_ptr<musicItem>;

const char* const tunes[] = {
    // A jig with an upbeat, chords and two endings.
    "k1 6/8 D4e |[p \"G\" G4e A4e G4e G4e A4e B4e | E1/1 \"C\" E5e D5e B4e \"D\" D5e B4e A4e |] E2/1 \"D\" A4e G4e "
    "F4e \"G\" G4q A4e |2",
    // A hornpipe's triplets, one of a quarter and an eighth.
    "k2 4/4 T3:2e A4e B4e C5e |p D5q T3:2e F5e E5e D5e C5q T3:2e A4e B4e C5e | D5q Rq T3:2e D5q C5e B4q |6",
    // Words in a minor key, a held syllable over a tie.
    "k-2m 3/4 L-:Hal G4q L-:le A4q L:lu B4q | L_:jah C5h. ~ | C5h. |",
    // Other tuplets, a both-ways repeat and an ending of two bars taking two passes.
    "k0 2/4 |[ T5:4s C5s D5s E5s F5s G5s \"C/E\" Rq |[] T6:4s C5s D5s E5s F5s G5s A5s \"F#m7b5\" B4q | E12/2 "
    "T3:2q C5q D5q E5q | F5h |] E3/1 G5h |6",
};

TEST(NotationRoundTrip, MusicXmlAndAbcGiveTheMelodyBack)
{
    for (const char* ext : {".musicxml", ".mxl", ".abc"}) {
        for (const char* t : tunes) {
            SCOPED_TRACE(std::string(ext) + ": " + t);
            chain m(chainOf(t));
            const formatObj* f = formatOf(ext);
            std::string out, notes;
            ASSERT_EQ(f->write(m.get(), exportOptsObj{}, out, notes), 0);
            EXPECT_EQ(notes, "");
            importResultObj r;
            ASSERT_EQ(f->read(out, r), 0);
            chain back(r.first);
            EXPECT_EQ(textOf(back.get()), t) << out;
            EXPECT_EQ(r.counts.text(), "");
        }
    }
}

} // namespace
