// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/document.h"
#include "app/main_loop.h"
#include "app/menu_commands.h"
#include "app/script.h"
#include "toolkit/window_frame.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "tests/support/melody_text.h"
#include "tests/support/screen_text.h"

namespace {

// Forks a child that plays a script through the editor on the headless backend, and hands its
// final state back as an EditorRun. The child fills these four variables after the fork, so the
// parent's copies stay untouched. When queued input runs out, exhausted() records a due shot into
// shots and either lets the editor go on or exits. That exit triggers report(), which writes
// key=value lines to a temporary file. The parent waits, then parses those lines. The remaining
// functions build script text or pick values out of a result.
script::feeder feed;
std::string reportPath;
std::string homeDir;
std::ostringstream shots;

// Each pixel is xored in before the multiplication, so the order of pixels counts as well as their
// colours. Both corners are included; overflow simply wraps, as unsigned arithmetic does.
unsigned long fingerprint(int x1, int y1, int x2, int y2)
{
    unsigned long h = 1469598103934665603UL;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            h = (h ^ getpixel(x, y)) * 1099511628211UL;
    return h;
}

// Runs as an exit handler, so it covers both a script that ends and an editor that returns by
// itself.
void report()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A test may have limited the size of written files.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::ofstream out(reportPath);
    out << "melody=" << textOf(staff.getFirst()) << "\n";
    out << "clipboard=" << textOf(clipboard) << "\n";
    out << "fault=" << chainFault(staff.getFirst(), &staff.numNotes) << "\n";
    std::string marks;
    // One blank-separated word per pane, which EditorRun::marks() counts off; the low two bits of
    // an item's state pick its character.
    for (int p = 0; p < 6; ++p) {
        if (p)
            marks += ' ';
        for (int i = 0; i < mainPullMenu.panes[p]->height; ++i)
            marks += "-fc?"[mainPullMenu.getSpecial(p, i) & 3];
    }
    out << "marks=" << marks << "\n";
    out << "range=" << (staff.hasRange() ? std::to_string(staff.rng1) + "-" + std::to_string(staff.rng2) : "none") << "\n";
    out << "numNotes=" << staff.numNN() << "\n";
    out << "curNote=" << staff.curNN() << "\n";
    out << "notesShown=" << int(staff.notesShown) << "\n";
    out << "clef=" << staff.getClef() << "\n";
    out << "autobar=" << staff.getAutoBar() << "\n";
    out << "scroll=" << staff.getScroll() << "\n";
    out << "scbar=" << (staff.getScBar() ? 1 : 0) << "\n";
    out << "filename=" << filename << "\n";
    out << "title=" << window_title_now() << "\n";
    out << "left=" << staff.getX() + staff.leftSpace() << "\n";
    char cwd[512];
    out << "cwd=" << (getcwd(cwd, sizeof cwd) ? cwd : "") << "\n";
    out << "home=" << homeDir << "\n";
    out << "tempo=" << tempo << "\n";
    out << "bg=" << int(BG_FILL) << "," << int(BG_COLOR) << "\n";
    const std::vector<unsigned char>& printed = headless::printerBytes();
    out << "printed=" << printed.size() << "\n";
    out << "printer=";
    for (std::size_t i = 0; i < printed.size() && i < 16; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", printed[i]);
        out << (i ? " " : "") << hex;
    }
    out << "\n";
    // Tone, console and shot lines repeat their key; runEditor() collects them instead of
    // overwriting.
    for (const auto& t : headless::tones())
        out << "tone=" << t.ms << " " << t.hz << "\n";
    for (int r = 1; r <= 25; ++r)
        out << "console=" << headless::consoleRow(r) << "\n";
    out << shots.str();
}

// If afterShot() returns true, control goes back to the editor; otherwise exit code 0 marks a
// script played to its end.
void exhausted()
{
    if (const script::step* shot = feed.dueShot()) {
        const std::string& n = shot->name;
        // The autosaved copies at this moment, kept beside the run as SHOT.copy.
        int copies = 0;
        std::error_code ec;
        // If the folder can't be opened, the error code makes the loop empty and copies stays 0.
        // Files are all counted, but just the first one met is copied.
        for (auto& e : std::filesystem::directory_iterator(homeDir + "/melodeck", ec))
            if (e.path().extension() == ".MZK" && copies++ == 0)
                std::filesystem::copy_file(e.path(), homeDir + "/" + n + ".copy",
                                           std::filesystem::copy_options::overwrite_existing, ec);
        // The notes value skips rows 170 to 174. Multiplying the second hash by 31 keeps equal
        // hashes of the two areas from cancelling out.
        shots << "shot=" << n << " staff:" << fingerprint(8, 18, 632, 180)
              << " screen:" << fingerprint(0, 0, 639, 349) << " desk:" << getpixel(3, 345)
              << " notes:" << (fingerprint(8, 18, 632, 169) ^ fingerprint(8, 175, 632, 180) * 31)
              << " copies:" << copies << "\n";
        // The words of a box: its message or prompt, its field and the rows of
        // a list, in the box's text colour on its panel.
        for (int y : {108, 120, 137, 147, 157, 167, 177, 187, 197, 207}) {
            std::string t = screentext::row(y, LIGHTCYAN, BLUE);
            if (!t.empty())
                shots << "text." << n << "." << y << "=" << t << "\n";
        }
        if (const char* dir = std::getenv("APP_TEST_SHOTS"))
            headless::writePNG((std::string(dir) + "/" + n + ".png").c_str());
        if (feed.afterShot())
            return;
    }
    std::exit(0);
}

} // namespace

// A script that doesn't parse returns before the fork, with the message under "error" and status
// still -1.
EditorRun runEditor(const std::string& body, bool intro, void (*prepare)())
{
    // The run ends at the first poll after the last step: a pause at the end
    // lets the last step's command finish first.
    std::string text = (intro ? "key Enter\nkey Enter\nwait 20\n" : "") + body + "wait 100\n";
    EditorRun r;
    std::string error;
    std::vector<script::step> parsed;
    if (!script::parse(text, parsed, error)) {
        r.value["error"] = error;
        return r;
    }
    char tmpl[] = "/tmp/apptestXXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    // Output still buffered here would be copied into the child and written a second time when it
    // exits.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        feed.steps = parsed;
        feed.next = 0;
        reportPath = tmpl;
        char dir[] = "/tmp/apptestdirXXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0)
            std::exit(98);
        homeDir = dir;
        setenv("XDG_STATE_HOME", dir, 1);     // the run's own state folder
        setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);   // and settings
        platform_use_headless();
        if (prepare)
            prepare();
        // Registered after the folder is ready, so exit 98 leaves the report file empty.
        std::atexit(report);
        headless::setExhaustedHandler(exhausted);
        feed.queueSegment();
        melodeck_main();
        // Tells an editor that returned by itself from a finished script's 0.
        std::exit(99);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal gives 128 plus its number: signal 11 becomes 139.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::ifstream in(tmpl);
    for (std::string line; std::getline(in, line);) {
        // Splits at the first '=', so a value may itself contain one.
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "tone") {
            unsigned long ms;
            unsigned hz;
            if (std::sscanf(v.c_str(), "%lu %u", &ms, &hz) == 2)
                r.tones.emplace_back(ms, hz);
        } else if (k == "console") {
            r.console += v + "\n";
        } else if (k == "shot") {
            // "box staff:1 screen:2" is stored under "box" as "staff:1 screen:2".
            auto sp = v.find(' ');
            r.shot[v.substr(0, sp)] = v.substr(sp + 1);
        } else {
            r.value[k] = v;
        }
    }
    std::remove(tmpl);
    r.dir = r.value["home"];
    return r;
}

std::string click(int x, int y)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "click %d %d\n", x, y);
    return buf;
}

std::string moveTo(int x, int y)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "move %d %d\n", x, y);
    return buf;
}

// Presses on the pane's title, drags to the item and releases: menu(1, 2) goes from 44,5 to 46,35.
std::string menu(int pane, int item)
{
    static const int centre[] = {14, 44, 86, 128, 182, 240};
    int x = centre[pane];
    return "move " + std::to_string(x) + " 5\ndown\nmove " + std::to_string(x + 2) + " " +
           std::to_string(10 * (item + 1) + 5) + "\nup\n";
}

// Nineteen tools a row, 32 pixels apart: tool 25 is column 6 of row 1, clicked at 223,277.
std::string tool(int t)
{
    int c = t % 19, r = t / 19;
    return click(31 + 32 * c, 245 + 32 * r);
}

// Levels are 4 pixels apart: level 12 gives 86.
int levelY(int level)
{
    return 22 + 16 + 4 * level;
}

// The prefix check limits deletion to folders made by runEditor(); an empty dir, as after a failed
// parse, removes nothing.
EditorRun::~EditorRun()
{
    if (dir.rfind("/tmp/apptestdir", 0) == 0) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// An unknown shot or a row without text both give an empty string.
std::string EditorRun::text(const std::string& shot, int y)
{
    return value["text." + shot + "." + std::to_string(y)];
}

std::string EditorRun::marks(int pane)
{
    std::istringstream in(value["marks"]);
    std::string m;
    for (int i = 0; i <= pane; ++i)
        in >> m;
    return m;
}

// The label stays in the result: "screen" from "staff:1 screen:2" gives "screen:2". A missing part
// gives "", so two missing parts compare equal.
std::string shotPart(const std::string& shot, const std::string& part)
{
    std::size_t b = shot.find(part + ":");
    if (b == std::string::npos)
        return "";
    std::size_t e = shot.find(' ', b);
    return shot.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

int itemX(int i, int w)
{
    // The first item starts right of the clef and the leading 4/4.
    static int left = 0;
    // Zero means not measured yet; one probe run with a single note placed serves all later calls.
    if (!left) {
        EditorRun probe = runEditor(tool(2) + click(300, 100));
        left = std::stoi(probe["left"]);
    }
    return left + w * i + w / 2;
}
