// mzk export and mzk import: tune files to and from the other formats.
#include "tools/mzk_interchange.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interchange/formats.h"
#include "tunefile/tune_file.h"

int mzkExport(int argc, char** argv)
{
    // argv: IN OUT [--tempo N] [--title TEXT]
    if (argc < 2)
        return 2;
    exportOptsObj o;
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "--tempo") && i + 1 < argc) {
            char* end;
            long t = std::strtol(argv[++i], &end, 10);
            if (*end || t < 1 || t > 9999) {
                std::fputs("mzk: the tempo is a number from 1 to 9999\n", stderr);
                return 2;
            }
            o.tempo = (unsigned)t;
        } else if (!std::strcmp(argv[i], "--title") && i + 1 < argc) {
            o.title = argv[++i];
        } else {
            return 2;
        }
    }
    const formatObj* f = formatOf(argv[1]);
    if (!f || !f->write) {
        std::fprintf(stderr, "mzk: %s: the name ends in none of .mid .midi .musicxml .xml .mxl .abc .ly\n",
                     argv[1]);
        return 2;
    }
    musicItem* first = loadMelody(argv[0]);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    std::string notes;
    int r = exportFile(argv[1], first, o, notes);
    delete first;
    std::fputs(notes.c_str(), stderr);
    if (r) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}

int mzkImport(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    importResultObj r;
    if (importFile(argv[0], r)) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    if (r.counts.any())
        std::fprintf(stderr, "%s\n", r.counts.text().c_str());
    int s = saveMelody(argv[1], r.first);
    delete r.first;
    if (s) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}
