// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the tune file of a melody given in the tests' melody text, for the
// tests that run the command-line tools on tunes with every kind of item.
//
// Usage: tune_of_text OUT.MZK "TEXT"   (TEXT "-": the text from the input)
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: tune_of_text OUT.MZK TEXT\n", stderr);
        return 2;
    }
    std::string text = argv[2];
    if (text == "-")
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    std::unique_ptr<musicItem> m(chainOf(text));
    return saveMelody(argv[1], m.get()) == 0 ? 0 : 1;
}
