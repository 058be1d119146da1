// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_playback mdk_staff mdk_score mdk_toolkit mdk_window mdk_icons mdk_platform_sdl mdk_platform
// Playback timing through the SDL backend: a tune of about three minutes
// (MELODECK_TUNE_SECONDS to change it) is played by the staff's own loop,
// and the moment each tone starts is compared with its place, the sum of the
// durations before it counted from the first tone.  Reported, in
// milliseconds: the time from the start of play() to the first tone
// (start_ms: the key and time changes before it and the first keyboard
// polls), the largest and the mean deviation of a tone start, and the
// deviation at the end (drift); how many tones started more than 2 ms off
// their place, and which tone was furthest off.
//
// Run with SDL_AUDIODRIVER=dummy (set here unless given) and no display, or
// MELODECK_MUTE=1, so that nothing is heard.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/devices.h"
#include "platform/platform.h"
#include "playback/playback.h"
#include "score/items.h"
#include "staff/staff_view.h"

namespace {

using clk = std::chrono::steady_clock;

std::vector<clk::time_point> starts; // when each value began to play
std::vector<unsigned long> lengths;   // its length(tempo)

// Notes the moment each value starts; the tone is begun right after.
void valueStarts(const readEventObj&)
{
    starts.push_back(clk::now());
}

musicItem* tune(unsigned long seconds)
{
    musicItem* head = new keyChangeObj(1);
    musicItem* last = head;
    auto add = [&](musicItem* m) {
        last->insAfter(m);
        last = m;
    };
    add(new timeChangeObj(4, 4));
    current_time.set(4, 4);
    static const pitchEnum letters[] = {C, D, E, F, G, A, B};
    unsigned long total = 0;
    for (unsigned i = 0; total < seconds * 1000; i++) {
        restObj* r;
        switch (i % 8) {
        case 3: r = new restObj(eighth, 0); break;
        case 5: r = new noteObj(letters[i % 7], quarter, 1, 4); break;
        case 6: r = new noteObj(letters[(i + 2) % 7], sixteenth, 0, 5); break;
        case 7: r = new noteObj(letters[(i + 4) % 7], half, 0, 4); break;
        default: r = new noteObj(letters[i % 7], (i & 1) ? eighth : quarter, 0, 4); break;
        }
        add(r);
        lengths.push_back(r->length(tempo));
        total += lengths.back();
        if (i % 8 == 7) {
            add(new barLineObj(0));
            if (i % 32 == 31)
                add(new accidentalObj(sharp, C, 5));
        }
    }
    head->remapBars();
    return head;
}

void BM_PlaybackTiming(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform_use_sdl();
    const char* s = std::getenv("MELODECK_TUNE_SECONDS");
    unsigned long seconds = s ? std::strtoul(s, nullptr, 10) : 180;
    tempo = 180;
    valueBegins = valueStarts;
    staff.setMelody(tune(seconds));
    for (auto _ : state) {
        starts.clear();
        clk::time_point t0 = clk::now();
        staff.play();
        clk::time_point t1 = clk::now();
        double maxDev = 0, sumAbs = 0;
        unsigned long place = 0, over2 = 0, worst = 0;
        clk::time_point first = starts.empty() ? t0 : starts[0];
        state.counters["start_ms"] = std::chrono::duration<double, std::milli>(first - t0).count();
        for (size_t i = 0; i < starts.size(); i++) {
            double at = std::chrono::duration<double, std::milli>(starts[i] - first).count();
            double dev = at - double(place);
            if (std::fabs(dev) > maxDev) {
                maxDev = std::fabs(dev);
                worst = i;
            }
            over2 += std::fabs(dev) > 2;
            sumAbs += std::fabs(dev);
            place += lengths[i];
        }
        state.counters["over_2ms"] = double(over2);
        state.counters["worst_tone"] = double(worst);
        double whole = std::chrono::duration<double, std::milli>(t1 - first).count();
        state.counters["tones"] = double(starts.size());
        state.counters["tune_ms"] = double(place);
        state.counters["played_ms"] = whole;
        state.counters["drift_ms"] = whole - double(place);
        state.counters["max_dev_ms"] = maxDev;
        state.counters["mean_dev_ms"] = starts.empty() ? 0 : sumAbs / double(starts.size());
    }
    staff.setMelody(nullptr);
}
BENCHMARK(BM_PlaybackTiming)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
