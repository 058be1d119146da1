// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on the headless backend, driven by a script:
//   melodeck-headless [--printer FILE] [--tones FILE] [--shots DIR] SCRIPT
// One command a line (blank lines and lines starting with '#' are ignored):
//   move X Y | down | up | click X Y | key NAME | type TEXT | wait MS | shot NAME
// Each step is due 10 ms of virtual time after the one before it (after a
// shot, after the moment the shot was taken); wait adds its own time.  A shot is taken, and the run ends with status 0, once the
// commands before it have taken effect and the editor waits for input: no
// key left in the key buffer and no print or playback under way.  A run
// that the editor quits ends with the editor's status.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/script.h"
#include "platform/headless.h"
#include "platform/platform.h"

#ifndef MELODECK_VERSION
#define MELODECK_VERSION "1.0"
#endif

namespace {

script::feeder feed;
std::string shotsDir = ".";

// Polls of virtual time that a key may stay in the key buffer, with nothing
// else under way, before the editor counts as not going to take it (a key
// pressed where the editor reads no keys): a minute.
constexpr unsigned long KEY_LEFT_LIMIT = 60000;
unsigned long keyLeftPolls = 0;

// Whether the editor waits for input now.  A print or playback under way
// always runs to its end; a key nobody takes is given up after a while.
bool editorWaits()
{
    if (headless::waitingForInput()) {
        keyLeftPolls = 0;
        return true;
    }
    if (!headless::keyLeft() || ++keyLeftPolls < KEY_LEFT_LIMIT)
        return false;
    keyLeftPolls = 0;
    return true;
}

void exhausted()
{
    if (!editorWaits())
        return;
    if (const script::step* shot = feed.dueShot()) {
        std::string path = shotsDir + "/" + shot->name + ".png";
        if (headless::writePNG(path.c_str()) != 0)
            std::fprintf(stderr, "melodeck-headless: cannot write %s\n", path.c_str());
        if (feed.afterShot())
            return;
    }
    std::fflush(nullptr);
    std::exit(0);
}

const char usageText[] =
    "usage: melodeck-headless [--printer FILE] [--tones FILE] [--shots DIR] SCRIPT\n"
    "       SCRIPT is a file of commands, or - for standard input\n"
    "  --printer FILE  keep the printer's bytes in FILE (|COMMAND: give them to COMMAND)\n"
    "  --tones FILE    log \"MS HZ\" in FILE for every tone change\n"
    "  --shots DIR     folder for the pictures of 'shot' (default: the current folder)\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// A call that cannot be carried out: what is wrong in one line, then the
// usage, status 2.
[[noreturn]] void usage(const std::string& why)
{
    std::fprintf(stderr, "melodeck-headless: %s\n", why.c_str());
    std::fputs(usageText, stderr);
    std::exit(2);
}

// Reads the whole script file; on failure returns false with the reason.
bool readScript(const char* name, std::string& text, std::string& why)
{
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        why = "is a folder, not a script";
        return false;
    }
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    // A script is text of some lines a step: one larger than this (an
    // endless device, a file named by mistake) is refused before it fills
    // the memory.
    constexpr std::size_t MAX_SCRIPT = 64u << 20;
    char buf[4096];
    std::size_t n;
    bool large = false;
    while (!large && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        large = text.size() + n > MAX_SCRIPT;
        if (!large)
            text.append(buf, n);
    }
    bool bad = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (large) {
        why = "larger than 64 MB";
        return false;
    }
    if (bad) {
        why = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* printer = nullptr;
    const char* tones = nullptr;
    const char* scriptName = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("melodeck-headless %s\n", MELODECK_VERSION);
            return 0;
        }
        if (a == "--printer")
            printer = value();
        else if (a == "--tones")
            tones = value();
        else if (a == "--shots")
            shotsDir = value();
        else if (a.size() > 1 && a[0] == '-')
            usage("unknown option '" + a + "'");
        else if (scriptName)
            usage("one script only, not also '" + a + "'");
        else
            scriptName = argv[i];
    }
    if (!scriptName)
        usage("no script given");

    std::string text;
    if (std::strcmp(scriptName, "-") == 0) {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
    } else {
        std::string why;
        if (!readScript(scriptName, text, why)) {
            std::fprintf(stderr, "melodeck-headless: cannot read the script %s: %s\n", scriptName, why.c_str());
            return 2;
        }
    }

    std::string error;
    if (!script::parse(text, feed.steps, error)) {
        std::fprintf(stderr, "melodeck-headless: %s: %s\n", scriptName, error.c_str());
        return 2;
    }

    if (!shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(shotsDir, ec);
    }
    platform_use_headless();
    if (tones) {
        std::FILE* f = std::fopen(tones, "w");
        if (!f) {
            std::fprintf(stderr, "melodeck-headless: cannot write %s\n", tones);
            return 2;
        }
        std::setvbuf(f, nullptr, _IOLBF, 0);
        headless::setToneFile(f);
    }
    if (printer)
        headless::setPrinterFile(printer);
    headless::setExhaustedHandler(exhausted);
    feed.queueSegment();
    return melodeck_main();
}
