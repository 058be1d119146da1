// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary bytes as a tune and exports it to every format: repeats,
// endings and tuplets wherever a tune file can put them must be written
// without a fault.
#include <cstdint>
#include <sstream>
#include <string>

#include "interchange/formats.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

static void quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    musicMessage = quiet;
    std::istringstream in(std::string((const char*)data, size));
    musicItem* m = readMelody(in);
    if (!m)
        return 0;
    for (auto* w : {writeMidi, writeMusicXml, writeMxl, writeAbc, writeLilyPond}) {
        std::string out, notes;
        w(m, exportOptsObj{}, out, notes);
    }
    delete m;
    return 0;
}
