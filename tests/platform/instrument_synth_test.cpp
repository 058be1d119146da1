// SPDX-License-Identifier: GPL-3.0-or-later
// The sampled instrument's engine on the installed General MIDI sound font:
// where a note starts, how a stop releases it, and a font that cannot be
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "platform/instrument_synth.h"

namespace {

constexpr int rate = 48000;

double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double s = 0;
    for (std::size_t i = from; i < to; i++)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
}

class InstrumentSynthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = plat::soundFontPath();
        ASSERT_NE(font, nullptr) << "no General MIDI sound font installed";
        ASSERT_EQ(synth.open(font, rate), 0);
    }
    std::vector<float> render(int n, int step = 256)
    {
        std::vector<float> out(std::size_t(n), 1.0f);
        for (int k = 0; k < n; k += step)
            synth.render(out.data() + k, std::min(step, n - k));
        return out;
    }
    const char* font = nullptr;
    plat::InstrumentSynth synth;
};

TEST_F(InstrumentSynthTest, NoteStartsOnTheFirstBlockEdgeAtOrAfterItsSample)
{
    // Rendered in stretches that do not follow the blocks, as a sound
    // device asks for them.
    for (long long at : {0LL, 100LL, 128LL, 3980LL}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(synth.open(font, rate + 1), 0);   // a fresh synthesizer
        ASSERT_EQ(synth.open(font, rate), 0);
        synth.setProgram(0);
        synth.play({{at, 69, true}, {at + 9600, 69, false}});
        std::vector<float> x = render(12000, 100);
        const std::size_t edge = std::size_t((at + 63) / 64 * 64);
        // (the reverb keeps a level of 1e-8 or so against denormal numbers)
        for (std::size_t i = 0; i < edge; i++)
            ASSERT_LT(std::fabs(x[i]), 1e-6f) << "sound before the note, at " << i;
        EXPECT_GT(rms(x, edge, edge + 480), 1e-3);
    }
}

TEST_F(InstrumentSynthTest, StopReleasesTheNoteAtOnce)
{
    // An organ holds its level while the key is down.
    auto held = [this](bool stop) {
        synth.setProgram(19);
        synth.play({{0, 60, true}, {rate * 2, 60, false}});
        std::vector<float> a = render(rate / 2);
        if (stop)
            synth.stop();
        std::vector<float> b = render(rate / 2);
        double level = rms(b, rate / 4, rate / 2);
        synth.stop();
        render(rate * 3);   // the release and the reverb die away
        return level;
    };
    double going = held(false), stopped = held(true);
    EXPECT_GT(going, 1e-2);
    // (the release and the reverb of a church organ take a while)
    EXPECT_LT(stopped, going / 8) << "a quarter second after the stop";
    EXPECT_FALSE(synth.busy());
}

TEST_F(InstrumentSynthTest, BusyUntilTheLastNoteHasRungOut)
{
    synth.setProgram(73);
    synth.play({{0, 72, true}, {4800, 72, false}});
    EXPECT_TRUE(synth.busy());
    int blocks = 0;
    while (synth.busy() && blocks < rate * 10 / 64) {
        render(64);
        ++blocks;
    }
    EXPECT_GT(blocks * 64, 4800);
    EXPECT_FALSE(synth.busy());
}

TEST(InstrumentSynthFont, AFileThatIsNoSoundFontLeavesItSilent)
{
    char name[] = "/tmp/melodeck-font-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "RIFF", 4), 4);
    close(fd);
    plat::InstrumentSynth s;
    EXPECT_EQ(s.open(name, rate), 1);
    EXPECT_EQ(s.open(nullptr, rate), 1);
    EXPECT_FALSE(s.ready());
    s.play({{0, 60, true}});
    std::vector<float> x(512, 1.0f);
    s.render(x.data(), 512);
    EXPECT_EQ(rms(x, 0, 512), 0.0);
    std::remove(name);
}

} // namespace
