// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_app mdk_test_support
// Walks over a long melody after a history that scatters its items: a
// melody is built among other items that stay, edited at random places,
// freed item by item in random order, and the melody measured is built
// after it (as a tune is loaded after a long session) before
// a walk, a transposition of the whole melody and the undo of one are
// timed.  Each runs on a fresh melody too (range(1) 0) for the comparison:
// the figure to read is items_per_second, which should not fall with the
// length nor after the history.  range(1) 2 is the melody itself edited at
// random places, a fifth of its items placed one at a time, and then laid
// out again as the editor does between actions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/melody_layout.h"
#include "app/undo.h"
#include "platform/headless.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "bench/editor_setup.h"

namespace {

// The history: a melody of n items made while other items are made and
// kept (the undo history's and the clipboard's, one for every two of the
// melody's), then edited at random places and freed item by item in random
// order, while the others stay.
std::vector<musicItem*> others;

void scatter(unsigned n)
{
    std::mt19937 rnd(7);
    std::vector<musicItem*> items;
    items.reserve(n + n / 4);
    for (unsigned i = 0; i < n; i++) {
        items.push_back(new noteObj(pitchEnum(1 + i % 7), quarter, 0, 5));
        if (i % 2)
            others.push_back(new noteObj(E, eighth, 0, 4));
    }
    for (unsigned k = 0; k < n / 4; k++) {
        std::swap(items[rnd() % n], items.back());
        delete items.back();
        items.back() = new noteObj(D, eighth, 0, 5);
        items.push_back(new restObj(quarter, 0));
    }
    std::shuffle(items.begin(), items.end(), rnd);
    for (musicItem* p : items)
        delete p;
}

// The staff's melody of n items, after the history when scattered, with a
// fresh undo history.
void melody(unsigned n, int scattered)
{
    bench::editorSetUp("chain");
    staff.deactivate();
    staff.noRange();
    staff.setMelody(nullptr);
    undoClear();
    if (scattered == 1)
        scatter(n);
    musicItem* head = bench::barredQuarters(n);
    staff.setMelody(head);
    head->remapBars();
    staff.cur = head;
    staff.curNote = 0;
    undoSetBudget(256u << 20);
    undoClear();
    if (scattered == 2) {
        // A fifth of the items placed one by one at random places of the
        // melody (the items per second count them too), then laid out
        // again, as the editor does between actions.
        std::mt19937 rnd(11);
        std::vector<musicItem*> items;
        for (musicItem* p = head; p; p = p->Pnext)
            items.push_back(p);
        for (unsigned k = 0; k < n / 4; k++)
            items[rnd() % items.size()]->insAfter(new noteObj(D, quarter, 0, 5));
        staff.numNotes = staff.getFirst()->numItems();
        undoCheckpoint();
        melodyKeepInOrder();
        undoClear();
    }
}

void done(benchmark::State& state)
{
    state.SetItemsProcessed((int64_t)state.iterations() * staff.getFirst()->numItems());
    staff.setMelody(nullptr);
    undoClear();
    for (musicItem* p : others)
        delete p;
    others.clear();
}

void BM_Walk(benchmark::State& state)
{
    melody((unsigned)state.range(0), state.range(1));
    for (auto _ : state) {
        unsigned notes = 0;
        for (musicItem* p = staff.getFirst(); p; p = p->Pnext)
            notes += p->type() == Tnote;
        benchmark::DoNotOptimize(notes);
    }
    done(state);
}

void BM_Transpose(benchmark::State& state)
{
    melody((unsigned)state.range(0), state.range(1));
    int step = 0;
    for (auto _ : state)
        staff.transpose(step++ & 1 ? -2 : 2);
    done(state);
}

// Undo of a transposition of the whole melody (and, untimed, its redo).
void BM_UndoTranspose(benchmark::State& state)
{
    melody((unsigned)state.range(0), state.range(1));
    staff.transpose(2);
    undoCheckpoint();
    for (auto _ : state) {
        benchmark::DoNotOptimize(undoStep(0));
        state.PauseTiming();
        undoStep(1);
        state.ResumeTiming();
    }
    done(state);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int scattered : {0, 1, 2})
        for (int n : {15000, 60000, 240000, 1000000})
            b->Args({n, scattered});
    b->ArgNames({"items", "scattered"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Walk)->Apply(sizes);
BENCHMARK(BM_Transpose)->Apply(sizes);
BENCHMARK(BM_UndoTranspose)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
