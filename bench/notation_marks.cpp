// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_app mdk_test_support
// The edits of the marks of notation on a melody of 60,000 items, at its
// end, where the walks from the head are longest: a chord symbol given and
// taken away, a tuplet begun and taken away, and the look at a value's
// marks and group that erasing it makes.
#include <benchmark/benchmark.h>

#include "app/notation_marks.h"
#include "bench/editor_setup.h"
#include "score/items.h"
#include "staff/staff_view.h"

namespace {

void melody(unsigned n)
{
    bench::editorSetUp("marks");
    musicItem* head = bench::barredQuarters(n);
    staff.deactivate();
    staff.noRange();
    staff.setMelody(head);
    head->remapBars();
    staff.cur = head;
    staff.curNote = 0;
}

void ChordSymbolAtTheEnd(benchmark::State& state)
{
    melody(60000);
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        setChordSymbol(v, "G7");
        setChordSymbol(v, "");
    }
    state.SetLabel("given and taken away");
}
BENCHMARK(ChordSymbolAtTheEnd)->Unit(benchmark::kMillisecond);

void TupletAtTheEnd(benchmark::State& state)
{
    melody(60000);
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        setTuplet(v, 3, 2, quarter, false);
        setTuplet(v, 0, 0, quarter, false);
    }
    state.SetLabel("begun and taken away");
}
BENCHMARK(TupletAtTheEnd)->Unit(benchmark::kMillisecond);

void EraseLookAtTheEnd(benchmark::State& state)
{
    melody(60000);
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        eraseMarksObj m;
        m.before(v);
        m.after();
    }
}
BENCHMARK(EraseLookAtTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
