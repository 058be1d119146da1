// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the tune file of a melody in the tests' melody text, for the tests
// that run the formats' own programs and for measuring scripts:
// tune_of_text OUT.MZK TEXT, or TEXT "-" to read it from the standard input.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: tune_of_text OUT.MZK TEXT|-\n", stderr);
        return 2;
    }
    std::string text = argv[2];
    if (text == "-")
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    musicItem* m = chainOf(text);
    int bad = saveMelody(argv[1], m);
    delete m;
    return bad ? 1 : 0;
}
