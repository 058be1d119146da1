// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how soon a note handed to the sampled instrument sounds: an SDL
// audio device of 256 frames at 48 kHz (as the editor opens it) renders the
// instrument in its callback; the time from each hand-over (play, under the
// device's lock, as Play does) to the callback that first gives a sample
// above -60 dB, plus that sample's place in its buffer, TRIALS times after
// pauses of varied length.  The device's own latency (the buffers the sound
// system holds after the callback) comes on top; SDL_AUDIODRIVER=dummy
// measures without a sound card.
//
//   measure-instrument-latency SOUNDFONT PROGRAM TRIALS
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/instrument_synth.h"

namespace {

using clk = std::chrono::steady_clock;

plat::InstrumentSynth synth;
std::atomic<bool> waiting{false};
clk::time_point handedOver;
std::atomic<long long> heardUs{-1};
int rate = 48000;

void callback(void*, Uint8* stream, int len)
{
    float* out = reinterpret_cast<float*>(stream);
    int n = len / int(sizeof(float));
    clk::time_point now = clk::now();
    synth.render(out, n);
    if (!waiting)
        return;
    for (int i = 0; i < n; i++) {
        if (std::fabs(out[i]) > 1e-3f) {
            long long us = std::chrono::duration_cast<std::chrono::microseconds>(now - handedOver).count();
            heardUs = us + (long long)i * 1000000 / rate;
            waiting = false;
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: measure-instrument-latency SOUNDFONT PROGRAM TRIALS\n");
        return 2;
    }
    int program = std::atoi(argv[2]), trials = std::atoi(argv[3]);
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        return 1;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = callback;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        return 1;
    }
    rate = have.freq;
    if (synth.open(argv[1], rate) != 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    synth.setProgram(program);
    SDL_PauseAudioDevice(dev, 0);
    std::vector<double> ms;
    for (int t = 0; t < trials; t++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + (t * 37) % 100));
        SDL_LockAudioDevice(dev);
        synth.play({{0, 60 + t % 12, true}, {(long long)rate / 10, 60 + t % 12, false}});
        handedOver = clk::now();
        heardUs = -1;
        waiting = true;
        SDL_UnlockAudioDevice(dev);
        while (waiting)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ms.push_back(heardUs / 1000.0);
    }
    SDL_CloseAudioDevice(dev);
    std::sort(ms.begin(), ms.end());
    std::printf("hand-over to first sound (%s, %d frames at %d Hz, %d trials): median %.1f ms, 95th %.1f ms, "
                "max %.1f ms\n",
                SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", have.samples, rate, trials,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
