// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_tunefile mdk_score
// Loading and saving a tune file of 60,000 items.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <unistd.h>

#include "score/items.h"
#include "tests/support/scratch_file.h"
#include "tunefile/tune_file.h"

// Times saving and loading a long melody by two routes: through a named file, and through string
// streams that leave the file system out. The benchmarks build their items with the same
// generator, so their results concern the same content. Those that read first write what they will
// read, before the timed loop, and pause the clock while a loaded list is deleted.
static musicItem* melody(unsigned n)
{
    musicItem* first = new keyChangeObj(-2);
    musicItem* last = first->Pnext = new timeChangeObj(3, 4);
    // The key and time changes are items 0 and 1, so counting starts at 2; an n below 2 still
    // gives both.
    for (unsigned i = 2; i < n; ++i) {
        musicItem* it;
        // The kind depends on i alone, so each run gets the same list: i = 9 gives case 1, a note
        // of pitch 1 + 9 % 7 = 3.
        switch (i % 8) {
        case 0: it = new barLineObj(0); break;
        case 3: it = new accidentalObj(sharp, F, 5); break;
        case 5: it = new restObj(eighth, 0); break;
        default: it = new noteObj(pitchEnum(1 + i % 7), quarter, 0, 4); break;
        }
        last->Pnext = it;
        last = it;
    }
    return first;
}

static std::string fileName()
{
    return scratchFile("bench_tunefile");
}

static void BM_Save(benchmark::State& state)
{
    musicItem* m = melody((unsigned)state.range(0));
    std::string fn = fileName();
    for (auto _ : state)
        benchmark::DoNotOptimize(saveMelody(fn.c_str(), m));
    std::remove(fn.c_str());
    delete m;
}
BENCHMARK(BM_Save)->Arg(60000)->Unit(benchmark::kMillisecond);

static void BM_Load(benchmark::State& state)
{
    musicItem* m = melody((unsigned)state.range(0));
    std::string fn = fileName();
    saveMelody(fn.c_str(), m);
    delete m;
    for (auto _ : state) {
        musicItem* r = loadMelody(fn.c_str());
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        delete r;
        state.ResumeTiming();
    }
    std::remove(fn.c_str());
}
BENCHMARK(BM_Load)->Arg(60000)->Unit(benchmark::kMillisecond);

// The records alone, without the file system.
static void BM_WriteRecords(benchmark::State& state)
{
    musicItem* m = melody((unsigned)state.range(0));
    for (auto _ : state) {
        // A new stream for each pass, or the records would pile up behind the earlier ones.
        std::ostringstream out;
        writeMelody(out, m);
        benchmark::DoNotOptimize(out.str().size());
    }
    delete m;
}
BENCHMARK(BM_WriteRecords)->Arg(60000)->Unit(benchmark::kMillisecond);

static void BM_ReadRecords(benchmark::State& state)
{
    musicItem* m = melody((unsigned)state.range(0));
    std::ostringstream out;
    writeMelody(out, m);
    delete m;
    const std::string bytes = out.str();
    for (auto _ : state) {
        // One reading uses a stream up, so each pass wraps bytes again; that copy is timed too.
        std::istringstream in(bytes);
        musicItem* r = readMelody(in);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        delete r;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadRecords)->Arg(60000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
