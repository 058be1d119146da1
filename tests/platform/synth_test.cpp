// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/synth.h"

using plat::ToneSynth;

namespace {

// Renders about 0.3 s in 256-frame buffers, the callback's clock jittering by up
// to jitterMs; sound(hz) at 10 ms and nosound at 110 ms.
std::vector<float> play(unsigned hz, double jitterMs)
{
    ToneSynth s(48000, 256);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> j(-jitterMs / 1000, jitterMs / 1000);
    std::vector<float> out(256 * 57);   // 0.304 s
    bool on = false, off = false;
    for (std::size_t pos = 0; pos < out.size(); pos += 256) {
        double t = pos / 48000.0;
        // the program's calls between two callbacks
        if (!on && t >= 0.010) {
            s.change(0.010, hz);
            on = true;
        }
        if (!off && t >= 0.110) {
            s.change(0.110, 0);
            off = true;
        }
        s.render(out.data() + pos, 256, t + j(rng));
    }
    return out;
}

struct Span {
    long first = -1, last = -1;
};

Span sounding(const std::vector<float>& v)
{
    Span s;
    for (long i = 0; i < long(v.size()); ++i)
        if (v[i] != 0.0f) {
            if (s.first < 0)
                s.first = i;
            s.last = i;
        }
    return s;
}

} // namespace

TEST(ToneSynth, NoteLastsExactlyAsLongAsTheCallsApartWithShortFades)
{
    for (double jitter : {0.0, 2.0}) {
        SCOPED_TRACE(jitter);
        auto v = play(440, jitter);
        Span s = sounding(v);
        ASSERT_GE(s.first, 0);
        // 100 ms of tone plus the 3 ms fade-out (144 samples)
        long length = s.last - s.first + 1;
        EXPECT_NEAR(length, 4800 + 144, jitter ? 48 : 2);
        EXPECT_LT(s.first, 48 * 25) << "the tone starts within 15 ms of the call";

        // the start rises gently and the wave then reaches its full height
        float early = 0, full = 0;
        for (long i = s.first; i < s.first + 10; ++i)
            early = std::max(early, std::fabs(v[i]));
        for (long i = s.first + 1000; i < s.first + 2000; ++i)
            full = std::max(full, std::fabs(v[i]));
        EXPECT_LT(early, ToneSynth::volume * 0.15);
        EXPECT_NEAR(full, ToneSynth::volume, ToneSynth::volume * 0.2);

        // 440 Hz: 88 sign changes in 0.1 s
        int crossings = 0;
        for (long i = s.first + 200; i < s.first + 200 + 4800 - 400; ++i)
            crossings += (v[i] < 0) != (v[i + 1] < 0);
        EXPECT_NEAR(crossings, 88 * 4400 / 4800, 2);
    }
}

TEST(ToneSynth, TonesAboveHalfTheSampleRateStaySilent)
{
    auto v = play(30000, 0);
    EXPECT_EQ(sounding(v).first, -1);
    // a high but representable tone keeps within the wave's height
    auto h = play(9000, 0);
    for (float x : h)
        ASSERT_LE(std::fabs(x), ToneSynth::volume * 1.6);
}

// The program is busy for a few milliseconds between a note's end and the
// next one's start: the speaker goes straight on.  A real rest is heard.
TEST(ToneSynth, ShortSilencesBetweenTonesAreBridged)
{
    struct Case {
        double gapMs;
        bool silence;
    } cases[] = {{0, false}, {2.5, false}, {5, false}, {25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gapMs);
        ToneSynth s(48000, 256);
        std::vector<float> out(256 * 60);
        const double end = 0.100, next = end + c.gapMs / 1000;
        bool on = false, off = false, again = false;
        for (std::size_t pos = 0; pos < out.size(); pos += 256) {
            double t = pos / 48000.0;
            if (!on && t >= 0.010) {
                s.change(0.010, 440);
                on = true;
            }
            if (!off && t >= end) {
                s.change(end, 0);
                off = true;
            }
            if (!again && t >= next) {
                s.change(next, 660);
                again = true;
            }
            s.render(out.data() + pos, 256, t);
        }
        // the quietest millisecond from 20 ms before to 40 ms after the end
        Span sp = sounding(out);
        long endAt = sp.first + long(0.090 * 48000);
        double quietest = 1;
        for (long a = endAt - 960; a < endAt + 1920; a += 12) {
            double e = 0;
            for (long i = a; i < a + 48; ++i)
                e += double(out[i]) * out[i];
            quietest = std::min(quietest, std::sqrt(e / 48));
        }
        if (c.silence)
            EXPECT_LT(quietest, 1e-6);
        else
            EXPECT_GT(quietest, ToneSynth::volume * 0.8) << "a dip between the tones";
    }
}

// A note repeated without a tie: the program stops the tone and starts the
// same pitch again at once.  The two are heard as two notes: the first
// fades out early enough for a few milliseconds of silence before the
// second starts from nothing, each at full level around the parting.
TEST(ToneSynth, TheSamePitchAgainIsANewNote)
{
    struct Case {
        double gapMs, jitterMs;
    } cases[] = {{0, 0}, {0.2, 0}, {2.5, 0}, {0.2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gapMs << " ms apart, jitter " << c.jitterMs);
        ToneSynth s(48000, 256);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> j(-c.jitterMs / 1000, c.jitterMs / 1000);
        std::vector<float> out(256 * 60);
        const double end = 0.100, next = end + c.gapMs / 1000;
        bool on = false, off = false, again = false;
        for (std::size_t pos = 0; pos < out.size(); pos += 256) {
            double t = pos / 48000.0;
            if (!on && t >= 0.010) {
                s.change(0.010, 440);
                on = true;
            }
            if (!off && t >= end) {
                s.change(end, 0);
                off = true;
            }
            if (!again && t >= next) {
                s.change(next, 440);
                again = true;
            }
            s.render(out.data() + pos, 256, t + j(rng));
        }
        // The level in 1 ms steps of 0.25 ms around where the second note
        // should start (90 ms after the first one's start).
        Span sp = sounding(out);
        ASSERT_GE(sp.first, 0);
        const long join = sp.first + long((next - 0.010) * 48000);
        auto level = [&](long a) {
            double e = 0;
            for (long i = a; i < a + 48; ++i)
                e += double(out[std::size_t(i)]) * out[std::size_t(i)];
            return std::sqrt(e / 48);
        };
        int silentSteps = 0;
        for (long a = join - 960; a < join + 480; a += 12)
            silentSteps += level(a) < ToneSynth::volume * 1e-3;
        EXPECT_GE(silentSteps, 12) << "at least 3 ms of silence between the two";
        EXPECT_NEAR(level(join - 20 * 48), ToneSynth::volume, ToneSynth::volume * 0.2) << "the first at full level";
        EXPECT_NEAR(level(join + 15 * 48), ToneSynth::volume, ToneSynth::volume * 0.2) << "the second at full level";
        // no step: around the parting neighbouring samples jump no further
        // than at the square's own edges in the steady tone
        auto jump = [&](long from, long to) {
            float m = 0;
            for (long i = from; i < to; ++i)
                m = std::max(m, std::fabs(out[std::size_t(i + 1)] - out[std::size_t(i)]));
            return m;
        };
        EXPECT_LE(jump(join - 480, join + 480), jump(join - 40 * 48, join - 20 * 48) * 1.02f);
    }
}
