// SPDX-License-Identifier: GPL-3.0-or-later
// The melody as samples: every tone on its sample and of its exact length,
// silence in the rests, and what a sound file cannot be written to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "playback/sound_file.h"

namespace {

toneObj tone(unsigned hz, unsigned long start, unsigned long ms)
{
    toneObj t{};
    t.hz = hz;
    t.startMs = start;
    t.ms = ms;
    return t;
}

double rms(const std::vector<float>& x, long from, long to)
{
    double s = 0;
    for (long i = from; i < to; i++)
        s += double(x[std::size_t(i)]) * x[std::size_t(i)];
    return std::sqrt(s / double(to - from));
}

TEST(SoundFile, TonesOnTheirSamplesAndRestsSilent)
{
    // Back to back, a rest, a tone shorter than a fade, a rest, the end.
    const std::vector<toneObj> tones = {tone(440, 0, 100), tone(660, 100, 60), tone(0, 160, 40),
                                        tone(880, 200, 2), tone(0, 202, 18), tone(330, 220, 80)};
    std::vector<float> x;
    renderTones(tones, 48000, x);
    ASSERT_EQ(x.size(), 300u * 48);
    const double full = soundVolume;   // a square's level is its height
    for (const toneObj& t : tones) {
        long a = long(t.startMs) * 48, b = long(t.startMs + t.ms) * 48;
        SCOPED_TRACE(t.startMs);
        if (!t.hz) {
            for (long i = a; i < b; i++)
                ASSERT_EQ(x[std::size_t(i)], 0.0f) << "sample " << i << " of a rest";
            continue;
        }
        EXPECT_NE(x[std::size_t(a) + 1], 0.0f) << "the tone starts on its sample";
        if (t.ms > 10) {
            EXPECT_NEAR(rms(x, a + 5 * 48, b - 5 * 48), full, full * 0.05);
        }
    }
    EXPECT_NEAR(rms(x, 90 * 48, 110 * 48), full, full * 0.05) << "one tone goes straight on into the next";
    EXPECT_LT(std::fabs(x.back()), 1e-3) << "the last tone has faded out by the end";
    EXPECT_GT(rms(x, 200 * 48, 202 * 48), 0.0) << "even 2 ms are heard";

    renderTones({}, 48000, x);
    EXPECT_TRUE(x.empty());
}

TEST(SoundFile, NamesAndFailures)
{
    struct Case {
        const char* name;
        soundFormatEnum format;
    } cases[] = {
        {"a.wav", SOUND_WAV}, {"A.WAV", SOUND_WAV}, {"b.flac", SOUND_FLAC}, {"b.FLAC", SOUND_FLAC},
        {"c.mzk", SOUND_NONE}, {".wav", SOUND_NONE}, {"wav", SOUND_NONE}, {"d.wav.mzk", SOUND_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundFormatOf(c.name), c.format) << c.name;
    std::vector<toneObj> tones = {tone(440, 0, 50)};
    toneStreamObj s1(tones, soundRate);
    EXPECT_NE(saveSamples("/nonexistent-folder/x.wav", SOUND_WAV, s1), 0);
    toneStreamObj s2(tones, soundRate);
    EXPECT_NE(saveSamples("/tmp/x.mzk", SOUND_NONE, s2), 0);
}

} // namespace
