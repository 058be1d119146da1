// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted runner as a program: its command language, its status codes
// and its output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/instructions.h"
#include "app/script.h"
#include "platform/headless.h"
#include "toolkit/mouse.h"
#include "editor_run.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status;
    std::string out, err;
};

// Runs melodeck-headless with args and the script text in a fresh folder.
Ran runner(const std::string& args, const std::string& scriptText, const fs::path& dir)
{
    fs::create_directories(dir);
    std::ofstream(dir / "s.txt") << scriptText;
    std::string cmd = "cd '" + dir.string() + "' && '" MELODECK_HEADLESS "' " + args +
                      " >out.txt 2>err.txt";
    int st = std::system(cmd.c_str());
    Ran r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream o(dir / "out.txt"), e(dir / "err.txt");
    std::stringstream so, se;
    so << o.rdbuf();
    se << e.rdbuf();
    r.out = so.str();
    r.err = se.str();
    return r;
}

fs::path scratch(const char* name)
{
    fs::path p = fs::temp_directory_path() / ("apprunner-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    return p;
}

const char* const intro = "key Enter\nkey Enter\n";
// File, Quit, then answer the question.
const char* const quitYes = "move 44 5\ndown\nmove 46 65\nup\nkey y\n";

} // namespace

TEST(Script, KeyNames)
{
    struct Case {
        const char* name;
        unsigned short code;
    } cases[] = {
        {"a", 0x1E61}, {"Y", 0x1559}, {"7", 0x0837}, {".", 0x342E}, {"Enter", 0x1C0D},
        {"esc", 0x011B}, {"Space", 0x3920}, {"Backspace", 0x0E08}, {"Tab", 0x0F09},
        {"Del", 0x5300}, {"Home", 0x4700}, {"Left", 0x4B00}, {"Down", 0x5000},
        {"F1", 0x3B00}, {"F10", 0x4400}, {"Ctrl+A", 0x1E01}, {"Ctrl+Y", 0x1519},
        {"Ctrl+Up", 0x8D00}, {"ctrl+down", 0x9100}, {"|", 0x2B7C}, {"+", 0x0D2B}, {"=", 0x0D3D},
        {"-", 0x0C2D}, {"0", 0x0B30},
        {"F11", 0}, {"Ctrl+1", 0}, {"Return", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script::keyCode(c.name), c.code) << c.name;
}

TEST(Script, TimingOfSteps)
{
    std::vector<script::step> s;
    std::string err;
    ASSERT_TRUE(script::parse("# comment\n\nclick 1 2\nwait 100\ntype ab\n  key Esc\r\nshot x\n", s, err)) << err;
    ASSERT_EQ(s.size(), 8u);
    const unsigned long due[] = {10, 20, 30, 140, 150, 160, 170, 180};
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(s[i].due, due[i]) << i;
    EXPECT_EQ(s[2].down, false);
    EXPECT_EQ(s[1].down, true);
    EXPECT_EQ(s[4].code & 0xFF, 'a');
    EXPECT_EQ(s[7].name, "x");
    EXPECT_EQ(s[6].line, 6);
}

TEST(Script, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"move 1 2\njump 3\n", "line 2: unknown command 'jump'"},
        {"click 640 5\n", "line 1:"},
        {"move 1\n", "line 1:"},
        {"move a b\n", "line 1:"},
        {"down 3\n", "line 1:"},
        {"\n\nkey Hyper\n", "line 3: unknown key 'Hyper'"},
        {"key\n", "line 1:"},
        {"type\n", "line 1:"},
        {"wait -5\n", "line 1:"},
        {"wait 1x\n", "line 1:"},
        {"shot\n", "line 1:"},
    };
    for (const Case& c : cases) {
        std::vector<script::step> s;
        std::string err;
        EXPECT_FALSE(script::parse(c.text, s, err)) << c.text;
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    }
}

TEST(Runner, StatusAndMessages)
{
    fs::path d = scratch("status");
    Ran bad = runner("s.txt", "key Enter\nfly 1 2\n", d);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;

    EXPECT_EQ(runner("", "", d).status, 2);                 // no script
    EXPECT_EQ(runner("--bogus s.txt", "", d).status, 2);    // unknown option

    // The last command taken: the run ends with status 0.
    Ran end = runner("s.txt", std::string(intro) + "wait 500\n", d);
    EXPECT_EQ(end.status, 0);

    // Quit ends with the editor's status and its sign-off.
    Ran quit = runner("s.txt", std::string(intro) + quitYes + "wait 100\nclick 5 5\n", d);
    EXPECT_EQ(quit.status, 0);
    EXPECT_NE(quit.out.find("Thank you for using Melodeck 1.0."), std::string::npos) << quit.out;
}

TEST(Runner, HelpAndScriptsThatCannotBeRead)
{
    fs::path d = scratch("help");
    Ran help = runner("--help", "", d);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: melodeck-headless", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--shots"), std::string::npos);
    EXPECT_EQ(help.err, "");

    fs::create_directories(d / "folder");
    // Root reads any file whatever its mode; the kernel's memory file opens
    // but refuses reading at offset 0.
    std::string unreadable = "/proc/self/mem";
    if (geteuid() != 0) {
        std::ofstream(d / "locked.txt") << "key Enter\n";
        fs::permissions(d / "locked.txt", fs::perms::none);
        unreadable = "locked.txt";
    }
    // An endless device is refused once it passes 64 MB.
    for (const std::string& name : {std::string("missing.txt"), std::string("folder"), unreadable, std::string("/dev/zero")}) {
        Ran r = runner("'" + name + "'", "", d);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("cannot read the script " + name + ": "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << name;
    }
}

// The run goes on while the last command's work does: the question it
// answered, the print it started, the tune it set playing.
TEST(Runner, EndsOnlyWhenTheEditorWaitsForInput)
{
    fs::path d = scratch("waits");
    Ran quit = runner("s.txt", std::string(intro) + quitYes, d);
    EXPECT_EQ(quit.status, 0);
    EXPECT_NE(quit.out.find("Thank you for using Melodeck 1.0."), std::string::npos) << quit.out;

    const std::string note = "click 95 245\nclick 300 86\nclick 400 320\n";
    Ran printed = runner("--printer p.bin s.txt",
                         std::string(intro) + note + "move 44 5\ndown\nmove 46 55\nup\ntype Hi\nkey Enter\n", d);
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::ifstream p(d / "p.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
    // Every band of the one print line: 11 bands, each a header, its
    // columns and a line feed.
    ASSERT_EQ(bytes.substr(0, 6), std::string("\x1b\x33\x18Hi\n", 6));
    std::size_t at = 6, bands = 0;
    while (at + 5 <= bytes.size() && bytes.compare(at, 3, "\x1b\x2a\x21") == 0) {
        std::size_t n = std::size_t((unsigned char)bytes[at + 3]) | std::size_t((unsigned char)bytes[at + 4]) << 8;
        at += 5 + 3 * n;
        ASSERT_LT(at, bytes.size());
        EXPECT_EQ(bytes[at], '\n');
        ++at;
        ++bands;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(bands, 11u);

    // Playback from the play button and from the keyboard.
    for (const char* play : {"click 85 205\n", "key Space\n"}) {
        Ran played = runner("--tones t.txt s.txt", std::string(intro) + note + play, d);
        ASSERT_EQ(played.status, 0) << played.err;
        std::ifstream t(d / "t.txt");
        std::vector<unsigned> hz;
        unsigned long ms;
        unsigned h;
        while (t >> ms >> h)
            hz.push_back(h);
        ASSERT_EQ(hz.size(), 2u) << play;
        EXPECT_NEAR(hz[0], 698, 2) << play;
        EXPECT_EQ(hz[1], 0u) << play;
    }
}

TEST(Runner, ScriptFromStandardInput)
{
    fs::path d = scratch("stdin");
    Ran r = runner("- < s.txt", std::string(intro) + quitYes + "wait 100\n", d);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Thank you"), std::string::npos);
}

TEST(Runner, TonesAndShotsFiles)
{
    fs::path d = scratch("files");
    // A quarter note on the top line, then play.
    std::string s = std::string("shot text\n") + intro +
                    "click 95 245\nclick 300 86\nclick 400 320\nclick 85 205\nwait 1000\nshot desk\n";
    Ran r = runner("--tones t.txt --shots pics s.txt", s, d);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(d / "pics" / "text.png"));
    EXPECT_TRUE(fs::exists(d / "pics" / "desk.png"));
    std::ifstream t(d / "t.txt");
    std::vector<std::pair<unsigned long, unsigned>> tones;
    unsigned long ms;
    unsigned hz;
    while (t >> ms >> hz)
        tones.emplace_back(ms, hz);
    // The note, then the speaker silenced after it.
    auto note = std::find_if(tones.begin(), tones.end(), [](auto& t) { return t.second != 0; });
    ASSERT_NE(note, tones.end());
    EXPECT_NEAR(note->second, 698, 2);
    EXPECT_EQ(tones.back().second, 0u);
    EXPECT_GT(tones.back().first, note->first);
}

TEST(Runner, PrinterFileGetsTheBytes)
{
    fs::path d = scratch("printer");
    // A quarter note, then File / Print... with the title "Hi".
    std::string s = std::string(intro) + "click 95 245\nclick 300 86\nclick 400 320\n" +
                    "move 44 5\ndown\nmove 46 55\nup\ntype Hi\nkey Enter\nwait 100\n";
    Ran r = runner("--printer p.bin s.txt", s, d);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream p(d / "p.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x1b\x33\x18Hi\n\x1b\x2a\x21", 9));
    EXPECT_EQ(bytes.back(), '\n');
}

TEST(Startup, InstructionScreensWaitForAKeyEach)
{
    // The run ends while the editor waits: the console shows the screen it
    // waits on.
    struct Case {
        const char* keys;
        const char* row1;
    } cases[] = {
        {"", "                              M E L O D E C K   1.0"},
        {"key Enter\n", "  THE TRANSPORT BUTTONS  (the small row above the palette)"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(std::string(c.keys) + "wait 500\n", false);
        EXPECT_EQ(r.console.substr(0, r.console.find('\n')).substr(0, std::strlen(c.row1)), c.row1);
        EXPECT_EQ(r["melody"], "");
    }
    // The first screen tells of the keyboard entry and undo, the second of
    // undo and of the setting that turns them off.
    EditorRun first = runEditor("wait 500\n", false);
    for (const char* text : {"THE KEYBOARD", "A to G  a note", "Ctrl+Z  undo", "Esc to start at once"})
        EXPECT_NE(first.console.find(text), std::string::npos) << text;
    EditorRun second = runEditor("key Enter\nwait 500\n", false);
    for (const char* text : {"Ctrl+Z undoes the last action", "whether these screens come at start"})
        EXPECT_NE(second.console.find(text), std::string::npos) << text;
}

TEST(Startup, EscPassesBothInstructionScreens)
{
    // After Esc the next key is the editor's; after Enter the second screen
    // takes it.
    EditorRun esc = runEditor("key Esc\nwait 20\nkey g\n", false);
    EXPECT_EQ(esc["melody"], "G4q");
    EditorRun enter = runEditor("key Enter\nwait 20\nkey g\n", false);
    EXPECT_EQ(enter["melody"], "");
}

TEST(Startup, TheInstructionsAtStartAreASettingThatLasts)
{
    const std::string optionsItem = menu(4, 6);
    // On by default, and checked in the Options menu.
    EditorRun fresh = runEditor("");
    EXPECT_EQ(fresh.marks(4), "------c-");
    // Turned off: the mark goes, and the settings file says so.
    EditorRun off = runEditor(optionsItem);
    EXPECT_EQ(off.marks(4), "--------");
    std::ifstream saved(off.dir + "/config/melodeck/settings");
    std::string line;
    std::getline(saved, line);
    EXPECT_EQ(line, "instructions=0");
    // The next start goes straight to the editor, and the item turns them
    // on again.  Lines the editor does not know stay in the file.
    auto turnedOff = [] {
        std::filesystem::create_directories("config/melodeck");
        std::ofstream("config/melodeck/settings") << "colour=3\ninstructions=0\n";
    };
    EditorRun next = runEditor("key g\n", false, turnedOff);
    EXPECT_EQ(next["melody"], "G4q");
    EXPECT_EQ(next.marks(4), "--------");
    EditorRun on = runEditor(optionsItem, false, turnedOff);
    EXPECT_EQ(on.marks(4), "------c-");
    std::ifstream again(on.dir + "/config/melodeck/settings");
    std::string all((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "colour=3\ninstructions=1\n");
    // A damaged or unwritable settings file changes nothing: the screens
    // come, and the item still works for the run.
    EditorRun damaged = runEditor("", true, [] {
        std::filesystem::create_directories("config/melodeck");
        std::ofstream("config/melodeck/settings") << "instructions=\ninstructions=zero\n\x01\x02";
    });
    EXPECT_EQ(damaged.marks(4), "------c-");
    EditorRun unwritable = runEditor(optionsItem, true, [] { std::ofstream("config") << "a file"; });
    EXPECT_EQ(unwritable.marks(4), "--------");
}

TEST(Startup, TextsAreKeptScrambledInTheProgram)
{
    std::ifstream in(MELODECK_HEADLESS, std::ios::binary);
    std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(program.empty());
    for (std::string text : {"Write, play, print", "THE TRANSPORT BUTTONS", "%lu bytes free"}) {
        EXPECT_EQ(program.find(text), std::string::npos) << text;
        for (char& ch : text)
            ch = static_cast<char>(ch ^ INSTR_KEY);
        EXPECT_NE(program.find(text), std::string::npos);
    }
}

TEST(Startup, WithoutGraphicsOrMouseItSaysSoAndEnds)
{
    struct Case {
        void (*prepare)();
        const char* out;
    } cases[] = {
        // Without graphics the mouse is never asked about.
        {[] {
             std::freopen("out.txt", "w", stdout);
             headless::setGraphicsAvailable(false);
             headless::setMouseInstalled(false);
             mouse.reset();
         },
         "Melodeck 1.0 requires EGA-compatiable graphics.\n"},
        {[] {
             std::freopen("out.txt", "w", stdout);
             headless::setMouseInstalled(false);
             mouse.reset();
         },
         "Unable to initialize mouse.\n"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor("", true, c.prepare);
        EXPECT_EQ(r.status, 0);
        std::ifstream o(fs::path(r.dir) / "out.txt");
        std::string out((std::istreambuf_iterator<char>(o)), std::istreambuf_iterator<char>());
        EXPECT_EQ(out.substr(0, std::strlen(c.out)), c.out);
        if (std::strstr(c.out, "graphics"))
            EXPECT_EQ(out.find("mouse"), std::string::npos);
        else
            EXPECT_EQ(out, c.out);
    }
}

namespace {

// The tones of a --tones file: (ms, hz) pairs.
std::vector<std::pair<unsigned long, unsigned>> tonesOf(const fs::path& file)
{
    std::ifstream t(file);
    std::vector<std::pair<unsigned long, unsigned>> tones;
    unsigned long ms;
    unsigned hz;
    while (t >> ms >> hz)
        tones.emplace_back(ms, hz);
    return tones;
}

} // namespace

// A shot that had to wait for the editor is taken late; the commands after
// it are still 10 ms apart, and a wait after it lasts as long as it says.
TEST(Runner, StepsAfterALateShotKeepTheirSpacing)
{
    fs::path d = scratch("late");
    // A shot during playback waits for its end.
    Ran played = runner("--tones t.txt s.txt", std::string(intro) + "key g\nkey Space\nshot a\nwait 500\nkey Space\n", d);
    ASSERT_EQ(played.status, 0) << played.err;
    auto tones = tonesOf(d / "t.txt");
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_GE(tones[2].first, tones[1].first + 510) << "the second play starts 510 ms after the first ends";
    EXPECT_LE(tones[2].first, tones[1].first + 530);

    // A key pressed in the key box, which reads no keys, stays in the key
    // buffer: the shot is given up on after a minute.  Cancel closes the box
    // (and drops the key), then Space plays.
    Ran held = runner("--tones t.txt s.txt",
                      std::string(intro) + "key g\nmove 128 5\ndown\nmove 130 15\nup\nkey x\nshot box\n" +
                          "click 338 150\nwait 500\nkey Space\n",
                      d);
    ASSERT_EQ(held.status, 0) << held.err;
    tones = tonesOf(d / "t.txt");
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].second, 392u);
    EXPECT_GE(tones[0].first, 60000u + 540) << "click, wait and key after the minute";
    EXPECT_LE(tones[0].first, 60000u + 700);
}

// The key or click that follows the Enter closing the Open box acts on the
// melody just opened, also after a late shot.
TEST(Runner, APressRightAfterOpenIsServed)
{
    fs::path d = scratch("open");
    fs::create_directories(d);
    std::ofstream(d / "OLD.ABC") << "X:1\nT:Old\nM:4/4\nL:1/4\nK:C\nCDEF|\n";
    const std::string open = "move 44 5\ndown\nmove 46 15\nup\nkey n\nkey Ctrl+Y\ntype OLD.ABC\nkey Enter\n";
    struct Case {
        const char* what;
        std::string before, press;
    } cases[] = {
        {"Space", "", "key Space\n"},
        {"the play button", "", "click 85 205\n"},
        {"Space after a late shot", "key Space\nshot playing\n", "key Space\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ran r = runner("--tones t.txt s.txt", std::string(intro) + "key g\n" + c.before + open + c.press, d);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<unsigned> hz;
        for (auto& t : tonesOf(d / "t.txt"))
            if (t.second && (hz.empty() || hz.back() != t.second))
                hz.push_back(t.second);
        if (!c.before.empty()) {
            ASSERT_FALSE(hz.empty());
            EXPECT_EQ(hz.front(), 392u) << "G4 of the first melody";
            hz.erase(hz.begin());
        }
        EXPECT_EQ(hz, (std::vector<unsigned>{262, 294, 330, 349})) << "C D E F of the opened tune";
    }
}

TEST(Runner, WrongCallsSayWhatIsWrong)
{
    fs::path d = scratch("calls");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "melodeck-headless: no script given"},
        {"--bogus s.txt", "melodeck-headless: unknown option '--bogus'"},
        {"s.txt t.txt", "melodeck-headless: one script only, not also 't.txt'"},
        {"s.txt --printer", "melodeck-headless: --printer needs a value"},
    };
    for (const Case& c : cases) {
        Ran r = runner(c.args, "", d);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.says) << c.args;
        EXPECT_EQ(r.err.compare(r.err.find('\n') + 1, 6, "usage:"), 0) << r.err;
    }
}
