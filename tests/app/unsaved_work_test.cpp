// SPDX-License-Identifier: GPL-3.0-or-later
// Never losing work: undo and redo of every kind of action, the questions
// before unsaved changes are lost, the autosaved copy, its recovery after a
// killed editor, and the end by a termination signal.
#include <gtest/gtest.h>

#include "editor_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/headless.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string yes = "key y\n", no = "key n\n", esc = "key Esc\n", undo = "key Ctrl+Z\n", redo = "key Ctrl+Y\n";

std::string leave()
{
    return click(400, 320);
}

std::string threeNotes()
{
    return tool(2) + click(300, levelY(12)) + click(300, levelY(14)) + click(300, levelY(16)) + leave();
}

std::string entry(const std::string& text)
{
    return "key Ctrl+Y\ntype " + text + "\nkey Enter\n";
}

std::string selectRange(int from, int to)
{
    return tool(25) + "move " + std::to_string(itemX(from)) + " 100\ndown\nmove " + std::to_string(itemX(to)) +
           " 100\nup\n";
}

std::string saveAs(const std::string& name)
{
    return menu(1, 2) + entry(name);
}

// The key dialog's buttons, and the time dialog's 3/4.
const std::string flatter = click(247, 153), okKey = click(280, 153), sharper = click(400, 153);
const std::string threeFour = click(280, 80);

void writeOldTune()
{
    musicItem* m = new noteObj(G, half, 0, 4);
    m->insAfter(new restObj(quarter, 0));
    saveMelody("OLD.MZK", m);
    delete m;
}

std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

std::string dump(const fs::path& file)
{
    return run("'" MZK_TOOL "' dump '" + file.string() + "' 2>&1");
}

const std::string threeNotesDump = "note quarter 0 F5\nnote quarter 0 D5\nnote quarter 0 B4\n";

// What a run left: the dump of OUT.MZK, which the script saved last, and the
// clipboard.
std::string result(EditorRun& r)
{
    return dump(fs::path(r.dir) / "OUT.MZK") + "clipboard: " + r["clipboard"];
}

TEST(Undo, EveryKindOfActionIsOneStepBackAndForth)
{
    const std::string twoF = tool(2) + click(300, levelY(12)) + click(300, levelY(12)) + leave();
    const std::string tie = click(30, 278) + click(itemX(0), 100) + leave();
    struct Case {
        const char* what;
        std::string setup, action, end;   // end follows the undo and redo keys
    } cases[] = {
        {"a placed note with the bar line it brought", threeNotes(), tool(2) + click(300, levelY(14)) + leave(), ""},
        {"a placed note, undone while its tool runs", threeNotes(), tool(2) + click(300, levelY(14)), leave()},
        {"an erase", threeNotes(), tool(24) + click(itemX(1), 100) + leave(), ""},
        {"a dot, undone while its tool runs", threeNotes(), click(95, 278) + click(itemX(0), 100), leave()},
        {"a tie", twoF, tie, ""},
        {"a cut", threeNotes(), selectRange(0, 1) + menu(2, 0), ""},
        {"a paste", threeNotes() + selectRange(0, 0) + menu(2, 1), menu(2, 2) + click(300, 100), ""},
        {"clearing the clipboard", threeNotes() + selectRange(0, 0) + menu(2, 1), menu(2, 3) + yes, ""},
        {"a swap", threeNotes(), menu(2, 4) + no, ""},
        {"a transposition", threeNotes(), menu(5, 1) + sharper + sharper + okKey, ""},
        {"Crunch Ties", twoF + tie, selectRange(0, 1) + menu(5, 0), ""},
        {"a key placed by the user", threeNotes(), menu(3, 0) + flatter + okKey + click(30, 100), ""},
        {"a time placed by the user", threeNotes(), menu(3, 1) + threeFour + click(30, 100), ""},
        {"an Open", threeNotes(), menu(1, 0) + no + entry("OLD"), ""},
        {"a New", threeNotes(), menu(1, 1) + no, ""},
        {"Clear desktop", threeNotes() + selectRange(0, 0) + menu(2, 1), menu(0, 2) + no, ""},
    };
    for (const Case& c : cases) {
        EditorRun before = runEditor(c.setup + saveAs("OUT"), true, writeOldTune);
        EditorRun after = runEditor(c.setup + c.action + c.end + saveAs("OUT"), true, writeOldTune);
        EditorRun undone = runEditor(c.setup + c.action + undo + c.end + saveAs("OUT"), true, writeOldTune);
        EditorRun redone = runEditor(c.setup + c.action + undo + redo + c.end + saveAs("OUT"), true, writeOldTune);
        std::string b = result(before), a = result(after);
        EXPECT_NE(a, b) << c.what << ": the action changed something";
        EXPECT_EQ(result(undone), b) << c.what;
        EXPECT_EQ(result(redone), a) << c.what;
        EXPECT_EQ(undone["range"], "none") << c.what;
    }
}

TEST(Undo, StepsGoBackOneAtATimeAndANewActionDropsTheRedo)
{
    const std::string notes = threeNotes();
    EditorRun two = runEditor(notes + undo + "shot a\n");
    EXPECT_EQ(two["melody"], "F5q D5q");
    EditorRun none = runEditor(notes + undo + undo + undo + undo + undo);
    EXPECT_EQ(none["melody"], "") << "more undos than steps stop at the start";
    EditorRun all = runEditor(notes + undo + undo + undo + redo + redo + redo + redo);
    EXPECT_EQ(all["melody"], "F5q D5q B4q");
    EditorRun branch = runEditor(notes + undo + tool(9) + click(300, 100) + leave() + redo);
    EXPECT_EQ(branch["melody"], "F5q D5q Rq") << "the undone note cannot come back over the rest";
    EditorRun shifted = runEditor(notes + undo + "key Ctrl+Shift+Z\n");
    EXPECT_EQ(shifted["melody"], "F5q D5q B4q");
    // Back to an empty melody: the staff of start-up, the clef alone.
    EditorRun empty = runEditor("shot start\n" + notes + undo + undo + undo + "shot empty\n");
    auto staffOf = [](EditorRun& r, const char* s) { return shotPart(r.shot[s], "notes"); };
    EXPECT_EQ(staffOf(empty, "empty"), staffOf(empty, "start"));
}

TEST(Undo, TheWindowReturnsToTheActionAndTheRangeIsDropped)
{
    // Three bars of notes; one bar on, the first note there is erased; back
    // at the start with a range selected, the undo brings the window back.
    std::string notes = tool(2);
    for (int i = 0; i < 12; ++i)
        notes += click(300, levelY(12 + i % 5));
    notes += leave();
    const std::string erase = click(113, 205) + tool(24) + click(itemX(1), 100) + leave();
    EditorRun pre = runEditor(notes);
    EditorRun at = runEditor(notes + erase);
    ASSERT_NE(at["curNote"], "0");
    EditorRun r = runEditor(notes + erase + click(29, 205) + selectRange(0, 1) + undo);
    EXPECT_EQ(r["curNote"], at["curNote"]);
    EXPECT_EQ(r["range"], "none");
    EXPECT_EQ(r.marks(2).substr(0, 2), "ff") << "Cut and Copy are faded with the range gone";
    EXPECT_EQ(r["numNotes"], pre["numNotes"]);
}

TEST(Undo, APasteUndoneAndRedoneShowsWhereItWent)
{
    // Twelve bars typed, the window at their end; one bar copied there, the
    // window taken to the start by the keyboard, and the bar pasted at the
    // start: undo and redo bring the window back to the start, wherever it
    // was taken in between.
    std::string many;
    for (int i = 0; i < 48; ++i)
        many += std::string("key ") + "cdefgab"[i % 7] + "\n";
    const std::string paste = many + selectRange(0, 3) + menu(2, 1) + "key Home\n" + menu(2, 2) + click(300, 100) +
                              leave();
    EditorRun pasted = runEditor(paste);
    ASSERT_EQ(pasted["numNotes"], "65");
    ASSERT_EQ(pasted["curNote"], "0");
    struct Case {
        const char* what;
        std::string keys;
        const char* numNotes;
    } cases[] = {
        {"undo", undo, "60"},
        {"undo after End", "key End\n" + undo, "60"},
        {"redo after End", undo + "key End\n" + redo, "65"},
        {"redo after the end button", undo + click(141, 205) + redo, "65"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(paste + c.keys);
        EXPECT_EQ(r["numNotes"], c.numNotes) << c.what;
        EXPECT_EQ(r["curNote"], "0") << c.what;
    }
}

// ---------------------------------------------------------------------------
// Questions.

bool quit(EditorRun& r)
{
    return r.console.find("Thank you") != std::string::npos;
}

TEST(Undo, ASaveIsNoStepAndKeepsTheMelodysFile)
{
    // The first undo after a save takes back the last change, and the
    // melody's own file stays the one it was saved to.
    EditorRun r = runEditor(threeNotes() + saveAs("MINE") + "wait 100\n" + undo + menu(1, 5) + yes + "wait 100\n");
    EXPECT_TRUE(quit(r));
    EXPECT_EQ(dump(fs::path(r.dir) / "MINE.MZK"), "note quarter 0 F5\nnote quarter 0 D5\n");
    EditorRun back = runEditor(threeNotes() + saveAs("MINE") + "wait 100\n" + undo + redo);
    EXPECT_EQ(back["melody"], "F5q D5q B4q");
    EXPECT_EQ(back["title"], "MINE.MZK - Melodeck") << "redone to the saved state";
}

TEST(Undo, TheTitleNamesTheFileTheStepsGoBackTo)
{
    // Undo of an Open names the melody before it again, redo the opened file.
    EditorRun undone = runEditor(threeNotes() + saveAs("MINE") + menu(1, 0) + entry("OLD") + "wait 100\n" + undo,
                                 true, writeOldTune);
    EXPECT_EQ(undone["melody"], "F5q D5q B4q");
    EXPECT_EQ(undone["title"], "*MINE.MZK - Melodeck");
    EditorRun redone = runEditor(threeNotes() + saveAs("MINE") + menu(1, 0) + entry("OLD") + "wait 100\n" + undo + redo,
                                 true, writeOldTune);
    EXPECT_EQ(redone["title"], "OLD.MZK - Melodeck");
    EditorRun renewed = runEditor(threeNotes() + saveAs("MINE") + menu(1, 1) + yes + "wait 100\n" + undo);
    EXPECT_NE(renewed["title"].find("MINE.MZK - Melodeck"), std::string::npos) << renewed["title"];
}

TEST(Questions, QuitWithUnsavedChanges)
{
    // The box "Save changes to the melody? (Y/N)": 280 pixels wide at x 179.
    const std::string yesButton = click(195, 126), cancelButton = click(279, 126), noButton = click(239, 126);
    struct Case {
        const char* what;
        std::string answer;
        bool ends;
        bool saved;
    } cases[] = {
        {"Y saves under a name asked for, then ends", yes + entry("KEPT"), true, true},
        {"the Yes button", yesButton + entry("KEPT"), true, true},
        {"Y, then the name cancelled: nothing ends", yes + esc, false, false},
        {"N ends without saving", no, true, false},
        {"the No button", noButton, true, false},
        {"Esc keeps everything", esc, false, false},
        {"the Cancel button keeps everything", cancelButton, false, false},
        {"other keys are no answer", "key q\nkey Enter\n" + esc, false, false},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(threeNotes() + menu(1, 5) + c.answer + "wait 100\n");
        EXPECT_EQ(quit(r), c.ends) << c.what;
        EXPECT_EQ(fs::exists(fs::path(r.dir) / "KEPT.MZK"), c.saved) << c.what;
        if (c.saved) {
            EXPECT_EQ(dump(fs::path(r.dir) / "KEPT.MZK"), "note quarter 0 F5\nnote quarter 0 D5\nnote quarter 0 B4\n");
        }
        if (!c.ends) {
            EXPECT_EQ(r["melody"], "F5q D5q B4q") << c.what;
        }
    }
}

TEST(Questions, YesAfterASavedSoundSavesTheMelody)
{
    // A sound or an engraving keeps no melody: after one, the name offered
    // for the melody is its tune file's, and a sound's name typed in its
    // place is written without the melody being counted as saved.
    for (const char* ext : {"WAV", "LY"}) {
        const std::string sound = threeNotes() + saveAs(std::string("SONG.") + ext) + "wait 100\n";
        EditorRun offered = runEditor(sound + menu(1, 5) + yes + "key Enter\nwait 100\n");
        EXPECT_TRUE(quit(offered)) << ext;
        EXPECT_EQ(dump(fs::path(offered.dir) / "SONG.MZK"), threeNotesDump) << ext;
        EditorRun typed = runEditor(sound + menu(1, 5) + yes + entry("AGAIN.WAV") + "wait 100\n");
        EXPECT_FALSE(quit(typed)) << ext;
        EXPECT_TRUE(fs::exists(fs::path(typed.dir) / "AGAIN.WAV")) << ext;
        EXPECT_EQ(typed["melody"], "F5q D5q B4q") << ext;
        EXPECT_EQ(typed["title"].substr(0, 1), "*") << ext;
    }
}

TEST(Saves, AnExportLeavesTheMelodysOwnFile)
{
    // Saved as MINE.MZK, changed, saved in another format: the title keeps
    // its name and its mark, and Quit saves the change to MINE.MZK, not over
    // the export.
    const std::string change = tool(9) + click(300, 100) + leave();
    const std::string withRest = threeNotesDump + "rest quarter 0\nbar 0\n";
    for (const char* ext : {"MID", "MUSICXML", "MXL", "ABC", "LY", "WAV", "FLAC"}) {
        SCOPED_TRACE(ext);
        const std::string out = std::string("T.") + ext;
        EditorRun r = runEditor(threeNotes() + saveAs("MINE") + change + saveAs(out) + "wait 100\nshot exported\n" +
                                menu(1, 5) + "wait 100\nshot quit\n" + yes + "wait 100\n");
        EXPECT_EQ(r.value["text.exported.120"], "") << "no box is left";
        EXPECT_TRUE(fs::exists(fs::path(r.dir) / out));
        EXPECT_EQ(r.text("quit", 108), "Save changes to MINE.MZK? (Y/N)");
        EXPECT_TRUE(quit(r));
        EXPECT_EQ(dump(fs::path(r.dir) / "MINE.MZK"), withRest);
        EditorRun t = runEditor(threeNotes() + saveAs("MINE") + change + saveAs(out));
        EXPECT_EQ(t["title"], "*MINE.MZK - Melodeck");
    }

    // A melody with no file of its own: the question names none, and the
    // name offered is the export's as a tune file.
    EditorRun u = runEditor(threeNotes() + saveAs("T.MID") + menu(1, 5) + "wait 100\nshot quit\n" + yes +
                            "wait 100\nshot name\nkey Enter\nwait 100\n");
    EXPECT_EQ(u.text("quit", 108), "Save changes to the melody? (Y/N)");
    EXPECT_EQ(u.text("name", 120), "[T.MZK]");
    EXPECT_TRUE(quit(u));
    EXPECT_EQ(dump(fs::path(u.dir) / "T.MZK"), threeNotesDump);

    // A melody read from another program's file is not saved over it
    // unasked: Quit offers the tune file of that name, and Save... to the
    // file read asks first.
    auto abc = [] { std::ofstream("AIR.ABC") << "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nG B |]\n"; };
    const std::string openAir = menu(1, 0) + entry("AIR.ABC") + "key c\n";
    EditorRun a = runEditor(openAir + menu(1, 5) + "wait 100\nshot quit\n" + yes + "wait 100\nshot name\n" +
                                "key Enter\nwait 100\n",
                            true, abc);
    EXPECT_EQ(a.text("quit", 108), "Save changes to AIR.ABC? (Y/N)");
    const std::string offered = a.text("name", 120);
    EXPECT_EQ(offered.substr(offered.size() < 9 ? 0 : offered.size() - 9), "/AIR.MZK]") << "the whole path of the file read";
    EXPECT_TRUE(quit(a));
    EXPECT_TRUE(fs::exists(fs::path(a.dir) / "AIR.MZK"));
    std::ifstream in(fs::path(a.dir) / "AIR.ABC");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nG B |]\n");
    EditorRun over = runEditor(openAir + saveAs("AIR.ABC") + "wait 100\nshot ask\n" + no, true, abc);
    EXPECT_EQ(over.text("ask", 108), "Replace the existing AIR.ABC? (Y/N)");
}

TEST(Questions, WithoutUnsavedChangesEverythingAsksAsBefore)
{
    // Saved, or changed and undone back to the saved state: Quit asks its own
    // question, and "n" goes on.
    const std::string saved = threeNotes() + saveAs("MINE");
    for (const std::string& s : {saved, saved + tool(2) + click(300, 100) + leave() + undo}) {
        EditorRun r = runEditor(s + menu(1, 5) + no + "wait 100\n");
        EXPECT_FALSE(quit(r));
        EXPECT_EQ(r["melody"], "F5q D5q B4q");
    }
    EditorRun changed = runEditor(saved + tool(2) + click(300, 100) + leave() + menu(1, 5) + no + "wait 100\n");
    EXPECT_TRUE(quit(changed)) << "a change after the save: the save question, answered no";
    // New without changes still asks "Clear the current song? (Y/N)".
    EditorRun cleared = runEditor(saved + menu(1, 1) + yes);
    EXPECT_EQ(cleared["melody"], "");
}

TEST(Questions, OpenNewSwapClearAndClosingAskFirst)
{
    const std::string own = threeNotes() + saveAs("OWN") + tool(2) + click(300, 100) + leave();
    struct Case {
        const char* what;
        std::string commands;
        const char* melody;
        int ownNotes;          // notes in OWN.MZK afterwards (4 when Y saved the change)
    } cases[] = {
        {"Open, Y: the changes go to the melody's own file first", own + menu(1, 0) + yes + entry("OLD"), "G4h Rq",
          4},
        {"Open, N", own + menu(1, 0) + no + entry("OLD"), "G4h Rq", 3},
        {"Open, Esc", own + menu(1, 0) + esc, "F5q D5q B4q B4q |", 3},
        {"New, Y", own + menu(1, 1) + yes, "", 4},
        {"New, Esc", own + menu(1, 1) + esc, "F5q D5q B4q B4q |", 3},
        {"Swap, Esc", own + menu(2, 4) + esc, "F5q D5q B4q B4q |", 3},
        {"Swap, N", own + menu(2, 4) + no, "", 3},
        {"Clear desktop, Esc", own + menu(0, 2) + esc, "F5q D5q B4q B4q |", 3},
        {"Clear desktop, Y", own + menu(0, 2) + yes, "", 4},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.commands, true, writeOldTune);
        EXPECT_EQ(r["melody"], c.melody) << c.what;
        std::string d = dump(fs::path(r.dir) / "OWN.MZK");
        int notes = 0;
        for (std::size_t at = d.find("note "); at != std::string::npos; at = d.find("note ", at + 1))
            ++notes;
        EXPECT_EQ(notes, c.ownNotes) << c.what << ":\n" << d;
    }

    // The window's close button asks the same question.
    auto closeLate = [] { headless::queueQuit(2500); };
    EditorRun closing = runEditor(threeNotes() + "wait 3000\n" + no + "wait 100\n", true, closeLate);
    EXPECT_TRUE(quit(closing));
    EditorRun kept = runEditor(threeNotes() + "wait 3000\n" + esc + "wait 100\n", true, closeLate);
    EXPECT_FALSE(quit(kept));
    EXPECT_EQ(kept["melody"], "F5q D5q B4q");
}

TEST(Questions, TheTitleNamesWhatAQuestionSaved)
{
    // Saved on Y to the question of Open..., the melody is named in the
    // title, no longer marked as changed, while the file to open is asked for.
    EditorRun r = runEditor(threeNotes() + menu(1, 0) + yes + entry("KEPT"));
    EXPECT_EQ(dump(fs::path(r.dir) / "KEPT.MZK"), threeNotesDump);
    EXPECT_EQ(r["title"], "KEPT.MZK - Melodeck");
}

TEST(Questions, SaveAsksBeforeReplacingAnotherFile)
{
    const std::string oldDump = "note half 0 G4\nrest quarter 0\n";
    EditorRun keep = runEditor(threeNotes() + saveAs("OLD") + no, true, writeOldTune);
    EXPECT_EQ(dump(fs::path(keep.dir) / "OLD.MZK"), oldDump);
    EditorRun replace = runEditor(threeNotes() + saveAs("OLD") + yes, true, writeOldTune);
    EXPECT_EQ(dump(fs::path(replace.dir) / "OLD.MZK"), "note quarter 0 F5\nnote quarter 0 D5\nnote quarter 0 B4\n");
    // The melody's own file is saved again without a question; so is the
    // file it was opened from.
    EditorRun again = runEditor(threeNotes() + saveAs("MINE") + tool(9) + click(300, 100) + leave() + saveAs("MINE") +
                                "shot x\n");
    EXPECT_EQ(dump(fs::path(again.dir) / "MINE.MZK"),
              "note quarter 0 F5\nnote quarter 0 D5\nnote quarter 0 B4\nrest quarter 0\nbar 0\n");
    EditorRun opened = runEditor(menu(1, 0) + entry("OLD") + tool(9) + click(300, 100) + leave() + saveAs("OLD"),
                                 true, writeOldTune);
    EXPECT_EQ(dump(fs::path(opened.dir) / "OLD.MZK"), "note half 0 G4\nrest quarter 0\nrest quarter 0\nbar 0\n");
}

TEST(Questions, TheOwnFileStaysTheSameAfterAChangeOfDirectory)
{
    EditorRun r = runEditor(menu(1, 0) + entry("OLD") + menu(1, 3) + entry("sub") + tool(9) + click(300, 100) +
                                leave() + menu(1, 5) + yes + "wait 100\n",
                            true, [] {
                                writeOldTune();
                                fs::create_directory("sub");
                            });
    EXPECT_TRUE(quit(r));
    EXPECT_EQ(dump(fs::path(r.dir) / "OLD.MZK"), "note half 0 G4\nrest quarter 0\nrest quarter 0\nbar 0\n");
    EXPECT_FALSE(fs::exists(fs::path(r.dir) / "sub" / "OLD.MZK"));
}

TEST(Saves, TheFileIsKeptAsItWas)
{
    const std::string saveOld = threeNotes() + saveAs("OLD") + yes;

    // Another user's file, saved by the superuser: owner, group and mode stay.
    if (geteuid() == 0) {
        EditorRun r = runEditor(saveOld, true, [] {
            writeOldTune();
            (void)!chown("OLD.MZK", 1234, 5678);
            chmod("OLD.MZK", 0640);
        });
        struct stat st;
        ASSERT_EQ(stat((fs::path(r.dir) / "OLD.MZK").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(dump(fs::path(r.dir) / "OLD.MZK"), threeNotesDump);
    }

    // A hard link stays one file with the other name; the old content is kept
    // beside it.
    EditorRun linked = runEditor(saveOld, true, [] {
        writeOldTune();
        (void)!link("OLD.MZK", "OTHER.MZK");
    });
    EXPECT_EQ(dump(fs::path(linked.dir) / "OTHER.MZK"), threeNotesDump);
    EXPECT_EQ(dump(fs::path(linked.dir) / "OLD.MZK.bak"), "note half 0 G4\nrest quarter 0\n");

    // A loop of links: "Unable to save file.", and the links stay.
    EditorRun loop = runEditor(threeNotes() + "shot before\n" + saveAs("LOOP.MZK") + "wait 100\nshot box\n" + yes,
                               true, [] {
                                   (void)!symlink("LOOP2.MZK", "LOOP.MZK");
                                   (void)!symlink("LOOP.MZK", "LOOP2.MZK");
                               });
    EXPECT_NE(loop.shot["box"], loop.shot["before"]) << "a message is shown";
    EXPECT_TRUE(fs::is_symlink(fs::path(loop.dir) / "LOOP.MZK"));
    EXPECT_TRUE(fs::is_symlink(fs::path(loop.dir) / "LOOP2.MZK"));

    // What a save killed between naming its file and renaming it left goes
    // at the next save of that file.
    EditorRun left = runEditor(saveOld, true, [] {
        writeOldTune();
        std::ofstream(".OLD.MZK.999999999.3.tmp") << "half a tune";
    });
    EXPECT_FALSE(fs::exists(fs::path(left.dir) / ".OLD.MZK.999999999.3.tmp"));
    EXPECT_EQ(dump(fs::path(left.dir) / "OLD.MZK"), threeNotesDump);
}

// The run's error output, kept in its folder.
void errorsToFile()
{
    (void)!std::freopen("errors.txt", "w", stderr);
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tune of 1000 whole notes: 22 minutes at the editor's tempo, a sound
// file of 128 MB.
void writeLongTune()
{
    musicItem* first = new noteObj(C, whole, 0, 5);
    for (int i = 1; i < 1000; ++i)
        first->insAfter(new noteObj(C, whole, 0, 5));
    saveMelody("LONG.MZK", first);
    delete first;
}

TEST(Saves, ALongSoundIsWrittenAsAStreamAndAFailureKeepsTheMelody)
{
    const std::string script = menu(1, 0) + entry("LONG.MZK") + tool(2) + click(300, levelY(12)) + leave() +
                               "shot before\n" + saveAs("LONG.WAV") + "wait 100\nshot box\n" + yes;
#if !defined(__SANITIZE_ADDRESS__)
    // Memory for much less than the whole file: the sound is written all the
    // same (it was built in memory whole, and the editor ended).
    EditorRun r = runEditor(script, true, [] {
        writeLongTune();
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (96u << 20);
        struct rlimit lim = {room, room};
        setrlimit(RLIMIT_AS, &lim);
    });
    EXPECT_EQ(r.status, 0);
    fs::path wav = fs::path(r.dir) / "LONG.WAV";
    ASSERT_GT(fs::file_size(wav), 120u << 20);
    EXPECT_EQ(run("soxi -s '" + wav.string() + "'"), std::to_string((fs::file_size(wav) - 44) / 2) + "\n");
    EXPECT_EQ(r["title"], "*LONG.MZK - Melodeck") << "a sound file keeps the melody unsaved";
#endif
    // A file that cannot grow as far: "Unable to save file.", the melody
    // stays, and no file is left.
    EditorRun full = runEditor(script, true, [] {
        writeLongTune();
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
    });
    EXPECT_EQ(full.status, 0);
    EXPECT_NE(full.shot["box"], full.shot["before"]) << "a message is shown";
    EXPECT_FALSE(fs::exists(fs::path(full.dir) / "LONG.WAV"));
    EXPECT_EQ(full["title"], "*LONG.MZK - Melodeck");
    EXPECT_EQ(full["melody"].find("C5w | C5w"), 0u);
}

TEST(Saves, PrintAsksBeforeReplacingAPageFile)
{
    // No, then Yes: the old file stays, then the pages replace it.
    static const char* printer;
    for (const char* p : {"OUT.pdf", "OUT.png"}) {
        SCOPED_TRACE(p);
        printer = p;
        const std::string print = menu(1, 4) + "type Tune\nkey Enter\nwait 100\nshot asked\n";
        EditorRun r = runEditor(threeNotes() + "shot before\n" + print + no + "shot kept\n", true, [] {
            headless::setPrinterFile(printer);
            std::ofstream(printer) << "old";
        });
        EXPECT_NE(r.shot["asked"], r.shot["before"]);
        EXPECT_EQ(readAll(fs::path(r.dir) / printer), "old");
        EditorRun y = runEditor(threeNotes() + print + yes + "wait 100\n", true, [] {
            headless::setPrinterFile(printer);
            std::ofstream(printer) << "old";
        });
        EXPECT_NE(readAll(fs::path(y.dir) / printer), "old");
        EXPECT_GT(fs::file_size(fs::path(y.dir) / printer), 100u);
    }
}

TEST(Saves, OpenOffersTheBackupOfAFileThatCannotBeRead)
{
    auto damaged = [] {
        writeOldTune();
        (void)!rename("OLD.MZK", "OLD.MZK.bak");
        std::ofstream("OLD.MZK") << "\xFF\xFF";
    };
    const std::string open = entry("OLD.MZK") + "wait 100\n";
    EditorRun y = runEditor(menu(1, 0) + open + yes, true, damaged);
    EXPECT_EQ(y["melody"], "G4h Rq");
    EXPECT_EQ(y["title"], "OLD.MZK.bak - Melodeck");
    // No: the file cannot be opened, as without a backup.
    EditorRun n = runEditor(threeNotes() + menu(1, 0) + no + open + no + "shot box\n" + yes, true, damaged);
    EXPECT_EQ(n["melody"], "F5q D5q B4q");
    EditorRun none = runEditor(threeNotes() + menu(1, 0) + no + open + "shot box\n" + yes, true, [] {
        std::ofstream("OLD.MZK") << "\xFF\xFF";
    });
    EXPECT_EQ(none["melody"], "F5q D5q B4q");
    EXPECT_EQ(none.shot["box"], n.shot["box"]) << "both say the file cannot be opened";
}

// ---------------------------------------------------------------------------
// The autosaved copy and its recovery.

struct StateDir : ::testing::Test {
    fs::path dir, state, shots;
    pid_t child = -1;

    void SetUp() override
    {
        char tmpl[] = "/tmp/keeptestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        state = dir / "state";
        shots = dir / "shots";
        fs::create_directories(shots);
        current = (state).string();
    }
    void TearDown() override
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    static std::string current;
    static void useState() { setenv("XDG_STATE_HOME", current.c_str(), 1); }

    // Starts the headless editor on a script that ends with a long wait.
    void start(const std::string& body, const std::string& printer = "")
    {
        std::string text = "key Enter\nkey Enter\nwait 20\n" + body;
        for (int i = 0; i < 30; ++i)
            text += "wait 100000000\n";
        std::ofstream(dir / "script") << text;
        std::string env = "XDG_STATE_HOME=" + state.string();
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_STATE_HOME=", 15) != 0)
                envp.push_back(*e);
        envp.push_back(env.data());
        envp.push_back(nullptr);
        std::string sh = shots.string(), sc = (dir / "script").string();
        std::string prn = printer;
        std::vector<char*> argv = {const_cast<char*>(MELODECK_HEADLESS), const_cast<char*>("--shots"), sh.data()};
        if (!prn.empty()) {
            argv.push_back(const_cast<char*>("--printer"));
            argv.push_back(prn.data());
        }
        argv.push_back(sc.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&child, MELODECK_HEADLESS, nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    bool waitFor(const std::function<bool()>& ready)
    {
        for (int i = 0; i < 500; ++i) {
            if (ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<fs::path> copies()
    {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(state / "melodeck", ec))
            if (e.path().extension() == ".MZK")
                out.push_back(e.path());
        return out;
    }

    // Sends sig and gives the editor ten seconds to end; one that has not
    // ended by then is killed, and -1000 returned.  ms becomes the time from
    // the signal to the end.
    int stopWithin(int sig, long& ms)
    {
        auto t0 = std::chrono::steady_clock::now();
        kill(child, sig);
        int st = 0;
        for (int i = 0; i < 10000 && waitpid(child, &st, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
        if (waitpid(child, &st, WNOHANG) == 0 && kill(child, 0) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            child = -1;
            return -1000;
        }
        child = -1;
        return WIFSIGNALED(st) ? WTERMSIG(st) : -WEXITSTATUS(st);
    }

    int stop(int sig)
    {
        kill(child, sig);
        int st = 0;
        waitpid(child, &st, 0);
        child = -1;
        return WIFSIGNALED(st) ? WTERMSIG(st) : -WEXITSTATUS(st);
    }
};

std::string StateDir::current;

int copiesAt(EditorRun& r, const char* shot)
{
    const std::string& s = r.shot[shot];
    auto at = s.find("copies:");
    return at == std::string::npos ? -1 : std::stoi(s.substr(at + 7));
}

TEST(Autosave, AfterThirtySecondsOfEditingWithUnsavedChanges)
{
    // Idle without changes: no copy, however long.  Changes: a copy once
    // they are 30 seconds old, of the melody as it is; after a save none.
    EditorRun idle = runEditor("wait 100000\nshot idle\n");
    EXPECT_EQ(copiesAt(idle, "idle"), 0);
    EditorRun r = runEditor(threeNotes() + "wait 25000\nshot early\nwait 6000\nshot late\n" + saveAs("MINE") +
                            "shot saved\n" + tool(2) + click(300, levelY(12)) + leave() + "wait 31000\nshot again\n");
    EXPECT_EQ(copiesAt(r, "early"), 0);
    EXPECT_EQ(copiesAt(r, "late"), 1);
    EXPECT_EQ(dump(fs::path(r.dir) / "late.copy"), threeNotesDump);
    EXPECT_EQ(copiesAt(r, "saved"), 0) << "a save removes the copy";
    EXPECT_EQ(copiesAt(r, "again"), 1);
    EXPECT_EQ(dump(fs::path(r.dir) / "again.copy"), threeNotesDump + "note quarter 0 F5\nbar 0\n");
}

TEST(Autosave, OnlyAStateFolderOfTheUserAloneIsUsedAndAProblemIsSaidOnce)
{
    // A victim file, and a copy another user left in a shared state folder
    // (which must not be offered: it could be anything).
    static void (*shared)(uid_t, mode_t) = [](uid_t owner, mode_t mode) {
        errorsToFile();
        mkdir("melodeck", 0700);
        chmod("melodeck", mode);
        (void)!chown("melodeck", owner, owner);
        std::ofstream("victim") << "precious";
        musicItem* m = new restObj(whole, 0);
        saveMelody("melodeck/melody-1-100-0.MZK", m);
        delete m;
    };
    struct {
        const char* what;
        void (*prepare)();
        const char* error;          // said once on the error output
        bool boxed;                 // ... and in a box at the first autosave
        int copies;                 // the copies in the folder at the end
    } cases[] = {
        {"another user's", [] { shared(1234, 01777); }, "belongs to another user or others may write to it", true, 1},
        {"writable by others", [] { shared(geteuid(), 0777); }, "belongs to another user or others may write to it",
         true, 1},
        {"a link to a folder", [] {
             errorsToFile();
             mkdir("elsewhere", 0700);
             (void)!symlink("elsewhere", "melodeck");
         }, "cannot be used", true, 0},
        {"a file in the way", [] {
             errorsToFile();
             std::ofstream("melodeck") << "x";
         }, "cannot be", true, 0},
        {"the user's own, made whatever the umask", [] {
             errorsToFile();
             umask(0);
         }, "", false, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (geteuid() != 0 && std::string(c.what) == "another user's")
            continue;
        // Two autosave periods: the box comes at the first only.
        EditorRun r = runEditor("wait 100\nshot start\n" + threeNotes() + "shot before\nwait 31000\nshot box\n" +
                                    esc + "shot after\n" + tool(2) + click(300, levelY(12)) + leave() +
                                    "wait 31000\nshot again\n" + esc + "shot end\n",
                                true, c.prepare);
        EXPECT_EQ(r["melody"], "F5q D5q B4q F5q |") << "no copy was offered at the start";
        std::string errors = readAll(fs::path(r.dir) / "errors.txt");
        if (*c.error) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        EXPECT_EQ(shotPart(r.shot["box"], "screen") != shotPart(r.shot["after"], "screen"), c.boxed);
        EXPECT_EQ(shotPart(r.shot["again"], "screen"), shotPart(r.shot["end"], "screen")) << "a box the second time";
        EXPECT_EQ(copiesAt(r, "again"), c.copies);
        if (!c.boxed) {
            struct stat st;
            ASSERT_EQ(stat((fs::path(r.dir) / "melodeck").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        if (fs::exists(fs::path(r.dir) / "victim")) {
            EXPECT_EQ(readAll(fs::path(r.dir) / "victim"), "precious");
        }
        if (fs::is_directory(fs::path(r.dir) / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(fs::path(r.dir) / "elsewhere"));
        }
    }
}

TEST(Autosave, KeepsItsRhythmWhileABoxOrDialogIsOpen)
{
    // The edit is 40 seconds old while the box still waits for its answer:
    // the copy is there, of the melody as it is.
    struct {
        const char* what;
        std::string open;
        void (*prepare)();
    } cases[] = {
        {"the Save... box", menu(1, 2), nullptr},
        {"a question", menu(1, 1), nullptr},
        {"the key dialog", menu(3, 0), nullptr},
        {"an error box", menu(1, 4) + "type Hi\nkey Enter\n", [] { headless::setPrinterFile("nodir/p.bin"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun r = runEditor(threeNotes() + c.open + "wait 40000\nshot open\n", true, c.prepare);
        EXPECT_EQ(copiesAt(r, "open"), 1);
        EXPECT_EQ(dump(fs::path(r.dir) / "open.copy"), threeNotesDump);
    }
}

TEST_F(StateDir, AKilledEditorLeavesItsCopyForTheNextStart)
{
    start(threeNotes() + "wait 31000\nshot late\n");
    ASSERT_TRUE(waitFor([&] { return fs::exists(shots / "late.png"); }));
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(dump(copies()[0]), threeNotesDump);
    EXPECT_EQ(stop(SIGKILL), SIGKILL);
    ASSERT_EQ(copies().size(), 1u) << "a killed editor leaves its copy";

    // The next start offers it; Y loads it as an unsaved melody.
    EditorRun r = runEditor("wait 100\n" + yes + "wait 100\n" + menu(1, 5) + no + "wait 100\n", true,
                            [] { useState(); });
    EXPECT_EQ(r["melody"], "F5q D5q B4q");
    EXPECT_TRUE(quit(r)) << "the recovered melody is unsaved: Quit asked whether to save it";
    std::string left;
    for (auto& e : fs::directory_iterator(state / "melodeck"))
        left += e.path().filename().string() + " ";
    EXPECT_EQ(left, "") << "it became that editor's copy, which went at its end";
}

TEST_F(StateDir, ATerminationSignalWritesTheCopyAtOnce)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        fs::remove_all(state);
        fs::remove(shots / "placed.png");
        start(threeNotes() + "shot placed\n");
        ASSERT_TRUE(waitFor([&] { return fs::exists(shots / "placed.png"); }));
        EXPECT_EQ(stop(sig), sig) << "ends as the signal would";
        ASSERT_EQ(copies().size(), 1u) << sig;
        EXPECT_EQ(dump(copies()[0]), threeNotesDump);
    }
    // The next start offers the copy.
    EditorRun r = runEditor("wait 100\n" + yes + "wait 100\n", true, [] { useState(); });
    EXPECT_EQ(r["melody"], "F5q D5q B4q");

    // Without unsaved changes there is nothing to keep.
    fs::remove_all(state);
    start("shot idle\n");
    ASSERT_TRUE(waitFor([&] { return fs::exists(shots / "idle.png"); }));
    EXPECT_EQ(stop(SIGTERM), SIGTERM);
    EXPECT_TRUE(copies().empty());
}

// A print that the printer keeps waiting (a pipe nobody reads, a command
// that reads nothing and does not end, a reader that stopped reading) still
// serves the termination signals: the copy is written and the editor ends
// as the signal would.
TEST_F(StateDir, ATerminationSignalIsServedWhileAPrintWaits)
{
    const fs::path fifo = dir / "printer", started = dir / "started";
    std::error_code ec;
    struct {
        const char* what;
        int sig;
    } cases[] = {{"a pipe nobody reads", SIGTERM}, {"a command that reads nothing", SIGHUP}, {"a reader that stopped", SIGINT}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        fs::remove_all(state);
        fs::remove(shots / "placed.png");
        fs::remove(fifo);
        fs::remove(started);
        std::string printer = fifo.string();
        int reader = -1;
        if (i == 1)
            printer = "|echo $$ >" + started.string() + "; exec sleep 1000 >/dev/null 2>&1";
        else
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        if (i == 2) {
            // it reads nothing: the pipe fills after a page of bytes
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            fcntl(reader, F_SETPIPE_SZ, 4096);
        }
        start(threeNotes() + "shot placed\n" + menu(1, 4) + "type Hi\nkey Enter\n", printer);
        ASSERT_TRUE(waitFor([&] { return fs::exists(shots / "placed.png"); }));
        // The print has begun: the command started, or bytes wait in the pipe.
        if (i == 1) {
            ASSERT_TRUE(waitFor([&] { return fs::file_size(started, ec) > 0; }));
        }
        if (i == 2) {
            ASSERT_TRUE(waitFor([&] {
                int n = 0;
                return ioctl(reader, FIONREAD, &n) == 0 && n >= 4096;
            }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        long ms = 0;
        EXPECT_EQ(stopWithin(cases[i].sig, ms), cases[i].sig) << "ends as the signal would";
        std::printf("%s: ended %ld ms after the signal\n", cases[i].what, ms);
        ASSERT_EQ(copies().size(), 1u);
        EXPECT_EQ(dump(copies()[0]), threeNotesDump);
        if (reader >= 0)
            close(reader);
        if (i == 1) {
            // the command outlives the editor: it goes with the test
            std::ifstream in(started);
            pid_t cmd = 0;
            in >> cmd;
            if (cmd > 0)
                kill(cmd, SIGKILL);
        }
    }
}

TEST_F(StateDir, RecoveryNamesTheMelodyAndGivesItsNameBack)
{
    // An editor killed after changes to MINE.MZK: its copy keeps the name,
    // the next start names it and the time of the copy, and the recovered
    // melody is MINE.MZK again, unsaved: Quit asks, and saves it there.
    const std::string mine = (dir / "MINE.MZK").string();
    start(threeNotes() + saveAs(mine) + tool(9) + click(300, 100) + leave() + "wait 31000\nshot late\n");
    ASSERT_TRUE(waitFor([&] { return fs::exists(shots / "late.png"); }));
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(stop(SIGKILL), SIGKILL);
    struct stat st;
    ASSERT_EQ(::stat(copies()[0].c_str(), &st), 0);
    std::time_t t = st.st_mtime;
    char hm[8];
    std::strftime(hm, sizeof hm, "%H:%M", std::localtime(&t));
    EditorRun r = runEditor("wait 100\nshot offer\n" + yes + "wait 100\n" + menu(1, 5) + "wait 100\nshot quit\n" + yes +
                                "wait 100\n",
                            true, [] { useState(); });
    EXPECT_EQ(r.text("offer", 108), std::string("Recover MINE.MZK from ") + hm + "? (Y/N)");
    EXPECT_EQ(r.text("quit", 108), "Save changes to MINE.MZK? (Y/N)");
    EXPECT_TRUE(quit(r));
    EXPECT_EQ(dump(mine), threeNotesDump + "rest quarter 0\nbar 0\n");
    EXPECT_TRUE(fs::is_empty(state / "melodeck")) << "nothing is left of the copy";

    // A copy of a melody without a name, or from an editor that kept no
    // names, is "the melody"; one of another day says the day.
    fs::create_directories(state / "melodeck");
    fs::path old = state / "melodeck" / "melody-1-100-0.MZK";
    musicItem* m = new noteObj(C, half, 0, 5);
    saveMelody(old.c_str(), m);
    delete m;
    std::tm day{};
    day.tm_year = 2025 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 2;
    day.tm_hour = 3;
    day.tm_min = 4;
    day.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&day), 0}, {std::mktime(&day), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    EditorRun u = runEditor("wait 100\nshot offer\n" + yes + "wait 100\n" + menu(1, 5) + "wait 100\nshot quit\n" + esc,
                            true, [] { useState(); });
    EXPECT_EQ(u.text("offer", 108), "Recover the melody from 2025-01-02 03:04? (Y/N)");
    EXPECT_EQ(u["melody"], "C5h");
    EXPECT_EQ(u.text("quit", 108), "Save changes to the melody? (Y/N)");
    EXPECT_EQ(u["title"], "*Untitled - Melodeck");
}

TEST_F(StateDir, SeveralCopiesAreOfferedNewestFirst)
{
    fs::create_directories(state / "melodeck");
    auto put = [&](const char* name, musicItem* m, int age) {
        fs::path p = state / "melodeck" / name;
        saveMelody(p.c_str(), m);
        delete m;
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    };
    put("melody-1-100-0.MZK", new restObj(whole, 0), 300);        // the oldest
    put("melody-2-200-0.MZK", new noteObj(C, half, 0, 5), 200);
    put("melody-3-300-0.MZK", new noteObj(E, eighth, 0, 5), 100);  // the newest
    // A copy whose editor still runs (its lock is held) is not offered.
    put("melody-4-400-0.MZK", new noteObj(G, whole, 0, 4), 0);
    int lock = open((state / "melodeck" / "melody-4-400-0.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // A lock of a gone editor that guards no copy is left over.
    std::ofstream(state / "melodeck" / "melody-5-500-0.lock");

    // Newest: N, then keep it (N); the next: N, discard it (Y); the oldest: Y.
    EditorRun r = runEditor("wait 100\n" + no + no + no + yes + yes + "wait 100\n", true, [] { useState(); });
    EXPECT_EQ(r["melody"], "Rw");
    std::vector<std::string> left;
    for (auto& p : copies())
        left.push_back(p.filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"melody-3-300-0.MZK", "melody-4-400-0.MZK"}));
    EXPECT_FALSE(fs::exists(state / "melodeck" / "melody-5-500-0.lock"));
    EXPECT_TRUE(fs::exists(state / "melodeck" / "melody-4-400-0.lock"));
    close(lock);
}

} // namespace
