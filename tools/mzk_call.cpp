// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/mzk_call.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "playback/instruments.h"

namespace {

enum { OPT_TEMPO = 1, OPT_TITLE = 2, OPT_INSTRUMENT = 4, OPT_PAPER = 8, OPT_DPI = 16, OPT_CLEF = 32 };

struct commandObj {
    const char* name;
    int command;
    int files;            // how many file names it takes
    const char* names;    // their names in the usage
    int options;          // OPT_ bits it accepts
};

const commandObj commands[] = {
    {"dump", mzkCall::DUMP, 1, "FILE", 0},
    {"autobar", mzkCall::AUTOBAR, 2, "IN OUT", 0},
    {"export", mzkCall::EXPORT, 2, "IN OUT", OPT_TEMPO | OPT_TITLE | OPT_INSTRUMENT},
    {"import", mzkCall::IMPORT, 2, "IN OUT", 0},
    {"print", mzkCall::PRINT, 2, "IN OUT", OPT_TITLE},
    {"render", mzkCall::RENDER, 2, "IN OUT", 0},
    {"wav", mzkCall::WAV, 2, "IN OUT", OPT_TEMPO | OPT_INSTRUMENT},
    {"engrave", mzkCall::ENGRAVE, 2, "IN OUT", OPT_TITLE | OPT_TEMPO | OPT_PAPER | OPT_DPI | OPT_CLEF},
};

int wrong(std::string& why, const std::string& what)
{
    why = "mzk: " + what;
    return 2;
}

} // namespace

int parseMzkCall(int argc, char** argv, mzkCall& call, std::string& why)
{
    call = mzkCall();
    why.clear();
    // --help and --version answer whatever else is given.
    for (int i = 0; i < argc && std::strcmp(argv[i], "--"); ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            call.command = mzkCall::HELP;
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            call.command = mzkCall::VERSION;
            return 0;
        }
    }
    if (argc < 1)
        return wrong(why, "no command given");
    const commandObj* c = nullptr;
    for (const commandObj& k : commands)
        if (!std::strcmp(argv[0], k.name))
            c = &k;
    if (!c)
        return wrong(why, std::string("unknown command '") + argv[0] + "'");
    call.command = c->command;

    const char* files[2] = {nullptr, nullptr};
    int count = 0;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && !std::strcmp(a, "--")) {
            options = false;
            continue;
        }
        if (!options || a[0] != '-' || !a[1]) {
            if (count < 2)
                files[count] = a;
            ++count;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string name = a;
        const char* value = nullptr;
        if (std::size_t eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = a + eq + 1;
            name.resize(eq);
        }
        int opt = name == "--tempo"        ? OPT_TEMPO
                  : name == "--title"      ? OPT_TITLE
                  : name == "--instrument" ? OPT_INSTRUMENT
                  : name == "--paper"      ? OPT_PAPER
                  : name == "--dpi"        ? OPT_DPI
                  : name == "--clef"       ? OPT_CLEF
                                           : 0;
        if (!(opt & c->options))
            return wrong(why, std::string(c->name) + " has no option '" + name + "'");
        if (!value) {
            if (i + 1 >= argc)
                return wrong(why, name + " needs a value");
            value = argv[++i];
        }
        if (opt == OPT_TITLE) {
            call.title = value;
        } else if (opt == OPT_INSTRUMENT) {
            call.instrument = instrumentNamed(value);
            if (call.instrument < 0)
                return wrong(why, std::string("no instrument is called '") + value +
                                      "' (Speaker, Piano, Flute, Recorder, Whistle, Violin, Cello, Clarinet, Oboe, "
                                      "Trumpet, Accordion, Nylon guitar, Harp, Voice, Organ, Music box)");
        } else if (opt == OPT_PAPER) {
            std::string v = value;
            for (char& ch : v)
                ch = char(std::tolower((unsigned char)ch));
            if (v != "a4" && v != "letter")
                return wrong(why, std::string("the paper must be a4 or letter, not '") + value + "'");
            call.paper = v;
        } else if (opt == OPT_CLEF) {
            if (std::strcmp(value, "bass") && std::strcmp(value, "treble"))
                return wrong(why, std::string("the clef must be treble or bass, not '") + value + "'");
            call.bassClef = !std::strcmp(value, "bass");
        } else if (opt == OPT_DPI) {
            char* end = nullptr;
            long d = std::strtol(value, &end, 10);
            if (!*value || *end || d < 30 || d > 1200)
                return wrong(why, std::string("the resolution must be a number from 30 to 1200, not '") + value + "'");
            call.dpi = unsigned(d);
        } else {
            char* end = nullptr;
            long t = std::strtol(value, &end, 10);
            if (!*value || *end || t < 1 || t > 9999)
                return wrong(why, std::string("the tempo must be a number from 1 to 9999, not '") + value + "'");
            call.tempo = unsigned(t);
        }
    }
    if (count != c->files)
        return wrong(why, std::string(c->name) + " needs " + std::to_string(c->files) + " file name" +
                              (c->files == 1 ? "" : "s") + " (" + c->names + "), not " + std::to_string(count));
    call.in = files[0];
    call.out = files[1];
    return 0;
}
