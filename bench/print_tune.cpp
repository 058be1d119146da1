// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_test_support mdk_print mdk_staff mdk_score mdk_toolkit mdk_window mdk_icons mdk_platform
// Printing a 500-bar tune (four quarter notes and a bar line per bar) to a
// printer file through the headless backend: title box, drawing every
// print line and reading its pixels back, and the bytes going out.
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "print/print_tune.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/scratch_file.h"
#include "toolkit/mouse.h"

namespace {

musicItem* tuneOfBars(int bars)
{
    musicItem* first = nullptr;
    musicItem* last = nullptr;
    auto add = [&](musicItem* m) {
        if (last)
            last->Pnext = m;
        else
            first = m;
        last = m;
    };
    const pitchEnum tunePitches[4] = {C, E, G, B};
    for (int b = 0; b < bars; b++) {
        for (int q = 0; q < 4; q++)
            add(new noteObj(tunePitches[(b + q) % 4], quarter, 0, 4 + (b % 2)));
        add(new barLineObj(0));
    }
    return first;
}

void setUp(const char* printerFile)
{
    support::headlessScreen([] {});
    headless::setPrinterFile(printerFile);
    mouse.reset();
}

void queueTitle()
{
    unsigned long t = headless::now();
    for (const char* p = "Benchmark tune"; *p; p++)
        headless::queueKey(t += 10, (unsigned char)*p);
    headless::queueKey(t += 10, KEY_ENTER);
    headless::queueWait(t + 1000);
}

void BM_Print500Bars(benchmark::State& state)
{
    const std::string scratch = scratchFile("melodeck-bench-print");
    const char* path = scratch.c_str();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setUp(path);
        staff.setMelody(tuneOfBars(500));
        queueTitle();
        state.ResumeTiming();
        music_print();
        state.PauseTiming();
        bytes = headless::printerBytes().size();
        headless::setPrinterFile(nullptr);
        staff.setMelody(nullptr);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    if (!std::getenv("MELODECK_BENCH_KEEP"))   // keep the printer file to look at it
        std::remove(path);
}
BENCHMARK(BM_Print500Bars)->Unit(benchmark::kMillisecond);

// One full print line of 960 columns and 11 bands, from the screen.
void BM_PrintLine960(benchmark::State& state)
{
    setUp(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        support::freshScreen([] {});
        state.ResumeTiming();
        print_line(38, 164, 166, 12, 52, 556, 404);
    }
}
BENCHMARK(BM_PrintLine960)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
