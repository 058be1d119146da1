// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_app mdk_test_support
// The edits of the marks of notation on melodies of 6,000 and 60,000 items, at its
// end with the window there, as the user makes them: a chord symbol given
// and taken away, a tuplet begun and taken away, and the look at a value's
// marks and group that erasing it makes.  Their cost should not grow with
// the melody before the window.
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
    staff.numNotes = n;
    staff.goToEnd();
}

void ChordSymbolAtTheEnd(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        setChordSymbol(v, "G7");
        setChordSymbol(v, "");
    }
    state.SetLabel("given and taken away");
}
BENCHMARK(ChordSymbolAtTheEnd)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);

void TupletAtTheEnd(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        setTuplet(v, 3, 2, quarter, false);
        setTuplet(v, 0, 0, quarter, false);
    }
    state.SetLabel("begun and taken away");
}
BENCHMARK(TupletAtTheEnd)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);

void EraseLookAtTheEnd(benchmark::State& state)
{
    melody((unsigned)state.range(0));
    musicItem* v = staff.getFirst()->getLast();
    for (auto _ : state) {
        eraseMarksObj m;
        m.before(v);
        m.after();
    }
}
BENCHMARK(EraseLookAtTheEnd)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
