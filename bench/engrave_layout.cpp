// LIBS: mdk_engrave mdk_melody_text
// The engraver's layout of a tune of range(0) bars (eighths, sixteenths,
// accidentals, dotted values, ties and rests), from the melody to the marks
// of every page; and the same drawn into a PDF in memory.  The figure to
// read is items_per_second (bars a second), which should not fall with the
// length.
#include <benchmark/benchmark.h>

#include <string>

#include "engrave/layout.h"
#include "engrave/music_font.h"
#include "tests/support/melody_text.h"

namespace {

musicItem* tuneOf(int bars)
{
    static const char* const bar[] = {"C5e D5e E5e F5e G5q A5q | ", "#F4 F4q. G4e A4h | ", "B4s C5s D5s E5s F5e G5e A5q ~ A5q | ",
                                      "Rq E4e F4e G4h | ", "C6q B5q A5q G5q | "};
    std::string text = "k2 ";
    for (int i = 0; i < bars; i++)
        text += bar[i % 5];
    return chainOf(text);
}

void BM_EngraveLayout(benchmark::State& state)
{
    musicFontObj font;
    if (font.load()) {
        state.SkipWithError("the music font is not installed");
        return;
    }
    musicItem* m = tuneOf(int(state.range(0)));
    engraveOptsObj opts;
    opts.title = "Bench";
    opts.tempo = 120;
    std::size_t pages = 0;
    for (auto _ : state) {
        engravingObj e;
        engraveMelody(m, opts, font, e);
        pages = e.pages.size();
        benchmark::DoNotOptimize(e.pages.data());
    }
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete m;
}
BENCHMARK(BM_EngraveLayout)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
