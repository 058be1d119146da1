// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as a file of one of the other programs' formats
// (chosen when the target is built: FUZZ_READER names the reader); whatever
// melody comes of it must be a sound chain, and must export to every format
// again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interchange/formats.h"
#include "score/items.h"
#include "score/notation.h"
#include "tests/support/melody_text.h"

static void quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    musicMessage = quiet;
    importResultObj r;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (FUZZ_READER(bytes, r) == 0 && r.first) {
        std::string f = chainFault(r.first, nullptr);
        if (!f.empty()) {
            std::fprintf(stderr, "imported chain: %s\n", f.c_str());
            std::abort();
        }
        // Every mark of notation it holds is one the model can mean, and
        // no tuplet group is split by a bar line.
        for (musicItem* p = r.first; p; p = p->Pnext)
            if (isNotationMark(p->type()) && !notationMeant(p)) {
                std::fprintf(stderr, "imported mark of kind %d is meant as nothing\n", (int)p->type());
                std::abort();
            }
        if (tupletOverBar(r.first, 4, 4, false)) {
            std::fprintf(stderr, "imported tuplet cut short by a bar line\n");
            std::abort();
        }
        for (auto* w : {writeMidi, writeMusicXml, writeAbc, writeLilyPond}) {
            std::string out, notes;
            w(r.first, exportOptsObj{}, out, notes);
        }
    }
    delete r.first;
    return 0;
}
