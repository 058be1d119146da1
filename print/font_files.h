// SPDX-License-Identifier: GPL-3.0-or-later
// The font file of a generic family ("serif", "monospace"): fontconfig's
// choice where the program has fontconfig, else the first of Debian's files
// for the family that is there (the web page carries them at those paths).
#ifndef PRINT_FONT_FILES_H
#define PRINT_FONT_FILES_H

#include <string>

struct fontFileObj {
    std::string file;     // empty when none was found
    int index = 0;        // the face within the file
    std::string family;   // the face's family name, where the finder says it
};

fontFileObj findFontFile(const char* generic);

#endif
