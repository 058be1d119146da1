// SPDX-License-Identifier: GPL-3.0-or-later
// Playback through the headless speaker log and virtual clock: pitches,
// durations, the accidentals in force, and stopping on a key press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "playback/playback.h"
#include "staff/staff_view.h"
#include "toolkit/region.h"
#include "tests/support/melody_text.h"
#include "tests/support/headless_fixture.h"

namespace {

struct Played {
    unsigned hz;
    unsigned long start, ms;
};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(support::headlessScreen(nullptr), grOk);
        support::resetStaff();
    }
    void TearDown() override { staff.setMelody(nullptr); }

    // Plays the melody; the tones as (hz, start, length), rests as hz 0.
    std::vector<Played> play(const std::string& m)
    {
        staff.setMelody(chainOf(m));
        unsigned long t0 = headless::now();
        size_t n0 = headless::tones().size();
        staff.play();
        end = headless::now() - t0;
        std::vector<Played> out;
        const auto& log = headless::tones();
        for (size_t i = n0; i < log.size(); i++) {
            if (log[i].hz == 0) {
                if (!out.empty() && out.back().ms == 0)
                    out.back().ms = log[i].ms - t0 - out.back().start;
                continue;
            }
            out.push_back({log[i].hz, log[i].ms - t0, 0});
        }
        return out;
    }

    unsigned long end = 0;
};

// The headless clock charges 1 ms for every keyboard poll that finds
// nothing: one after each full 250 ms step of a value, one after each item.
unsigned long polls(unsigned long ms) { return ms > 250 ? (ms - 1) / 250 : 0; }

} // namespace

TEST_F(PlaybackTest, NotesSoundAtTheirFrequencies)
{
    struct {
        const char* note;
        unsigned hz;
    } cases[] = {
        {"A4q", 440}, {"C4q", 262}, {"E6q", 1319}, {"C8q", 4186}, {"G0q", 25}, {"F2q", 87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        auto t = play(c.note);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].hz, c.hz);
    }
}

TEST_F(PlaybackTest, KeysAndAccidentalsInForce)
{
    // In C major a sharp on F raises both octaves until the bar line.
    auto t = play("k0 #F4 F4q F5q | F4q");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].hz, 370u);
    EXPECT_EQ(t[1].hz, 740u);
    EXPECT_EQ(t[2].hz, 349u);

    // The key signature stays over the bar line, its naturals do not.
    t = play("k2 F4q nF4 F4q | F4q C5q");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].hz, 370u);
    EXPECT_EQ(t[1].hz, 349u);
    EXPECT_EQ(t[2].hz, 370u);
    EXPECT_EQ(t[3].hz, 554u);

    // The melody plays from its head in C major and 4/4, whatever key and
    // time the window shows.
    staff.stKey.set(-1);
    staff.stTime.set(6, 8);
    t = play("B4q");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].hz, 494u);
    EXPECT_EQ(t[0].ms, 333u + polls(333));
}

TEST_F(PlaybackTest, WindowAtALaterBarStillPlaysFromTheHead)
{
    staff.setMelody(chainOf("C5q | k2 3/4 D5q F5q | C5q"));
    staff.cur = (*staff.first)[2];
    staff.curNote = 2;
    staff.stKey.set(2);
    staff.stTime.set(3, 4);
    size_t n0 = headless::tones().size();
    staff.play();
    std::vector<unsigned> hz;
    const auto& log = headless::tones();
    for (size_t i = n0; i < log.size(); i++)
        if (log[i].hz)
            hz.push_back(log[i].hz);
    EXPECT_EQ(hz, (std::vector<unsigned>{523, 587, 740, 554}));
    EXPECT_EQ(staff.cur, (*staff.first)[2]);
    EXPECT_EQ(staff.stKey.sharps, 2);
    EXPECT_EQ(staff.stTime.bpm, 3u);
}

TEST_F(PlaybackTest, DurationsFollowTempoAndBeat)
{
    struct {
        unsigned tempo;
        const char* melody;
        unsigned long ms;
    } cases[] = {
        {180, "C5w", 1333}, {180, "C5q", 333},   {180, "C5q.", 499}, {180, "C5e", 166},
        {180, "C5x", 20},   {120, "C5q", 500},   {60, "C5q", 1000},  {100, "6/8 C5e", 600},
        {60, "C5w", 4000},  {180, "4/4 6/8 C5e", 333},
        {180, "Rq", 333},   {60, "Rw..", 7000},
        // Long values are played whole, also past 65535 ms.
        {58, "2/64 C5w", 66206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody + std::string(" at ") + std::to_string(c.tempo));
        tempo = c.tempo;
        auto t = play(c.melody);
        unsigned long items = staff.numNotes;
        EXPECT_EQ(end, c.ms + polls(c.ms) + items);
        if (!t.empty()) {
            EXPECT_EQ(t[0].ms, c.ms + polls(c.ms));
        }
    }
}

TEST_F(PlaybackTest, TiedRunIsOneToneWithoutANewAttack)
{
    // Each tone starts as soon as the one before it stopped (and the loop
    // had looked at the keyboard once after each value).
    auto t = play("C5q D5q ~ D5q E5q");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].start, 0u);
    EXPECT_EQ(t[1].start, 335u);
    EXPECT_EQ(t[1].ms, 669u);
    EXPECT_EQ(t[1].hz, 587u);
    EXPECT_EQ(t[2].start, 1005u);
    EXPECT_EQ(t[2].ms, 334u);

    // F sharp 4 tied over the bar line sounds as one F sharp; the F after it
    // in the new bar is natural.
    t = play("C5h. #F4 F4q ~ | F4q F4q");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].hz, 370u);
    EXPECT_EQ(t[1].ms, 2 * 334u + 2); // the bar line between is looked at too
    EXPECT_EQ(t[2].hz, 349u);
}

TEST_F(PlaybackTest, IndicatorFollowsTheSoundingValue)
{
    static std::vector<unsigned> shown;
    shown.clear();
    auto* saved = playingItem;
    playingItem = [](unsigned char w) { shown.push_back(w); };
    staff.setMelody(chainOf("k0 C5q D5q ~ D5q | Rq"));
    staff.activate();
    staff.play();
    playingItem = saved;
    // The values at window indices 1, 2, 4 (the tied continuation, which
    // goes on sounding) and 6; none drawn when playback ends.
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 2, 4, 6, WI_NOT_DRAWN}));
}

TEST_F(PlaybackTest, KeyPressStopsWithinAQuarterSecond)
{
    staff.setMelody(chainOf("k0 C5q | D5w | E5w"));
    musicItem* start = (*staff.first)[2];
    staff.cur = start;
    staff.curNote = 2;
    unsigned long t0 = headless::now();
    headless::queueKey(t0 + 700, 'x');
    headless::queueWait(t0 + 1000000); // keeps the script from running out
    size_t n0 = headless::tones().size();
    staff.play();
    unsigned long stopped = headless::now() - t0;
    EXPECT_GE(stopped, 700u);
    EXPECT_LE(stopped, 700u + 250);
    EXPECT_FALSE(kbhit());
    // The whole note was cut short and its tone stopped; the next never began.
    const auto& log = headless::tones();
    ASSERT_EQ(log.size() - n0, 4u);
    EXPECT_EQ(log.back().hz, 0u);
    EXPECT_EQ(staff.cur, start);
    EXPECT_EQ(staff.curNote, 2u);
}

TEST_F(PlaybackTest, KeyPressAfterAShortItemEndsTheLoop)
{
    staff.setMelody(chainOf("C5e D5e E5e"));
    unsigned long t0 = headless::now();
    headless::queueKey(t0 + 100, 'x');
    headless::queueWait(t0 + 1000000);
    size_t n0 = headless::tones().size();
    staff.play();
    EXPECT_EQ(headless::now() - t0, 166u);
    EXPECT_EQ(headless::tones().size() - n0, 2u); // one tone, on and off
    EXPECT_FALSE(kbhit());
}

TEST_F(PlaybackTest, EmptyMelodyPlaysNothing)
{
    auto t = play("");
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(end, 0u);
}

TEST_F(PlaybackTest, ScrollingRedrawsEachBarAndRestoresTheWindow)
{
    staff.setMelody(chainOf("k0 C5q | k3 F5q | G5q"));
    staff.activate();
    staff.setScroll(1);
    staff.play();
    EXPECT_EQ(staff.cur, staff.first);
    EXPECT_EQ(staff.curNote, 0u);
    EXPECT_EQ(staff.stKey.sharps, 0);
    EXPECT_EQ(staff.notesShown, 7);
}

TEST_F(PlaybackTest, ScrollBarFollowsTheRedrawnWindow)
{
    // With both options on, the thumb is sized by what the staff shows once
    // the bar or the whole window has been drawn, not by the previous bar.
    staff.setMelody(chainOf("k0 C5q | D5q E5q F5q | G5q"));
    staff.activate();
    staff.setScBar(&staffScBar);
    staff.setScroll(1);
    staff.play();
    EXPECT_EQ(staff.notesShown, 8);
    // The whole melody is in view: the thumb fills the strip to its right end.
    EXPECT_EQ(getpixel(staffScBar.x2 - 3, (staffScBar.y1 + staffScBar.y2) / 2), WHITE);
    EXPECT_EQ(getpixel(staffScBar.x1 + 3, (staffScBar.y1 + staffScBar.y2) / 2), WHITE);
}

TEST_F(PlaybackTest, RepeatsAndEndingsPlayAsWrittenAndTheIndicatorGoesBack)
{
    static std::vector<unsigned> shown;
    shown.clear();
    auto* saved = playingItem;
    playingItem = [](unsigned char w) { shown.push_back(w); };
    // k0 |[ C5q | E1/1 D5q |] E2/1 E5q: chain positions 0 to 8.
    staff.setMelody(chainOf("k0 |[ C5q | E1/1 D5q |] E2/1 E5q"));
    staff.activate();
    size_t n0 = headless::tones().size();
    staff.play();
    playingItem = saved;
    std::vector<unsigned> hz;
    const auto& log = headless::tones();
    for (size_t i = n0; i < log.size(); i++)
        if (log[i].hz)
            hz.push_back(log[i].hz);
    EXPECT_EQ(hz, (std::vector<unsigned>{523, 587, 523, 659}));
    // back to the C after the start-repeat, then over the first ending
    EXPECT_EQ(shown, (std::vector<unsigned>{2, 5, 2, 8, WI_NOT_DRAWN}));
}

TEST_F(PlaybackTest, ScrollingDrawsTheRepeatAgainWhenThePlayGoesBack)
{
    static std::vector<unsigned> shown;
    shown.clear();
    auto* saved = playingItem;
    playingItem = [](unsigned char w) { shown.push_back(w); };
    // k0 C5q | |[ D5q E5q |] F5q: each bar is drawn from its bar line, and
    // after the end-repeat the repeat's bar again, from its start-repeat.
    staff.setMelody(chainOf("k0 C5q | |[ D5q E5q |] F5q"));
    staff.activate();
    staff.setScroll(1);
    staff.play();
    playingItem = saved;
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 1, 2, 1, 2, 1, WI_NOT_DRAWN}));
    EXPECT_EQ(staff.cur, staff.first);
}

TEST_F(PlaybackTest, ATripletTakesTheTimeOfTwo)
{
    // At 180 a quarter lasts 333 ms: the three eighths share it, 111 ms
    // each, and the note after them starts where it starts after a quarter
    // (the keyboard, looked at once after each value, may put it a
    // millisecond or two later).
    tempo = 180;
    auto t = play("C5q D5q T3:2e E5e F5e G5e A5q");
    ASSERT_EQ(t.size(), 6u);
    for (size_t i = 2; i < 5; i++)
        EXPECT_EQ(t[i].ms, 111u) << i;
    auto q = play("C5q D5q E5q A5q");
    ASSERT_EQ(q.size(), 4u);
    EXPECT_GE(t[5].start, q[3].start);
    EXPECT_LE(t[5].start, q[3].start + 2);
}

// Each bar that the scrolling playback draws offers the key in force there
// with its mode, as the Key... dialog preselects it; afterwards the window's
// key is its own again, mode and all.
TEST_F(PlaybackTest, ScrollingRedrawOffersTheKeyWithItsMode)
{
    static std::vector<std::pair<int, unsigned>> offered;
    offered.clear();
    auto* saved = valueBegins;
    valueBegins = [](const readEventObj&) { offered.push_back({int(current_key.sharps), unsigned(current_key.minor)}); };
    staff.setMelody(chainOf("k-3m C5q | D5q | k2 E5q | F5q | k-3m G5q | A5q"));
    staff.activate();
    ++staff;   // the window from the first bar line, in C minor
    ASSERT_EQ(staff.stKey.sharps, -3);
    ASSERT_EQ(staff.stKey.minor, 1u);
    staff.setScroll(1);
    staff.play();
    valueBegins = saved;
    // the first value sounds under the window drawn before playback (it ends
    // in C minor); each later one under its own bar
    EXPECT_EQ(offered, (std::vector<std::pair<int, unsigned>>{{-3, 1}, {-3, 1}, {2, 0}, {2, 0}, {-3, 1}, {-3, 1}}));
    EXPECT_EQ(staff.stKey.sharps, -3);
    EXPECT_EQ(staff.stKey.minor, 1u);
    EXPECT_EQ(current_key.minor, 1u);

    // a jump back to a repeat's start draws its bar in the key in force there
    offered.clear();
    valueBegins = [](const readEventObj&) { offered.push_back({int(current_key.sharps), unsigned(current_key.minor)}); };
    staff.setMelody(chainOf("k0 C5q | k-3m |[ D5q | k2 E5q |] F5q"));
    staff.activate();
    staff.play();
    valueBegins = saved;
    ASSERT_EQ(offered.size(), 6u);
    EXPECT_EQ(offered[3], (std::pair<int, unsigned>{-3, 1})) << "the repeat's bar again";
}
