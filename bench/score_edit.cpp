// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_score
// The edit pass that follows every placed note, and re-barring an unbarred
// melody, on long melodies.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "score/items.h"

static void quiet(const char*) {}

// A melody of about n items: quarter notes (every fourth one dotted when
// mixed, so that bars are split), without bar lines.
static musicItem* melody(unsigned n, bool mixed)
{
    musicItem* first = new keyChangeObj(0);
    musicItem* last = first->Pnext = new timeChangeObj(4, 4);
    for (unsigned i = 2; i < n; ++i) {
        noteObj* note = new noteObj(pitchEnum(1 + i % 7), quarter, mixed && i % 4 == 0 ? 1 : 0, 4 + i % 2);
        last->Pnext = note;
        last = note;
    }
    return first;
}

static void BM_EditPass(benchmark::State& state)
{
    musicMessage = quiet;
    current_time.set(4, 4);
    // four notes to a bar: range(0) items once barred
    musicItem* first = melody((unsigned)state.range(0) * 4 / 5, false);
    unsigned numNotes = first->numItems();
    first->autoBar(first, numNotes);
    musicItem* last = first->getLast();
    for (auto _ : state) {
        // place one note at the end, then what the tool does after it
        last->insAfter(new noteObj(C, quarter, 0, 5));
        checkTies(first);
        numNotes = first->numItems();
        current_time.set(4, 4);
        benchmark::DoNotOptimize(first->autoBar(first, numNotes));

        state.PauseTiming();
        last->delAfter(1000);
        numNotes = first->numItems();
        state.ResumeTiming();
    }
    state.counters["items"] = numNotes;
    delete first;
}
BENCHMARK(BM_EditPass)->Arg(60000)->Unit(benchmark::kMillisecond);

static void BM_Rebar(benchmark::State& state)
{
    musicMessage = quiet;
    // Every round frees a melody of up to 400,000 small items and builds the
    // next one.  The allocator's fast free lists hand those items back last
    // in, first out, so round after round the chain and the pieces split
    // from it are scattered further over memory, until every step of the
    // walk misses the caches: the figures then grow with the number of
    // rounds run, not with the melody.  Without the fast lists freed items
    // merge again and every round bars a melody laid out as a loaded tune
    // is; the freed memory stays with the process, so that no round pays
    // for fresh pages the one before did not.
    mallopt(M_MXFAST, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const bool mixed = state.range(1) != 0;
    unsigned numNotes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        musicItem* first = melody((unsigned)state.range(0), mixed);
        numNotes = first->numItems();
        current_time.set(4, 4);
        state.ResumeTiming();

        benchmark::DoNotOptimize(first->autoBar(first, numNotes));

        state.PauseTiming();
        delete first;
        state.ResumeTiming();
    }
    state.counters["items_after"] = numNotes;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rebar)
    ->ArgsProduct({{15000, 30000, 60000, 120000, 240000}, {0}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebar)
    ->ArgsProduct({{15000, 30000, 60000, 120000, 240000}, {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
