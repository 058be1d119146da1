// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_staff mdk_score mdk_toolkit mdk_window mdk_icons mdk_platform
// Redrawing the whole staff window (the empty staff, then a full window of
// items), and transposing a long melody, on the headless screen.
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/icons.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "score/items.h"
#include "score/notation.h"
#include "staff/staff_view.h"

namespace {

void setUp()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    platform_use_headless();
    headless::install();
    headless::setExhaustedHandler(nullptr);
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    registerbgifont(sansserif_font);
    load_graphics();
}

// Bars of four items with ledger lines, dots, an accidental, a tie and a rest
// in turn, until the chain holds n items.
musicItem* tune(unsigned n)
{
    musicItem* head = new keyChangeObj(-2);
    musicItem* last = head;
    auto add = [&](musicItem* m) {
        last->insAfter(m);
        last = m;
    };
    add(new timeChangeObj(4, 4));
    unsigned count = 2;
    static const pitchEnum letters[] = {C, E, G, B, D, F, A};
    for (unsigned i = 0; count < n; i++) {
        switch (i % 6) {
        case 0: add(new noteObj(letters[i % 7], quarter, 0, 3 + i % 4)); break;
        case 1: add(new accidentalObj(sharp, letters[(i + 1) % 7], 5)); break;
        case 2: add(new noteObj(letters[(i + 1) % 7], eighth, 1, 5)); break;
        case 3: add(new restObj(sixteenth, 0)); break;
        case 4: add(new noteObj(letters[i % 7], quarter, 0, 4)); break;
        case 5: add(new barLineObj(0)); break;
        }
        count++;
    }
    head->remapBars();
    return head;
}

void BM_FullRedraw(benchmark::State& state)
{
    setUp();
    staff.setMelody(tune(200));
    staff.visible = 0;
    staff.activate();
    for (auto _ : state) {
        staff.show(0);
        staff.showMelody(0);
    }
    state.counters["items_drawn"] = staff.notesShown;
    staff.active = 0;
    staff.setMelody(nullptr);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_Transpose60000(benchmark::State& state)
{
    setUp();
    staff.setMelody(tune(60000));
    staff.visible = 0;
    staff.activate();
    int step = 0;
    for (auto _ : state) {
        // Up and down a whole tone in turn, so the melody keeps its size.
        staff.transpose(step++ & 1 ? -2 : 2);
    }
    state.counters["items"] = staff.numNotes;
    staff.active = 0;
    staff.setMelody(nullptr);
}
BENCHMARK(BM_Transpose60000)->Unit(benchmark::kMillisecond);

// Bars of four quarter notes, barred, n items in all, ending with a bar line.
// With marks, every bar has a chord symbol and a syllable before its first
// note, every second bar a triplet of quarters, and every eighth bar line
// ends a repeat whose last two bars are a first ending, the second ending
// after it; the items still number about n.
musicItem* barred(unsigned n, bool marks = false)
{
    musicItem* head = new keyChangeObj(0);
    musicItem* last = head;
    auto add = [&](musicItem* m) {
        last->insAfter(m);
        last = m;
    };
    unsigned count = 1;
    for (unsigned bar = 0; count + 5 <= n; bar++) {
        if (marks) {
            if (bar % 8 == 6)
                add(new endingObj(1, 2)), count++;
            else if (bar % 8 == 0 && bar > 0)
                add(new endingObj(2, 1)), count++;
            add(new chordSymbolObj(bar % 2 ? "G7" : "C")), count++;
            add(new lyricObj("la", LFhyphen)), count++;
            if (bar % 2)
                add(new tupletObj(3, 2, quarter)), count++;
        }
        unsigned notes = marks && bar % 2 ? 3 : 4;
        for (unsigned k = 0; k < notes; k++)
            add(new noteObj(pitchEnum(1 + (count + k) % 7), quarter, 0, 5));
        count += notes;
        // the bar line: plain, or ending the repeat (every eighth, after the
        // first ending)
        add(new barLineObj(0, marks && bar % 8 == 7 ? BMendRepeat : 0)), count++;
    }
    head->remapBars();
    return head;
}

// The edit pass of a note placed with the window at the last bar of a
// melody of 60,000 items, as the note tool runs it: the staff's insertion
// (which draws the new note), checkTies from the window start, the count,
// and the automatic bar lines with the window following the entry.  Placed
// right of the items it is appended and closes a bar; placed left of the
// window start it ends the bar before the window, which is barred from its
// own start.
void staffEditPass(benchmark::State& state, bool marks)
{
    setUp();
    const bool left = state.range(0) != 0;
    staff.setMelody(barred(60000, marks));
    staff.visible = 0;
    staff.activate();
    // the window to the last bar, a bar at a time without drawing
    staff.deactivate();
    for (unsigned c = ~0u; c != staff.curNote;) {
        c = staff.curNote;
        ++staff;
    }
    staff.activate();
    musicItem* bar = staff.cur;
    const unsigned barIndex = staff.curNote;
    musicItem* before = (*staff.first)[barIndex - 1];
    musicItem* lastNote = before;
    // three notes after the last bar line, so that the fourth closes it
    for (int k = 0; k < 3; k++) {
        musicItem* m = new noteObj(C, quarter, 0, 5);
        lastNote->getLast()->insAfter(m);
    }
    lastNote = staff.first->getLast();
    staff.numNotes = staff.first->numItems();
    staff.show(0);
    staff.showMelody(0);
    const unsigned count = staff.numNotes;
    int x = left ? staff.wpl + 1 : staff.wpl + staff.wpw - 12;
    for (auto _ : state) {
        staff.insert(new noteObj(D, quarter, 0, 5), x);
        checkTies(staff.cur);
        staff.numNotes = staff.first->numItems();
        staff.autoBar(0);

        state.PauseTiming();
        // back to the melody as it was
        if (left) {
            before->delAfter(staff.numNotes - (barIndex - 1) - 1);
            bar = new barLineObj(0);
            before->insAfter(bar);
            for (int k = 0; k < 3; k++)
                before->getLast()->insAfter(new noteObj(C, quarter, 0, 5));
            staff.first->remapBars();
        } else {
            lastNote->delAfter(staff.numNotes - count);
        }
        staff.numNotes = staff.first->numItems();
        staff.cur = bar;
        staff.curNote = barIndex;
        staff.show(0);
        staff.showMelody(0);
        state.ResumeTiming();
    }
    state.counters["items"] = staff.numNotes;
    staff.active = 0;
    staff.setMelody(nullptr);
}
void BM_StaffEditPass(benchmark::State& state) { staffEditPass(state, false); }
BENCHMARK(BM_StaffEditPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with chord symbols, syllables, triplets, repeats and endings in
// every bar.
void BM_StaffEditPassMarks(benchmark::State& state) { staffEditPass(state, true); }
BENCHMARK(BM_StaffEditPassMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The redraw of a full window at the end of a melody of 60,000 items,
// plain (0) or with the marks of notation in every bar (1); the window
// starts inside an ending, which is looked for from there.
void BM_FullRedraw60000(benchmark::State& state)
{
    setUp();
    staff.setMelody(barred(60000, state.range(0) != 0));
    staff.visible = 0;
    staff.activate();
    staff.deactivate();
    for (unsigned c = ~0u; c != staff.curNote;) {
        c = staff.curNote;
        ++staff;
    }
    // a full window back, then on into a first ending's second bar (eight
    // bars back at most)
    for (int k = 0; k < 12; k++)
        --staff;
    for (int k = 0; k < 8 && staff.curNote > 0 && staff.cur->type() == Tbar &&
           !(static_cast<barLineObj*>(staff.cur)->prev->next()->type() == Tending);
         k++)
        --staff;
    staff.activate();
    for (auto _ : state) {
        staff.show(0);
        staff.showMelody(0);
    }
    state.counters["items_drawn"] = staff.notesShown;
    state.counters["items"] = staff.numNotes;
    staff.active = 0;
    staff.setMelody(nullptr);
}
BENCHMARK(BM_FullRedraw60000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window's long moves on a melody of 60,000 items, from its start: End
// (the end with as many bars before it as fit) and, from there, a page of
// the scroll bar back and forward again.
void BM_WindowMoves60000(benchmark::State& state)
{
    setUp();
    staff.setMelody(barred(60000));
    staff.visible = 0;
    staff.activate();
    for (auto _ : state) {
        staff.goToStart();
        if (state.range(0) == 0) {
            staff.goToEnd();
        } else {
            state.PauseTiming();
            staff.goToEnd();
            state.ResumeTiming();
            staff.pageBack();
            staff.pageForward();
        }
        benchmark::DoNotOptimize(staff.curNote);
    }
    staff.setMelody(nullptr);
}
BENCHMARK(BM_WindowMoves60000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
