// LIBS: mdk_staff mdk_playback mdk_score mdk_toolkit mdk_window mdk_icons mdk_platform
// Redrawing the whole staff window (the empty staff, then a full window of
// items), and transposing a long melody, on the headless screen.
#include <benchmark/benchmark.h>

#include <string>

#include "app/m_gdata.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "score/musiclss.h"
#include "staff/m_staff.h"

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

} // namespace

BENCHMARK_MAIN();
