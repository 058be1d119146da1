// SPDX-License-Identifier: GPL-3.0-or-later
// The editor in a real window:  melodeck [--help] [--version] [FILE]
// FILE (a tune file, or any file Open... reads) is opened after the
// instruction screens, by the opening Open... uses.
#include <cstdio>
#include <cstring>

#include "app/desktop_title.h"
#include "app/main_loop.h"
#include "platform/platform.h"

#ifndef MELODECK_VERSION
#define MELODECK_VERSION "1.0"
#endif

namespace {

void help()
{
    std::printf("Usage: melodeck [OPTION]... [FILE]\n"
                "Write, play and print single-line melodies in standard notation.\n"
                "FILE, a tune file (or a MIDI, MusicXML or ABC file), is opened once the\n"
                "instruction screens are passed, as Open... opens it.\n"
                "\n"
                "  --help     show this help and exit\n"
                "  --version  show the version and exit\n"
                "\n"
                "MELODECK_SCALE=AxB sets the window's pixel scale, MELODECK_MUTE=1 silences\n"
                "the speaker, MELODECK_PRINTER=FILE (or |COMMAND) receives the printer's bytes.\n");
}

int usageError(const char* what, const char* arg)
{
    std::fprintf(stderr, "melodeck: %s '%s'\nTry 'melodeck --help' for more information.\n", what, arg);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* file = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "--help") == 0) {
            help();
            return 0;
        } else if (options && std::strcmp(a, "--version") == 0) {
            std::printf("melodeck %s\n", MELODECK_VERSION);
            return 0;
        } else if (options && a[0] == '-' && a[1]) {
            return usageError("unknown option", a);
        } else if (file) {
            return usageError("only one file can be opened, not also", a);
        } else {
            file = a;
        }
    }
    // Without a display the backend has said so in one line.
    if (platform_use_sdl() != 0)
        return 1;
    deskStartFile(file);
    return melodeck_main();
}
