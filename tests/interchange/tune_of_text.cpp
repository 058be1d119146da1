// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the tune file of a melody in the tests' melody text, for the tests
// that run the formats' own programs: tune_of_text OUT.MZK TEXT.
#include <cstdio>

#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: tune_of_text OUT.MZK TEXT\n", stderr);
        return 2;
    }
    musicItem* m = chainOf(argv[2]);
    int bad = saveMelody(argv[1], m);
    delete m;
    return bad ? 1 : 0;
}
