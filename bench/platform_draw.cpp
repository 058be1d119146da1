// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_platform
// Cost of the drawing operations that cover the whole screen: a filled bar
// (solid and patterned), saving the screen and putting it back with each
// operation, and a line of text.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"

namespace {

// Each benchmark calls this before its timed loop, so all begin from the same picture. The
// coordinates used throughout assume the 640 by 350 pixels of this mode.
void start()
{
    headless::install();
    int d = EGA64, m = EGA64HI;
    initgraph(&d, &m, "");
    // Registered here so that settextstyle in the text benchmark finds the font without loading a
    // file.
    registerbgifont(sansserif_font);
    // Neighbours in a row differ in the lowest bit, so no two adjacent pixels get the same colour:
    // in row 3, x = 5 gives 6 and x = 6 gives 5.
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            putpixel(x, y, (x ^ y) & 15);
}

void FullScreenBar(benchmark::State& state)
{
    start();
    int pattern = int(state.range(0));
    int c = 0;
    for (auto _ : state) {
        // The colour runs 1 to 15, then 0, so no bar repeats the one before it.
        setfillstyle(pattern, ++c & 15);
        bar(0, 0, 639, 349);
        benchmark::DoNotOptimize(getpixel(320, 175));
    }
    state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(FullScreenBar)->Arg(SOLID_FILL)->Arg(HATCH_FILL);

void FullScreenGetImage(benchmark::State& state)
{
    start();
    // Allocated once, outside the timing; the corners are inclusive, hence 639 and 349.
    std::vector<unsigned char> img(imagesize(0, 0, 639, 349));
    for (auto _ : state) {
        getimage(0, 0, 639, 349, img.data());
        benchmark::DoNotOptimize(img.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(FullScreenGetImage);

void FullScreenPutImage(benchmark::State& state)
{
    start();
    std::vector<unsigned char> img(imagesize(0, 0, 639, 349));
    // The image equals the screen it is put on, so XOR_PUT blanks the picture on one round and
    // restores it on the next.
    getimage(0, 0, 639, 349, img.data());
    int op = int(state.range(0));
    for (auto _ : state) {
        putimage(0, 0, img.data(), op);
        benchmark::DoNotOptimize(getpixel(320, 175));
    }
    state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(FullScreenPutImage)->Arg(COPY_PUT)->Arg(XOR_PUT)->Arg(AND_PUT)->Arg(NOT_PUT);

void SansSerifLine(benchmark::State& state)
{
    start();
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 4);
    for (auto _ : state)
        outtextxy(10, 100, "Melodeck: the quick brown fox jumps");
}
BENCHMARK(SansSerifLine);

} // namespace

BENCHMARK_MAIN();
