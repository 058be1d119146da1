// SPDX-License-Identifier: GPL-3.0-or-later
// Playback on a sampled instrument, through the headless backend's log of
// the timetables handed to the sound device: the notes of ties and repeats,
// the program, the item indicator, the stop on a key press, and the speaker
// when no sound font is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "playback/instruments.h"
#include "playback/playback.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/melody_text.h"

namespace {

class InstrumentPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(support::headlessScreen(nullptr), grOk);
        support::resetStaff();
        // Any regular file stands for the sound font: the headless
        // instrument plays nothing.
        setenv("MELODECK_SOUNDFONT", "/proc/self/exe", 1);
        chosenInstrument = instrumentNamed("Flute");
    }
    void TearDown() override
    {
        staff.setMelody(nullptr);
        chosenInstrument = 0;
        unsetenv("MELODECK_SOUNDFONT");
    }
};

std::string marks(const std::vector<plat::NoteMark>& m)
{
    std::string s;
    for (const plat::NoteMark& n : m) {
        char one[40];
        std::snprintf(one, sizeof one, "%c%d@%llu ", n.on ? '+' : '-', n.key, n.ms);
        s += one;
    }
    return s;
}

TEST_F(InstrumentPlaybackTest, TimetableHasOneNoteForATieAndTwoForARepeat)
{
    static std::vector<unsigned> shown;
    shown.clear();
    auto* saved = playingItem;
    playingItem = [](unsigned char w) { shown.push_back(w); };
    staff.setMelody(chainOf("k0 C5q ~ C5q D5q D5q Rq E5q"));
    staff.activate();
    unsigned long t0 = headless::now();
    size_t tones0 = headless::tones().size();
    staff.play();
    unsigned long took = headless::now() - t0;
    playingItem = saved;

    const auto& plays = headless::instrumentPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].program, 73);
    EXPECT_LE(plays[0].ms - t0, 2u);   // handed over as the first value begins
    // A quarter lasts 333 ms at 180 beats a minute; the rest is silence.
    EXPECT_EQ(marks(plays[0].notes), "+72@0 -72@666 +74@666 -74@999 +74@999 -74@1332 +76@1665 -76@1998 ");
    EXPECT_EQ(plays[0].stoppedAt, -1);   // the last note rings out
    EXPECT_EQ(headless::tones().size(), tones0);   // the speaker is silent
    // The loop keeps the melody's time and the indicator, as for the speaker.
    EXPECT_GE(took, 1998u);
    EXPECT_LE(took, 1998u + 30);   // and a poll of the keyboard after each item
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 3, 4, 5, 6, 7, WI_NOT_DRAWN}));
}

TEST_F(InstrumentPlaybackTest, KeyPressReleasesTheNoteAtOnce)
{
    staff.setMelody(chainOf("k0 C5w D5w"));
    unsigned long t0 = headless::now();
    headless::queueKey(t0 + 700, 'x');
    headless::queueWait(t0 + 1000000);
    staff.play();
    const auto& plays = headless::instrumentPlays();
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_GE(plays[0].stoppedAt, long(t0 + 700));
    EXPECT_LE(plays[0].stoppedAt, long(t0 + 700 + 250));
    EXPECT_EQ(plays[0].stoppedAt, long(headless::now()));
}

TEST_F(InstrumentPlaybackTest, WithoutASoundFontTheSpeakerPlays)
{
    setenv("MELODECK_SOUNDFONT", "/nonexistent/none.sf2", 1);
    staff.setMelody(chainOf("C5q D5q"));
    size_t tones0 = headless::tones().size();
    staff.play();
    EXPECT_TRUE(headless::instrumentPlays().empty());
    ASSERT_EQ(headless::tones().size() - tones0, 4u);
    EXPECT_EQ(headless::tones()[tones0].hz, 523u);
}

} // namespace
