// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary bytes as a tune and engraves it: every mark must lie at a
// finite place, and the SVG of every page must be made.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engrave/layout.h"
#include "engrave/music_font.h"
#include "engrave/page_draw.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

static void quiet(const char*) {}

static musicFontObj font;

// The music font alone: the layout needs no text face (and fontconfig keeps
// caches of its own that would look like leaks).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (font.loadMusic()) {
        std::fputs("fuzz_engrave: the music font is not installed\n", stderr);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    musicMessage = quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    musicItem* m = readMelody(in);
    if (m)
        m->remapBars();
    for (int bass = 0; bass < 2; bass++) {
        engraveOptsObj o;
        o.bassClef = bass;
        o.tempo = 120;
        o.title = "Fuzz";
        engravingObj e;
        engraveMelody(m, o, font, e);
        for (const engravedPageObj& p : e.pages) {
            for (const markObj& k : p.marks)
                if (!std::isfinite(k.x1) || !std::isfinite(k.y1) || !std::isfinite(k.x2) || !std::isfinite(k.y2) ||
                    !std::isfinite(k.w)) {
                    std::fputs("fuzz_engrave: a mark at no finite place\n", stderr);
                    std::abort();
                }
            std::string svg;
            engravedPageSVG(e, p, font, svg);
        }
    }
    delete m;
    return 0;
}
