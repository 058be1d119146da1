// SPDX-License-Identifier: GPL-3.0-or-later
// A melody written in the tests' melody text saved as a tune file, for the
// comparison pages:  melody-text-mzk IN.txt OUT.MZK
// Lines starting with # are comments; the rest is one text.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: melody-text-mzk IN.txt OUT.MZK\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "melody-text-mzk: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text, line;
    while (std::getline(in, line))
        if (line.empty() || line[0] != '#')
            text += line + " ";
    musicItem* m = chainOf(text);
    int r = saveMelody(argv[2], m);
    delete m;
    if (r) {
        std::fprintf(stderr, "melody-text-mzk: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
