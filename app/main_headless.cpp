// The editor on the headless backend, driven by a script:
//   melodeck-headless [--printer FILE] [--tones FILE] [--shots DIR] SCRIPT
// One command a line (blank lines and lines starting with '#' are ignored):
//   move X Y | down | up | click X Y | key NAME | type TEXT | wait MS | shot NAME
// Each step is due 10 ms of virtual time after the one before it; wait adds
// its own time.  The run ends with the editor's status when it quits, or with
// status 0 at the editor's first poll after the last command took effect.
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

#include "app/mus_main.h"
#include "app/script.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

script::feeder feed;
std::string shotsDir = ".";

void exhausted()
{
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

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: melodeck-headless [--printer FILE] [--tones FILE] [--shots DIR] SCRIPT\n"
                 "       SCRIPT is a file of commands, or - for standard input\n");
    std::exit(2);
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
                usage();
            return argv[++i];
        };
        if (a == "--printer")
            printer = value();
        else if (a == "--tones")
            tones = value();
        else if (a == "--shots")
            shotsDir = value();
        else if (a.size() > 1 && a[0] == '-' && a != "-")
            usage();
        else if (scriptName)
            usage();
        else
            scriptName = argv[i];
    }
    if (!scriptName)
        usage();

    std::string text;
    if (std::strcmp(scriptName, "-") == 0) {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
    } else {
        std::ifstream in(scriptName, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "melodeck-headless: cannot read %s\n", scriptName);
            return 2;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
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
