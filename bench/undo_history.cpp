// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_app mdk_test_support
// The undo history on a melody of 60,000 items: undo and redo of a placed
// note and of a transposition, a checkpoint with and without a change, the
// memory the history holds after 1,000 edits, and one autosave of the melody.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "toolkit/icons.h"
#include "app/unsaved_work.h"
#include "app/undo.h"
#include "app/menu_commands.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "bench/editor_setup.h"

namespace {

// Barred 4/4 bars of quarter notes, n items in all, as the staff's melody,
// with a fresh history.
void melody(unsigned n)
{
    bench::editorSetUp("undo");
    musicItem* head = bench::barredQuarters(n);
    staff.deactivate();
    staff.noRange();
    staff.setMelody(head);
    head->remapBars();
    staff.cur = head;
    staff.curNote = 0;
    undoSetBudget(64u << 20);
    undoClear();
}

// A note placed at the end of the melody, with its checkpoint.
void placeNote()
{
    staff.getFirst()->getLast()->insAfter(new noteObj(C, quarter, 0, 5));
    staff.numNotes++;
    undoCheckpoint();
}

void transposeByTwo()
{
    staff.transpose(2);
    undoCheckpoint();
}

template <void (*Action)()>
void BM_Undo(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    Action();
    for (auto _ : state) {
        benchmark::DoNotOptimize(undoStep(0));
        state.PauseTiming();
        undoStep(1);
        state.ResumeTiming();
    }
    state.counters["items"] = staff.numNN();
    staff.setMelody(nullptr);
    undoClear();
}

template <void (*Action)()>
void BM_Redo(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    Action();
    for (auto _ : state) {
        state.PauseTiming();
        undoStep(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(undoStep(1));
    }
    state.counters["items"] = staff.numNN();
    staff.setMelody(nullptr);
    undoClear();
}

BENCHMARK_TEMPLATE(BM_Undo, placeNote)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Redo, placeNote)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Undo, transposeByTwo)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Redo, transposeByTwo)->Arg(60000)->Unit(benchmark::kMicrosecond);

// The checkpoint that ends every user action: with nothing changed, and
// after a placed note.
void BM_CheckpointUnchanged(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    for (auto _ : state)
        undoCheckpoint();
    staff.setMelody(nullptr);
    undoClear();
}
BENCHMARK(BM_CheckpointUnchanged)->Arg(60000)->Unit(benchmark::kMicrosecond);

void BM_CheckpointPlacedNote(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        staff.getFirst()->getLast()->insAfter(new noteObj(C, quarter, 0, 5));
        state.ResumeTiming();
        undoCheckpoint();
    }
    staff.setMelody(nullptr);
    undoClear();
}
BENCHMARK(BM_CheckpointPlacedNote)->Arg(60000)->Unit(benchmark::kMicrosecond);

// What the history holds after 1,000 edits: placed notes, erased notes and
// changed dots, spread over the melody (range(1) 0), or the same with every
// tenth edit a transposition of the whole melody (range(1) 1).
void BM_HistoryMemory(benchmark::State& state)
{
    std::size_t bytes = 0, heap = 0, depth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        melody((unsigned)state.range(0));
        struct mallinfo2 mi = mallinfo2();
        std::size_t before = mi.uordblks + mi.hblkhd;
        unsigned seed = 1;
        state.ResumeTiming();
        for (int k = 0; k < 1000; ++k) {
            seed = seed * 1103515245u + 12345u;
            unsigned at = 1 + (seed >> 8) % (staff.numNN() - 2);
            musicItem* it = (*staff.getFirst())[at];
            if (state.range(1) && k % 10 == 9) {
                staff.transpose(k % 20 == 9 ? 1 : -1);
            } else if (k % 3 == 0) {
                it->insAfter(new noteObj(D, eighth, 0, 5));
                staff.numNotes++;
            } else if (k % 3 == 1 && it->next()->type() == Tnote) {
                it->delAfter();
                staff.numNotes--;
            } else if (it->type() == Tnote) {
                static_cast<noteObj*>(it)->setDots(1);
            }
            undoCheckpoint();
        }
        state.PauseTiming();
        bytes = undoBytes();
        depth = undoDepth();
        mi = mallinfo2();
        heap = mi.uordblks + mi.hblkhd - before;
        staff.setMelody(nullptr);
        undoClear();
        state.ResumeTiming();
    }
    state.counters["history_MB"] = double(bytes) / (1 << 20);
    state.counters["heap_MB"] = double(heap) / (1 << 20);
    state.counters["steps"] = double(depth);
}
BENCHMARK(BM_HistoryMemory)->Args({60000, 0})->Args({60000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

// One autosave of the melody, through the safe save.
void BM_Autosave(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        placeNote();            // a change the copy does not hold yet
        state.ResumeTiming();
        benchmark::DoNotOptimize(keepWriteCopy());
    }
    state.counters["items"] = staff.numNN();
    keepEnd();
    rmdir((std::string(std::getenv("XDG_STATE_HOME")) + "/melodeck").c_str());
    rmdir(std::getenv("XDG_STATE_HOME"));
    staff.setMelody(nullptr);
    undoClear();
}
BENCHMARK(BM_Autosave)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace


BENCHMARK_MAIN();
