// SPDX-License-Identifier: GPL-3.0-or-later
// LIBS: mdk_toolkit mdk_window mdk_icons mdk_platform
// What one press costs the toolkit: finding its region on the main screen,
// and opening and closing a box over the screen.
#include <benchmark/benchmark.h>

#include "toolkit/icons.h"
#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "toolkit/message_box.h"
#include "toolkit/pulldown_menu.h"
#include "toolkit/mouse.h"
#include "toolkit/region.h"

namespace {

void idle() {}

void graphics()
{
    headless::install();
    headless::setExhaustedHandler(idle);
    int d = EGA64, m = EGA64HI;
    initgraph(&d, &m, "");
    mouse.reset();
}

// The twelve regions of the main screen, probed at points all over it.
void BM_RegionLookup(benchmark::State& state)
{
    regionList l(12);
    l.add(17, 263, 80, 293, 7);
    l.add(81, 263, 144, 293, 11);
    l.add(145, 263, 175, 293, 8);
    l.add(177, 263, 207, 293, 9);
    l.add(209, 263, 239, 293, 10);
    l.add(0, 0, 639, 9, 0);
    l.add(16, 230, 622, 260, 1);
    for (int i = 0; i < 5; i++)
        l.add(16 + 28 * i, 195, 42 + 28 * i, 215, i + 2);
    int x = 0, y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l(x, y));
        x = (x + 37) % 640;
        y = (y + 23) % 350;
    }
}
BENCHMARK(BM_RegionLookup);

void BM_PaintWindow(benchmark::State& state)
{
    graphics();
    for (auto _ : state)
        paintWindow(8, 18, 632, 180, 10, BLACK, SOLID_FILL, WHITE);
}
BENCHMARK(BM_PaintWindow);

// A message box opened and answered at once with a key: save, paint,
// poll, restore.
void BM_MessageBox(benchmark::State& state)
{
    graphics();
    for (auto _ : state) {
        headless::queueKey(headless::now(), KEY_ENTER);
        benchmark::DoNotOptimize(G_message("Unable to open file."));
    }
}
BENCHMARK(BM_MessageBox);

void BM_Highlight(benchmark::State& state)
{
    graphics();
    for (auto _ : state)
        highlight(65, 30, 122, 41);
}
BENCHMARK(BM_Highlight);

void BM_LoadGraphics(benchmark::State& state)
{
    for (auto _ : state) {
        load_graphics();
        benchmark::DoNotOptimize(pxl[34]);
    }
}
BENCHMARK(BM_LoadGraphics);

} // namespace

BENCHMARK_MAIN();
