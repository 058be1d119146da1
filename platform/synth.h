// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's square wave, for an audio stream and for sound files.
//
// ToneVoice makes the wave sample by sample: each tone is the sum of the
// square's odd harmonics up to 20 kHz, read from a table of one period, so
// that nothing folds back below half the sample rate; a change of pitch
// keeps the wave where it stands (same level, same distance from its last
// edge, the high harmonics cross-faded and what is left of the difference
// eased away over 2 ms), and starts
// and stops fade over 3 ms along a raised cosine, so that none of them
// clicks.
//
// ToneSynth drives a voice from calls stamped with the caller's clock:
// changes land at the matching sample, so note lengths are exact to the
// sample; the stream runs about two buffers and a half behind the calls
// (13 ms at 256 frames), so that it sees what comes next.  A
// silence of a few milliseconds between two tones (the program busy between
// a note's end and the next one's start) is bridged, not heard as a dip,
// unless both tones have the same pitch: a note repeated without a tie is
// parted from the one before (see repeatSilence), so that it is heard as a
// note of its own.
#ifndef PLATFORM_SYNTH_H
#define PLATFORM_SYNTH_H

#include <cstdint>
#include <map>
#include <vector>

namespace plat {

// Two tones of one pitch in a row are two notes: the first one's fade-out
// ends this long before the second one starts (seconds), and the second
// starts from silence with a fade-in of its own.
constexpr double repeatSilence = 0.005;

class ToneVoice {
public:
    explicit ToneVoice(int rate = 48000) { setRate(rate); }
    void setRate(int rate);
    // From the next sample on: the tone hz, or silence for 0 (and for tones
    // at or above half the sample rate).
    void set(unsigned hz);
    // The next n samples, at peak level about volume.
    void render(float* out, int n, double volume);
    // Samples a start or a stop takes to fade.
    int fadeSamples() const { return fade_; }
    // How far into its fade the wave is: 0 silent, fadeSamples() full.
    int level() const { return env_; }

    static constexpr int tableBits = 12;
    static constexpr int tableSize = 1 << tableBits;
    static constexpr double topHarmonic = 20000.0;   // Hz
    // Harmonics from here up cross-fade at a change of pitch.
    static constexpr double splitHarmonic = 4000.0;  // Hz

private:
    // One period of a tone: the whole wave, and its harmonics from
    // splitHarmonic up.
    struct waveObj {
        std::vector<float> full, high;
    };
    const waveObj& table(unsigned hz);
    float easing() const;   // 1 just after a change of pitch, down to 0
    float value() const;    // the wave now, before the fade and the volume
    int rate_ = 0;
    int fade_ = 1;
    std::map<unsigned, waveObj> tables_;
    const waveObj* wave_ = nullptr;
    unsigned hz_ = 0;
    // The place in the period, a full turn being 2^32, from the rising edge
    // (the falling edge at half a turn).
    std::uint32_t phase_ = 0;
    std::uint32_t step_ = 0;
    bool gate_ = false;
    int env_ = 0;        // samples into the fade, 0 (silent) to fade_ (full)
    // After a change of pitch, over a couple of milliseconds: the old
    // wave's high harmonics fade out as the new one's fade in, and what the
    // new wave lacks of the old one's value below them is eased away; no
    // step, no sudden new harmonics, so no click.
    float mend_ = 0;
    int mendLeft_ = 0, mendLength_ = 1;
    const std::vector<float>* fromHigh_ = nullptr;
    std::uint32_t fromPhase_ = 0, fromStep_ = 0;
};

class ToneSynth {
public:
    explicit ToneSynth(int rate = 48000, int frames = 256) : rate_(rate), frames_(frames), voice_(rate) {}
    void setFormat(int rate, int frames)
    {
        rate_ = rate;
        frames_ = frames;
        voice_.setRate(rate);
    }
    // A change at time t (seconds on the caller's clock); 0 Hz silences.
    void change(double t, unsigned hz);
    // The next n samples; now is the time of the call on the same clock.
    void render(float* out, int n, double now);
    int rate() const { return rate_; }

    static constexpr double volume = 0.12;
    // A silence this short between two tones is not heard.
    static constexpr double bridge = 0.010;   // seconds

private:
    struct Change {
        double at;   // sample position
        unsigned hz;
        bool parts;  // a silence before the same pitch again: never bridged
    };
    int rate_, frames_;
    ToneVoice voice_;
    std::vector<Change> changes_;
    double offset_ = 0;   // sample position = time * rate + offset
    bool anchored_ = false;
    double pos_ = 0;
    unsigned lastHz_ = 0;   // the last tone asked for, and its position
    double lastAt_ = 0;
};

} // namespace plat

#endif
