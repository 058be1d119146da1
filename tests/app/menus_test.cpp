// SPDX-License-Identifier: GPL-3.0-or-later
// The menu commands: files, editing with the clipboard, and the notation and
// settings commands, with their questions, messages and marks.
#include <gtest/gtest.h>

#include "editor_run.h"

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

#include "app/menu_commands.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

namespace fs = std::filesystem;

namespace {

const std::string yes = "key y\n", no = "key n\n", esc = "key Esc\n";

std::string leave()
{
    return click(400, 320);
}

// Notes F5, D5 and B4 (top line, fourth line, middle line), appended.
std::string threeNotes()
{
    return tool(2) + click(300, levelY(12)) + click(300, levelY(14)) + click(300, levelY(16)) + leave();
}

// Types a name into the entry box in place of what it offers, and confirms.
std::string entry(const std::string& text)
{
    return "key Ctrl+Y\n" + (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

std::string selectRange(int from, int to)
{
    return tool(25) + "move " + std::to_string(itemX(from)) + " 100\ndown\nmove " + std::to_string(itemX(to)) +
           " 100\nup\n";
}

// A tune file of a half note and a quarter rest in the run's folder.
void writeOldTune()
{
    musicItem* m = new noteObj(G, half, 0, 4);
    m->insAfter(new restObj(quarter, 0));
    saveMelody("OLD.MZK", m);
    delete m;
}

std::string screenOf(EditorRun& r, const char* shot)
{
    std::string s = r.shot[shot];
    auto a = s.find("screen:");
    return s.substr(a, s.find(' ', a) - a);
}

} // namespace

TEST(Files, SaveAddsTheExtensionByTheNameRule)
{
    struct Case {
        const char* typed;
        const char* file;
    } cases[] = {
        {"SONG", "SONG.MZK"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU.MZK"},  // 21 characters: added
        {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV.MZK"},  // 22 and longer too
        {"my.tune", "my.tune"},
        {"a.b.c", "a.b.c"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + menu(1, 2) + entry(c.typed));
        EXPECT_EQ(r["filename"], c.file);
        ASSERT_TRUE(fs::exists(fs::path(r.dir) / c.file)) << c.typed;
        musicItem* m = loadMelody((fs::path(r.dir) / c.file).c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->numItems(), 3u);
        delete m;
    }
}

TEST(Files, TheNameBoxTakesAWholePathAndTypingReplacesTheOffer)
{
    // Typed straight over the offered name, which is selected; never cut.
    struct Case {
        const char* keys;
        const char* file;
        const char* shown;   // the field once typed: its last 25 characters
    } cases[] = {
        {"type the_boys_of_carrigallen_reel.mzk\n", "the_boys_of_carrigallen_reel.mzk", "s_of_carrigallen_reel.mzk"},
        {"type the_boys_of_carrigallen_reel\n", "the_boys_of_carrigallen_reel.MZK", "_boys_of_carrigallen_reel"},
        {"type sub.d/a_folder_in_the_way/and_a_long_tune_name\n", "sub.d/a_folder_in_the_way/and_a_long_tune_name.MZK",
         "_way/and_a_long_tune_name"},
        {"key Left\nkey Left\nkey Left\nkey Left\ntype 1\n", "TUNE001.MZK", "TUNE001.MZK"},
        {"key Home\ntype old_\n", "old_TUNE00.MZK", "old_TUNE00.MZK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EditorRun r = runEditor(threeNotes() + menu(1, 2) + "wait 100\nshot offered\n" + c.keys + "wait 100\nshot typed\nkey Enter\n",
                                true, [] { fs::create_directories("sub.d/a_folder_in_the_way"); });
        EXPECT_EQ(r.text("offered", 120), "[TUNE00.MZK]");
        EXPECT_EQ(r.text("typed", 120), c.shown);
        EXPECT_EQ(r["filename"], c.file);
        EXPECT_EQ(r["title"], fs::path(c.file).filename().string() + " - Melodeck");
        musicItem* m = loadMelody((fs::path(r.dir) / c.file).c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->numItems(), 3u);
        delete m;
    }
}

TEST(Files, OpenListsTheFoldersTunesAndReadableFiles)
{
    // Tunes and the formats Open reads, by name without regard to case; no
    // other files, no folders, no hidden files.
    auto files = [] {
        writeOldTune();
        std::ofstream("air.abc") << "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nG B |]\n";
        std::ofstream("notes.txt") << "x";
        std::ofstream("score.ly") << "{ c'4 }";
        std::ofstream(".hidden.MZK") << "x";
        fs::create_directory("sub.MZK");
    };
    const std::string open = menu(1, 0) + "key n\nwait 100\nshot list\n";
    EditorRun r = runEditor(threeNotes() + open, true, files);
    EXPECT_EQ(r.text("list", 120), "[TUNE00.MZK]");
    EXPECT_EQ(r.text("list", 137), "air.abc");
    EXPECT_EQ(r.text("list", 147), "OLD.MZK");
    EXPECT_EQ(r.text("list", 157), "");

    // Picked with the arrows, or with two clicks on a name; typed names
    // still open.
    struct Case {
        const char* what;
        std::string pick;
        const char* melody;
    } cases[] = {
        {"Down, Enter", "key Down\nkey Enter\n", "k0 2/4 G4q B4q |6"},
        {"Down, Down, Enter", "key Down\nkey Down\nkey Enter\n", "G4h Rq"},
        {"two clicks", click(200, 150) + click(200, 150), "G4h Rq"},
        {"a typed name", "type OLD\nkey Enter\n", "G4h Rq"},
    };
    for (const Case& c : cases) {
        EditorRun o = runEditor(threeNotes() + open + c.pick, true, files);
        EXPECT_EQ(o["melody"], c.melody) << c.what;
    }
    EditorRun picked = runEditor(threeNotes() + open + click(200, 150) + "wait 100\nshot picked\n", true, files);
    EXPECT_EQ(picked.text("picked", 120), "[OLD.MZK]");
    EXPECT_EQ(picked.text("picked", 147), "[OLD.MZK]");
}

TEST(Files, SaveAsSoundWritesTheMelodyHeard)
{
    // A .WAV or .FLAC name gets the melody as sound: three quarter notes at
    // 180 beats a minute, 333 ms each, to the sample.
    struct Case {
        const char* typed;
        const char* magic;
    } cases[] = {
        {"SONG.WAV", "RIFF"},
        {"song.flac", "fLaC"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + menu(1, 2) + entry(c.typed));
        EXPECT_EQ(r["filename"], c.typed);
        fs::path f = fs::path(r.dir) / c.typed;
        std::ifstream in(f, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head, c.magic) << c.typed;
        std::string cmd = "soxi -s " + f.string();
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[64] = "";
        ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr);
        pclose(p);
        EXPECT_EQ(std::atol(buf), 3L * 333 * 48) << c.typed;
        EXPECT_FALSE(fs::exists(fs::path(r.dir) / "SONG.WAV.MZK"));
    }
}

TEST(Files, OpenReplacesTheMelody)
{
    EditorRun r = runEditor(threeNotes() + menu(1, 0) + no + entry("OLD"), true, writeOldTune);
    EXPECT_EQ(r["melody"], "G4h Rq");
    EXPECT_EQ(r["filename"], "OLD.MZK");
    EXPECT_EQ(r["curNote"], "0");
}

TEST(Files, FailuresShowAMessageAndChangeNothing)
{
    // A missing file, a save into a folder that is not there, a change to
    // a folder that is not there: each leaves a box up until a key.
    struct Case {
        std::string command;
        const char* filename;
    } cases[] = {
        {menu(1, 0) + no + entry("NOSUCH"), "NOSUCH.MZK"},
        {menu(1, 2) + entry("nodir/x.mzk"), "nodir/x.mzk"},
        {menu(1, 2) + entry("nodir/x.wav"), "nodir/x.wav"},
        {menu(1, 3) + entry("/no/such/folder"), "TUNE00.MZK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EditorRun r = runEditor(threeNotes() + "shot before\n" + c.command + "shot box\n" + yes + "shot after\n");
        EXPECT_EQ(r["melody"], "F5q D5q B4q");
        EXPECT_EQ(r["filename"], c.filename);
        EXPECT_NE(screenOf(r, "box"), screenOf(r, "before")) << "a message is shown";
        EXPECT_EQ(screenOf(r, "after"), screenOf(r, "before")) << "and taken away";
        EXPECT_EQ(r.dir.rfind("/tmp/apptestdir", 0), 0u);
    }
}

TEST(Files, FailedSaveKeepsTheOldFile)
{
    // Writing is cut short after a few bytes: the save fails and the tune
    // that was there before stays whole.
    EditorRun r = runEditor(threeNotes() + menu(1, 2) + entry("OLD.MZK") + "shot box\n" + yes, true, [] {
        writeOldTune();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &lim);
    });
    musicItem* m = loadMelody((fs::path(r.dir) / "OLD.MZK").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numItems(), 2u);
    delete m;
}

TEST(Files, ChangeDirAndSaveThere)
{
    EditorRun r = runEditor(threeNotes() + menu(1, 3) + entry("sub") + menu(1, 2) + entry("IN"), true,
                            [] { fs::create_directory("sub"); });
    EXPECT_EQ(fs::path(r["cwd"]).filename(), "sub");
    EXPECT_TRUE(fs::exists(fs::path(r.dir) / "sub" / "IN.MZK"));
}

TEST(Files, NewAndSaveNeedAMelody)
{
    // On an empty staff neither asks anything: the screen stays as it is.
    EditorRun e = runEditor("shot before\n" + menu(1, 1) + "shot new\n" + menu(1, 2) + "shot save\n");
    EXPECT_EQ(screenOf(e, "new"), screenOf(e, "before"));
    EXPECT_EQ(screenOf(e, "save"), screenOf(e, "before"));

    // Unsaved notes: New asks whether to save them; Esc keeps them, No
    // clears them unsaved.
    EditorRun keep = runEditor(threeNotes() + menu(1, 1) + esc);
    EXPECT_EQ(keep["melody"], "F5q D5q B4q");
    EditorRun gone = runEditor(threeNotes() + menu(1, 1) + no);
    EXPECT_EQ(gone["melody"], "");
}

TEST(Files, NewShowsTheStaffOfStartUp)
{
    // The clef alone, as at start-up: no leading 4/4.
    EditorRun r = runEditor("shot start\n" + threeNotes() + menu(1, 1) + no + "shot new\n");
    EXPECT_EQ(r["melody"], "");
    EXPECT_EQ(screenOf(r, "new"), screenOf(r, "start"));
}

TEST(Clipboard, CutCopyPasteClearSwap)
{
    struct Case {
        const char* what;
        std::string commands;
        const char* melody;
        const char* clipboard;
        const char* editMarks; // Cut Copy Paste Clear Swap
    } cases[] = {
        {"cut with an empty clipboard asks nothing", selectRange(0, 1) + menu(2, 0), "B4q", "F5q D5q", "ff---"},
        {"copy into an empty clipboard asks nothing", selectRange(1, 2) + menu(2, 1), "F5q D5q B4q",
         "D5q B4q", "-----"},
        {"copy over a filled clipboard, no", selectRange(2, 2) + menu(2, 1) + selectRange(0, 1) + menu(2, 1) + no,
         "F5q D5q B4q", "B4q", "-----"},
        {"copy over a filled clipboard, yes", selectRange(2, 2) + menu(2, 1) + selectRange(0, 1) + menu(2, 1) + yes,
         "F5q D5q B4q", "F5q D5q", "-----"},
        {"cut over a filled clipboard, no, then delete anyway",
         selectRange(2, 2) + menu(2, 1) + selectRange(0, 0) + menu(2, 0) + no + yes,
         "D5q B4q", "B4q", "ff---"},
        {"cut over a filled clipboard, no and no",
         selectRange(2, 2) + menu(2, 1) + selectRange(0, 0) + menu(2, 0) + no + no,
         "F5q D5q B4q", "B4q", "-----"},
        {"paste where the user presses", selectRange(0, 0) + menu(2, 1) + menu(2, 2) + click(300, 100),
         "F5q D5q B4q F5q |", "F5q", "ff---"},
        {"paste ended outside places nothing", selectRange(0, 0) + menu(2, 1) + menu(2, 2) + leave(),
         "F5q D5q B4q", "F5q", "ff---"},
        {"clear the clipboard", selectRange(0, 0) + menu(2, 1) + menu(2, 3) + yes, "F5q D5q B4q", "",
         "--ff-"},
        {"swap with an empty clipboard", menu(2, 4) + no, "", "F5q D5q B4q", "ff--c"},
        {"swap twice", menu(2, 4) + no + menu(2, 4), "F5q D5q B4q", "", "ffff-"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + c.commands);
        EXPECT_EQ(r["melody"], c.melody) << c.what;
        EXPECT_EQ(r["clipboard"], c.clipboard) << c.what;
        EXPECT_EQ(r.marks(2), c.editMarks) << c.what;
    }
}

TEST(Clipboard, PasteOutsideServesThePress)
{
    // The press that ends the placing starts the rest tool.
    EditorRun r = runEditor(threeNotes() + selectRange(0, 0) + menu(2, 1) + menu(2, 2) + tool(9) +
                            click(300, 100) + leave());
    EXPECT_EQ(r["melody"], "F5q D5q B4q Rq |");
}

TEST(Desktop, ClearDesktopAsksFirst)
{
    const std::string filled = threeNotes() + selectRange(0, 0) + menu(2, 1);
    EditorRun no_ = runEditor(filled + menu(0, 2) + esc);
    EXPECT_EQ(no_["melody"], "F5q D5q B4q");
    EXPECT_EQ(no_["clipboard"], "F5q");
    EditorRun yes_ = runEditor(filled + menu(0, 2) + no);
    EXPECT_EQ(yes_["melody"], "");
    EXPECT_EQ(yes_["clipboard"], "");
    EXPECT_EQ(yes_.marks(2), "ffff-");
}

TEST(Desktop, InstructionsAndRepaintComeBackToTheSameScreen)
{
    EditorRun r = runEditor(threeNotes() + "shot before\n" + menu(0, 3) + "shot repaint\n" + menu(0, 1) +
                            "shot text\nkey Enter\nkey Enter\nwait 20\nshot back\n");
    EXPECT_EQ(screenOf(r, "repaint"), screenOf(r, "before"));
    EXPECT_EQ(screenOf(r, "back"), screenOf(r, "before"));
}

TEST(Quit, OnlyYesEnds)
{
    for (const char* answer : {"n", "Esc", "x", "Enter"}) {
        EditorRun r = runEditor(menu(1, 5) + "key " + answer + "\n" + threeNotes());
        EXPECT_EQ(r["melody"], "F5q D5q B4q") << answer << ": the editor goes on";
        EXPECT_EQ(r.console.find("Thank you"), std::string::npos);
    }
    for (const char* answer : {"y", "Y"}) {
        EditorRun r = runEditor(menu(1, 5) + "key " + answer + "\nwait 1000\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.console.rfind("Thank you for using Melodeck 1.0.", 0), 0u) << r.console;
        // The underline under the banner is a single line once it is done.
        EXPECT_EQ(r.console.substr(81, 33), std::string(33, '\xC4'));
    }
}

TEST(Options, TogglesAndTheirMarks)
{
    struct Case {
        std::string commands;
        const char* key;
        const char* value;
        int pane;
        const char* marks;
    } cases[] = {
        {menu(3, 2), "autobar", "0", 3, "-------"},
        {menu(3, 2) + menu(3, 2), "autobar", "1", 3, "--c----"},
        {menu(4, 1), "clef", "1", 4, "-c----c-"},
        {menu(4, 1) + menu(4, 1), "clef", "0", 4, "------c-"},
        {menu(4, 2), "scbar", "1", 4, "--c---c-"},
        {menu(4, 2) + menu(4, 2), "scbar", "0", 4, "------c-"},
        {menu(4, 3), "scroll", "1", 4, "---c--c-"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.commands);
        EXPECT_EQ(r[c.key], c.value) << c.key;
        EXPECT_EQ(r.marks(c.pane), c.marks) << c.key;
    }
}

TEST(Options, AutobarOffThenOnBarsAtOnce)
{
    const std::string halves = tool(1) + click(300, 100) + click(300, 100) + click(300, 100) + leave();
    EditorRun off = runEditor(menu(3, 2) + halves);
    EXPECT_EQ(off["melody"], "B4h B4h B4h");
    EditorRun on = runEditor(menu(3, 2) + halves + menu(3, 2));
    EXPECT_EQ(on["melody"], "B4h B4h | B4h");
}

namespace {

// The key dialog's buttons: one flat more, Ok, Cancel, one sharp more.
const std::string flatter = click(247, 153), okKey = click(280, 153), cancelKey = click(345, 153),
                  sharper = click(400, 153);

} // namespace

TEST(Notation, KeyIsPlacedByTheStaffOrByTheUser)
{
    struct Case {
        const char* what;
        std::string before, answer, after;
        const char* melody;
    } cases[] = {
        {"an empty staff takes the key itself", "", sharper + sharper + okKey, "", "k2"},
        {"cancelled", "", sharper + cancelKey, "", ""},
        {"a staff holding only a time signature", menu(3, 1) + click(280, 80), sharper + sharper + okKey, "",
         "k2 3/4"},
        {"a longer melody: the user places it", threeNotes(), flatter + okKey, click(30, 100), "k-1 F5q D5q B4q"},
        // the leading time is the window's first item, right after the clef
        {"placed on a leading time", threeNotes() + menu(3, 1) + click(280, 80) + click(30, 100), flatter + okKey,
         click(12 + 40 + 2, 100), "k-1 3/4 F5q D5q B4q |"},
        {"placed outside: discarded", threeNotes(), flatter + okKey, leave(), "F5q D5q B4q"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.before + menu(3, 0) + c.answer + c.after);
        EXPECT_EQ(r["melody"], c.melody) << c.what;
    }
}

TEST(Notation, TransposeToTheChosenKey)
{
    EditorRun up = runEditor(threeNotes() + menu(5, 1) + sharper + sharper + okKey);
    EXPECT_EQ(up["melody"], "k2 G5q E5q C5q"); // C to D: B becomes C sharp by the key
    EditorRun same = runEditor(threeNotes() + menu(5, 1) + okKey);
    EXPECT_EQ(same["melody"], "k0 F5q D5q B4q"); // by 0: the pitches stay
    EditorRun cancelled = runEditor(threeNotes() + menu(5, 1) + sharper + cancelKey);
    EXPECT_EQ(cancelled["melody"], "F5q D5q B4q");
}

TEST(Options, DesktopPatternAndColour)
{
    EditorRun black = runEditor(menu(4, 5) + click(120, 115) + "shot desk\n");
    EXPECT_EQ(black["bg"], "1,0");
    EXPECT_NE(black.shot["desk"].find("desk:0"), std::string::npos) << black.shot["desk"];
    EditorRun white = runEditor(menu(4, 5) + click(517, 128) + "shot desk\n");
    EXPECT_NE(white.shot["desk"].find("desk:15"), std::string::npos) << white.shot["desk"];
    EditorRun pattern = runEditor(menu(4, 4) + click(507, 111));
    EXPECT_EQ(pattern["bg"], "11,1");
}

TEST(Options, AboutWaitsForAKeyThatGoesNoFurther)
{
    // The key that closes the box is not a Quit answer or anything else.
    EditorRun r = runEditor(threeNotes() + "shot before\n" + menu(0, 0) + "shot box\nkey y\nshot after\n");
    EXPECT_NE(screenOf(r, "box"), screenOf(r, "before"));
    EXPECT_EQ(screenOf(r, "after"), screenOf(r, "before"));
    EXPECT_EQ(r["melody"], "F5q D5q B4q");
}

namespace {

// The time dialog's presets (4/4 3/4 2/4 2/2 3/8 6/8) and its Cancel key.
std::string preset(int i)
{
    return click(254 + 26 * i, 80);
}

} // namespace

TEST(Notation, TimeIsPlacedByTheStaffOrByTheUser)
{
    struct Case {
        const char* what;
        std::string before, answer, after;
        const char* melody;
    } cases[] = {
        {"an empty staff takes the preset itself", "", preset(1), "", "3/4"},
        {"a typed signature", "", "key 6\nkey Space\nkey 8\nkey Enter\n", "", "6/8"},
        {"cancelled", "", "key Esc\n", "", ""},
        // Placed at the front; the next note is barred by the new signature.
        {"a longer melody: the user places it", threeNotes(), preset(1),
         click(30, 100) + tool(2) + click(300, 100) + leave(), "3/4 F5q D5q B4q | B4q"},
        // The melody is barred by the new signature at once.
        {"placed, it re-bars the melody", threeNotes(), preset(1), click(30, 100), "3/4 F5q D5q B4q |"},
        // At the head the key stands before the time, whichever came first.
        {"placed on a leading key", threeNotes() + menu(3, 0) + sharper + okKey + click(30, 100), preset(1),
         click(itemX(0, 4), 100), "k1 3/4 F5q D5q B4q |"},
        {"placed outside: discarded, and the press starts the rest tool", threeNotes(), preset(1),
         tool(9) + click(300, 100) + leave(), "F5q D5q B4q Rq |"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.before + menu(3, 1) + c.answer + c.after);
        EXPECT_EQ(r["melody"], c.melody) << c.what;
    }
}

TEST(Options, TempoSetsThePlaybackSpeed)
{
    // Two quarter notes, then the tempo dialog, then play: the second note
    // starts one beat after the first.
    const std::string notes = tool(2) + click(300, levelY(12)) + click(300, levelY(20)) + leave();
    struct Case {
        std::string answer;
        const char* tempo;
        double beat;
    } cases[] = {
        {"type 96\nkey Enter\n", "96", 60000.0 / 96},
        {"type 96\n" + click(365, 133), "180", 60000.0 / 180}, // Cancel keeps the tempo
        {"key Esc\nkey Enter\n", "180", 60000.0 / 180},       // Esc is ignored, Enter keeps it
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(notes + menu(4, 0) + c.answer + click(85, 205) + "wait 2000\n");
        EXPECT_EQ(r["tempo"], c.tempo);
        std::vector<unsigned long> starts;
        for (auto& t : r.tones)
            if (t.second)
                starts.push_back(t.first);
        ASSERT_EQ(starts.size(), 2u) << c.tempo;
        EXPECT_NEAR(static_cast<double>(starts[1] - starts[0]), c.beat, 40) << c.tempo;
    }
}

TEST(Files, PrintSendsTheTuneOrSaysItCannot)
{
    // The printer is a file; in a folder that is not there it cannot be
    // opened, and a box says so until a key.
    struct Case {
        void (*printer)();
        bool fails;
    } cases[] = {
        {[] { headless::setPrinterFile("p.bin"); }, false},
        {[] { headless::setPrinterFile("nodir/p.bin"); }, true},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + "shot before\n" + menu(1, 4) + "type Hi\nkey Enter\nwait 50\nshot done\n" +
                                    yes + "shot after\n",
                                true, c.printer);
        if (!c.fails) {
            EXPECT_EQ(r["printer"].substr(0, 26), "1B 33 18 48 69 0A 1B 2A 21") << "ESC 3 24, the title, its line end, a band";
        }
        EXPECT_EQ(fs::exists(fs::path(r.dir) / "p.bin"), !c.fails);
        EXPECT_EQ(screenOf(r, "done") != screenOf(r, "before"), c.fails) << "the message box";
        EXPECT_EQ(screenOf(r, "after"), screenOf(r, "before"));
        EXPECT_EQ(r["melody"], "F5q D5q B4q");
    }
    // Esc in the title box prints nothing.
    EditorRun esc = runEditor(threeNotes() + menu(1, 4) + "key Esc\n");
    EXPECT_EQ(esc["printed"], "0");
}

TEST(Files, PrintToPagesSaysWhereTheyWent)
{
    // A printer file ending in .pdf or .png gets the rendered pages instead
    // of the bytes, and a box of its own says where they went.
    struct Case {
        void (*printer)();
        const char* file;
    } cases[] = {
        {[] { headless::setPrinterFile("p.pdf"); }, "p.pdf"},
        {[] { headless::setPrinterFile("p.PNG"); }, "p.PNG"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + "shot before\n" + menu(1, 4) + "type Hi\nkey Enter\nwait 50\nshot done\n" +
                                    yes + "shot after\n",
                                true, c.printer);
        std::ifstream in(fs::path(r.dir) / c.file, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        EXPECT_TRUE(head.substr(0, 5) == "%PDF-" || head.substr(1, 3) == "PNG") << c.file;
        EXPECT_EQ(r["printer"], "") << "no bytes went to the printer itself";
        EXPECT_NE(screenOf(r, "done"), screenOf(r, "before")) << "the box saying where";
        EXPECT_EQ(screenOf(r, "after"), screenOf(r, "before"));
    }
}

TEST(Desktop, ANewTuneStartsInCMajorAndFourFour)
{
    // A tune in D major in 3/4, its window moved past the signatures: the
    // window start then carries D major and 3/4.  Whatever replaces the tune
    // is drawn from its own start, without them.
    const std::string sharper2 = click(400, 153) + click(400, 153) + click(280, 153);
    const std::string dMajor = menu(3, 0) + sharper2 + menu(3, 1) + preset(1) + tool(1) + click(300, 100) +
                               click(300, 100) + leave() + click(113, 205);
    const std::string quarterF = tool(2) + click(300, levelY(12)) + leave();
    struct Case {
        const char* what;
        std::string before, after, fresh;
    } cases[] = {
        {"New", "", menu(1, 1) + no + quarterF, quarterF},
        {"Open", "", menu(1, 0) + no + entry("OLD"), menu(1, 0) + entry("OLD")},
        {"Swap", quarterF + tool(25) + menu(2, 1) + menu(1, 1) + no, menu(2, 4) + no, quarterF},
        {"Clear desktop", "", menu(0, 2) + no + quarterF, quarterF},
    };
    for (const Case& c : cases) {
        // The pause lets the last key reach the box before the picture is taken.
        EditorRun ref = runEditor(c.fresh + "wait 100\nshot staff\n", true, writeOldTune);
        EditorRun r = runEditor(c.before + dMajor + "shot stepped\n" + c.after + "wait 100\nshot staff\n", true,
                                writeOldTune);
        std::string a = ref.shot["staff"], b = r.shot["staff"], s = r.shot["stepped"];
        ASSERT_FALSE(a.empty() || b.empty() || s.empty()) << c.what;
        EXPECT_EQ(b.substr(0, b.find(' ')), a.substr(0, a.find(' '))) << c.what << ": " << r["melody"];
        EXPECT_EQ(r["melody"], ref["melody"]) << c.what;
    }
}

TEST(Quit, ClosingTheWindowAsksTheQuitQuestion)
{
    // The window is closed while the note tool runs (the intro and the
    // press on the tool are over by 80 ms): the tool ends and the question
    // comes up; only yes ends the program.
    auto closeAt120 = [] { headless::queueQuit(120); };
    const std::string during = tool(2) + "wait 100\n";
    EditorRun y = runEditor(during + "key y\nwait 1000\n", true, closeAt120);
    EXPECT_EQ(y.status, 0);
    EXPECT_EQ(y.console.rfind("Thank you for using Melodeck 1.0.", 0), 0u) << y.console;

    EditorRun n = runEditor(during + "key n\n" + click(300, levelY(12)) + threeNotes(), true, closeAt120);
    EXPECT_EQ(n.console.find("Thank you"), std::string::npos);
    EXPECT_EQ(n["melody"], "F5q D5q B4q") << "the tool ended: the first press on the staff placed nothing";
}

TEST(ClipboardDeathTest, ClearWithAnEmptyClipboardStops)
{
    // The item is faded then; reaching the command anyway is an internal
    // error that names its check.
    EXPECT_EXIT(
        {
            platform_use_headless();
            dup2(2, 1); // the check's report goes to standard output
            menuHandler(CMD_CLEAR);
        },
        testing::ExitedWithCode(3), "Internal error \\(clipboard\\) in line [0-9]+ of MUS_MAIN");
}

TEST(Notation, CrunchTiesMergesAndDropsTheRangeOnlyOnAChange)
{
    const std::string twoF = tool(2) + click(300, levelY(12)) + click(300, levelY(12)) + leave();
    const std::string tie = tool(19) + click(itemX(0), 100) + leave();
    struct Case {
        std::string melody;
        const char* after;
        const char* range;
    } cases[] = {
        {twoF + tie, "F5h", "none"},
        {twoF, "F5q F5q", "0-1"}, // nothing to merge: the selection stays
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.melody + selectRange(0, 1) + menu(5, 0));
        EXPECT_EQ(r["melody"], c.after);
        EXPECT_EQ(r["range"], c.range);
    }
}

namespace {

// The settings of a run: in its own folder, which may hold a line the
// editor does not know; the sound font is any file that exists (the
// headless instrument plays nothing) or none.
void ownSettings()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        setenv("XDG_CONFIG_HOME", cwd, 1);
    fs::create_directories("melodeck");
    std::ofstream("melodeck/settings") << "someday=5\n";
}

void fluteSettings()
{
    ownSettings();
    std::ofstream("melodeck/settings") << "someday=5\ninstrument=74\n";
}

std::string settingsOf(EditorRun& r)
{
    std::ifstream in(r.dir + "/melodeck/settings");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The instrument dialog's buttons, Options' eighth item.
const std::string instrumentDialog = menu(4, 7) + "wait 50\n";
const std::string nextInstrument = click(463, 137), okInstrument = click(280, 137),
                  cancelInstrument = click(345, 137);

} // namespace

TEST(Options, InstrumentIsChosenKeptAndPlayed)
{
    const std::string twoNotes = tool(2) + click(300, levelY(12)) + click(300, levelY(20)) + leave();
    const std::string play = click(85, 205) + "wait 1500\n";
    struct Case {
        const char* what;
        const char* font;
        void (*prepare)();
        std::string answer;
        const char* settings;
        std::size_t tones;   // the speaker's, on and off
    } cases[] = {
        // Speaker, Piano, Flute: chosen, kept beside the unknown line, played
        {"flute", "/proc/self/exe", ownSettings, nextInstrument + nextInstrument + okInstrument,
         "someday=5\ninstrument=74\n", 0},
        {"cancelled", "/proc/self/exe", ownSettings, nextInstrument + cancelInstrument, "someday=5\n", 4},
        // Flute, Whistle, then back past the flute and the piano to the speaker
        {"speaker again", "/proc/self/exe", fluteSettings,
         nextInstrument + click(177, 137) + click(177, 137) + click(177, 137) + okInstrument,
         "someday=5\ninstrument=0\n", 4},
        // The dialog only says there are no sounds; the speaker plays.
        {"no sounds", "/nonexistent.sf2", fluteSettings, click(320, 137), "someday=5\ninstrument=74\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("MELODECK_SOUNDFONT", c.font, 1);
        EditorRun r = runEditor(twoNotes + instrumentDialog + "shot dialog\n" + c.answer + play, true, c.prepare);
        unsetenv("MELODECK_SOUNDFONT");
        EXPECT_EQ(settingsOf(r), c.settings);
        EXPECT_EQ(r.tones.size(), c.tones);
    }
}

TEST(Options, InstrumentOfTheSettingsIsShownAndPlayed)
{
    // A run that starts with the flute in its settings shows it in the
    // dialog as a run that has just stepped to it, and plays on it.
    setenv("MELODECK_SOUNDFONT", "/proc/self/exe", 1);
    EditorRun stepped = runEditor(instrumentDialog + nextInstrument + nextInstrument + "shot dialog\n" + esc, true,
                                  ownSettings);
    EditorRun kept = runEditor(instrumentDialog + "shot dialog\n" + esc + tool(2) + click(300, levelY(12)) + leave() +
                                   click(85, 205) + "wait 1000\n",
                               true, fluteSettings);
    EditorRun other = runEditor(instrumentDialog + nextInstrument + "shot dialog\n" + esc, true, ownSettings);
    unsetenv("MELODECK_SOUNDFONT");
    EXPECT_EQ(shotPart(stepped.shot["dialog"], "screen"), shotPart(kept.shot["dialog"], "screen"));
    EXPECT_NE(shotPart(other.shot["dialog"], "screen"), shotPart(kept.shot["dialog"], "screen"));
    EXPECT_TRUE(kept.tones.empty());
    EXPECT_EQ(settingsOf(kept), "someday=5\ninstrument=74\n");
}
