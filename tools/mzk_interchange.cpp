// SPDX-License-Identifier: GPL-3.0-or-later
// mzk export and mzk import: tune files to and from the other formats.
#include "tools/mzk_interchange.h"

#include <cstdio>
#include <string>

#include "interchange/formats.h"
#include "playback/instruments.h"
#include "tools/mzk_call.h"
#include "tunefile/tune_file.h"

int mzkExport(const mzkCall& call)
{
    exportOptsObj o;
    if (call.tempo)
        o.tempo = call.tempo;
    o.title = call.title;
    if (call.instrument > 0)
        o.program = exportProgram(call.instrument);   // the speaker writes its square wave as ever
    const formatObj* f = formatOf(call.out);
    if (!f || !f->write) {
        std::fprintf(stderr, "mzk: %s: the name ends in none of .mid .midi .musicxml .xml .mxl .abc .ly\n",
                     call.out);
        return 2;
    }
    musicItem* first = loadMelody(call.in);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    std::string notes;
    int r = exportFile(call.out, first, o, notes);
    delete first;
    std::fputs(notes.c_str(), stderr);
    if (r) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}

int mzkImport(const mzkCall& call)
{
    importResultObj r;
    if (importFile(call.in, r)) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    if (r.counts.any())
        std::fprintf(stderr, "%s\n", r.counts.text().c_str());
    if (r.program >= 0)
        std::printf("Instrument: %s\n", instruments[nearestInstrument(r.program)].name);
    int s = saveMelody(call.out, r.first);
    delete r.first;
    if (s) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}
