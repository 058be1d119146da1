// The speaker's square wave for an audio stream.  Changes of the tone are
// stamped with the time of the call and land at the matching sample, so note
// lengths are exact to the sample; the stream runs about a buffer and a half
// behind the calls.  The wave is band-limited (PolyBLEP) and fades in and out
// over 3 ms so that starts and stops do not click.
#ifndef PLATFORM_SYNTH_H
#define PLATFORM_SYNTH_H

#include <vector>

namespace plat {

class ToneSynth {
public:
    explicit ToneSynth(int rate = 48000, int frames = 256) : rate_(rate), frames_(frames) {}
    void setFormat(int rate, int frames)
    {
        rate_ = rate;
        frames_ = frames;
    }
    // A change at time t (seconds on the caller's clock); 0 Hz silences.
    void change(double t, unsigned hz);
    // The next n samples; now is the time of the call on the same clock.
    void render(float* out, int n, double now);
    int rate() const { return rate_; }

    static constexpr double volume = 0.12;

private:
    struct Change {
        double at;   // sample position
        unsigned hz;
    };
    int rate_, frames_;
    std::vector<Change> changes_;
    double offset_ = 0;   // sample position = time * rate + offset
    bool anchored_ = false;
    double pos_ = 0;
    double phase_ = 0;
    double freq_ = 0;
    bool gate_ = false;
    double amp_ = 0;
};

} // namespace plat

#endif
