// SPDX-License-Identifier: GPL-3.0-or-later
// mzk's command line: a command, its file names and its options.  The
// options may stand before, between or after the file names; "--" ends
// them, so that a file whose name starts with "-" can be named.
#ifndef TOOLS_MZK_CALL_H
#define TOOLS_MZK_CALL_H

#include <string>

struct mzkCall {
    enum { NONE, HELP, VERSION, DUMP, AUTOBAR, EXPORT, IMPORT, PRINT, RENDER, WAV, ENGRAVE };
    int command = NONE;
    const char* in = nullptr;    // the first file name
    const char* out = nullptr;   // the second, for the commands that take two
    std::string title;           // --title TEXT
    unsigned tempo = 0;          // --tempo N, 1 to 9999; 0 when not given
    int instrument = -1;         // --instrument NAME: its index in the list; -1 when not given
    std::string paper;           // --paper a4|letter; "" when not given
    unsigned dpi = 0;            // --dpi N, 30 to 1200; 0 when not given
    bool bassClef = false;       // --clef bass (--clef treble is the default)
};

// Reads the arguments after the program's name.  Returns 0, or 2 for a call
// that cannot be carried out, with why saying in one line what is wrong
// ("mzk: export needs 2 file names (IN OUT), not 1").
int parseMzkCall(int argc, char** argv, mzkCall& call, std::string& why);

#endif
