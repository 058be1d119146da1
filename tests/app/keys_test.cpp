// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard entry at the entry point, the file named at start and the
// window's title, as a user meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/desktop_title.h"
#include "editor_run.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

namespace {

// One "key" line for each name, separated by spaces ("c d Up Ctrl+Down").
std::string keys(const std::string& names)
{
    std::istringstream in(names);
    std::string s;
    for (std::string k; in >> k;)
        s += "key " + k + "\n";
    return s;
}

std::string leave()
{
    return click(400, 320);
}

// A tune of C5, D5 (quarters) in the run's folder.
void writeTune()
{
    musicItem* m = new noteObj(C, quarter, 0, 5);
    m->insAfter(new noteObj(D, quarter, 0, 5));
    saveMelody("START.MZK", m);
    delete m;
}

} // namespace

TEST(Keys, TypedKeysEditTheMelody)
{
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        // letters in the octave nearest the previous note; with none before,
        // in the octave from C4 to B4, on the staff
        {"c d e f g", "C4q D4q E4q F4q | G4q"},
        {"C b a", "C4q B3q A3q"},
        {"g", "G4q"},
        {"b a", "B4q A4q"},
        {"c g c", "C4q G3q C4q"},
        {"c f", "C4q F4q"},
        // values, kept until chosen again; rests
        {"1 c 3 d 4 e", "C4x D4s E4e"},
        {"6 c d 5 e", "C4h D4h | E4q"},
        {"0 r R", "Rq Rq Rq"},
        // dots wrap after seven
        {"c . .", "C4q.."},
        {"c . . . . . . . .", "C4q"},
        {"0 .", "Rq."},
        // accidentals before the note, replacing one that stands there
        {"f +", "#F4 F4q"},
        {"f + -", "bF4 F4q"},
        {"c f =", "C4q nF4 F4q"},
        {"0 +", "Rq"},
        // steps and octaves; an accidental written for the note goes along
        {"c Up", "D4q"},
        {"c Down Down", "A3q"},
        {"c Ctrl+Up", "C5q"},
        {"c Ctrl+Down", "C3q"},
        {"f + Up", "#G4 G4q"},
        {"c Ctrl+Up Ctrl+Up Ctrl+Up Ctrl+Up", "C7q"},   // no higher than the staff reaches
        // after End, behind the bar line that closes the melody, they work
        // on the last note
        {"c c c c Home End +", "C4q C4q C4q #C4 C4q |"},
        {"c c c c Home End Up", "C4q C4q C4q D4q |"},
        {"c c c c Home End t c", "C4q C4q C4q C4q ~ | C4q"},
        {"c c c c Home End .", "C4q C4q C4q C4q ~ | C4e"},
        // a value split over a bar line is one note: its sign stands before
        // the first piece and a step moves every piece
        {"c d e 6 f +", "C4q D4q E4q #F4 F4q ~ | F4q"},
        {"c d e 6 f Up", "C4q D4q E4q G4q ~ | G4q"},
        {"c d e 6 f + Ctrl+Down", "C4q D4q E4q #F3 F3q ~ | F3q"},
        {"c d e 6 f Left Left Down", "C4q D4q E4q E4q ~ | E4q"},
        // ties by the tie tool's rules, also over a bar line
        {"c t c", "C4q ~ C4q"},
        {"c t d", "C4q D4q"},
        {"c c c c t c", "C4q C4q C4q C4q ~ | C4q"},
        {"0 t 0", "Rq ~ Rq"},
        {"c t Left c", "C4q C4q"},
        // bar lines, as the bar-line button places them
        {"c |", "C4q |"},
        {"c | d", "C4q D4q"},
        // never a second bar line where one stands: the entry point goes
        // after it
        {"c c c c |", "C4q C4q C4q C4q |"},
        {"c c c c | d", "C4q C4q C4q C4q | D4q"},
        {"c | |", "C4q |"},
        {"c c c c d Home Right Right Right Right | e", "C4q C4q C4q C4q | E4q D4q"},
        // erasing before and after the entry point
        {"c d e Backspace", "C4q D4q"},
        {"c d e Left Backspace", "C4q E4q"},
        {"c d e Home Del", "D4q E4q"},
        {"c d e Left Left Del", "C4q E4q"},
        {"c t c Backspace", "C4q"},
        {"c t c Left Del", "C4q"},
        {"Backspace Del", ""},
        // moving the entry point
        {"c d e Left f", "C4q D4q F4q E4q |"},
        {"c d e Home a", "A4q C4q D4q E4q |"},
        {"c d e Home End f", "C4q D4q E4q F4q |"},
        {"c d Right Right f", "C4q D4q F4q"},
        {"c d Home Left Left b", "B4q C4q D4q"},
        {"c t c Left d", "C4q D4q C4q"},   // the tie no longer joins equal notes
        // the entry point goes after the pieces of a value split at a bar line
        {"5 c 6 c c 5 d", "C4q C4h C4q ~ | C4q D4q"},
        // each keyboard edit is one step of the history, splits and ties
        // included; after an undo the entry point is at the end
        {"c d Ctrl+Z", "C4q"},
        {"c d e Ctrl+Z Ctrl+Z Ctrl+Y", "C4q D4q"},
        {"5 c 6 c c Ctrl+Z", "C4q C4h"},
        {"c t c Ctrl+Z", "C4q"},
        {"c d Home Ctrl+Z e", "C4q E4q"},
        {"c Left Right Ctrl+Z", ""},
        // keys the table does not name
        {"c x 8 9 Tab Enter Esc F1 Ins", "C4q"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys(c.keys));
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
        EXPECT_EQ(r.status, 0) << c.keys;
    }
}

TEST(Keys, ABoxThatTakesNoKeysDropsThem)
{
    // Letters and Ctrl+Z pressed while the key, transposition, pattern or
    // colour box is open neither edit the melody nor undo once it is gone.
    const std::string typed = keys("a b Ctrl+Z");
    struct Case {
        const char* box;
        std::string open, close;
    } cases[] = {
        {"key", menu(3, 0), click(280, 153) + leave()},
        {"transposition", menu(5, 1), click(338, 153)},
        {"pattern", menu(4, 4), click(140, 118)},
        {"colour", menu(4, 5), click(140, 118)},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys("c d") + c.open + typed + c.close + "wait 100\n");
        EXPECT_EQ(r["melody"], "C4q D4q") << c.box;
    }
}

TEST(Keys, BassClefKeepsTheLettersAndItsOwnRange)
{
    // The first note goes in the octave from C3 to B3; from C1 an octave
    // down would leave the bass staff's reach (B0 at the foot of its area),
    // so that step is not taken.
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        {"g", "G3q"},
        {"b c", "B3q C4q"},
        {"c Ctrl+Down Ctrl+Down Ctrl+Down Ctrl+Down e", "C1q E1q"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(menu(4, 1) + keys(c.keys));
        EXPECT_EQ(r["clef"], "1");
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
    }
}

TEST(Keys, EntryPointFollowsTheMouse)
{
    // A note placed with the mouse in front of the melody takes the entry
    // point along: the next typed note goes after it.
    EditorRun r = runEditor(keys("c d") + tool(2) + click(30, levelY(16)) + leave() + keys("e"));
    EXPECT_EQ(r["melody"], "B4q E5q C4q D4q |");
}

TEST(Keys, WindowFollowsTheEntryPoint)
{
    // Twelve bars of quarters: the window moves on with the typing, and
    // Home and End take it to either end.
    std::string many;
    for (int i = 0; i < 48; ++i)
        many += "key c\n";
    EditorRun typed = runEditor(many + "shot end\n");
    EXPECT_GT(std::stoi(typed["curNote"]), 0);
    EditorRun home = runEditor(many + keys("Home d"));
    EXPECT_EQ(home["curNote"], "0");
    EXPECT_EQ(home["melody"].substr(0, 8), "D4q C4q ");
    // End, typed or pressed, shows the end of the melody with as many bars
    // before it as the window holds, not the last bar alone.
    for (const std::string& end : {keys("End"), click(141, 205)}) {
        EditorRun back = runEditor(many + keys("Home") + end);
        EXPECT_EQ(back["numNotes"], "60");
        EXPECT_LT(std::stoi(back["curNote"]), 30);
        EXPECT_EQ(std::stoi(back["curNote"]) + std::stoi(back["notesShown"]), 60);
    }
    // With the window taken back to the start, the next key brings it to
    // the entry point at the end again.
    EditorRun jumped = runEditor(many + click(29, 205) + "shot start\n" + keys("d"));
    EXPECT_EQ(jumped["numNotes"], "61");
    EXPECT_EQ(jumped["melody"].substr(jumped["melody"].size() - 5), "| D4q");
    EXPECT_GE(std::stoi(jumped["curNote"]), 48);
    // Stepping left past the start of the window shows the bar before.
    std::string left;
    for (int i = 0; i < 40; ++i)
        left += "key Left\n";
    EditorRun stepped = runEditor(many + left);
    EXPECT_LT(std::stoi(stepped["curNote"]), std::stoi(typed["curNote"]));
}

TEST(Keys, SpacePlaysFromTheWindowStart)
{
    EditorRun r = runEditor(keys("c d e Space") + "wait 2000\n");
    std::vector<unsigned> sounded;
    for (const auto& t : r.tones)
        if (t.second)
            sounded.push_back(t.second);
    EXPECT_EQ(sounded, (std::vector<unsigned>{262, 294, 330}));
}

TEST(Keys, IndicatorShowsTheEntryPoint)
{
    // The indicator stands under the note before the entry point, moves
    // with it, and is gone while a tool runs.
    EditorRun r = runEditor(keys("c d") + "shot atD\n" + keys("Left") + "shot atC\n" + keys("Right") +
                            "shot atD2\n" + tool(2) + "shot tool\n" + leave() + "shot back\n");
    EXPECT_NE(r.shot["atD"], r.shot["atC"]);
    EXPECT_EQ(r.shot["atD"], r.shot["atD2"]);
    EXPECT_NE(shotPart(r.shot["atD"], "staff"), shotPart(r.shot["tool"], "staff"));
    EXPECT_EQ(shotPart(r.shot["atD"], "notes"), shotPart(r.shot["tool"], "notes"));
    EXPECT_EQ(shotPart(r.shot["atD"], "staff"), shotPart(r.shot["back"], "staff"));
}

TEST(Keys, IndicatorAgreesWithARepaint)
{
    // Notes typed past the right end of the window: an item appended where
    // there is no room is not drawn, and the indicator neither points at it
    // nor stays behind after a repaint.
    std::string s = "key 2\n";
    for (int i = 0; i < 26; ++i)
        s += "key A\n";
    EditorRun r = runEditor(s + "shot typed\n" + menu(0, 3) + "shot repainted\n");
    EXPECT_EQ(shotPart(r.shot["typed"], "staff"), shotPart(r.shot["repainted"], "staff"));
    // Eighths in 4/4: the window moves on as soon as the note typed last is
    // not drawn.
    std::string eighths = "key 4\n";
    for (int i = 0; i < 40; ++i)
        eighths += "key c\nshot n" + std::to_string(i) + "\n";
    EditorRun e = runEditor(eighths + menu(0, 3) + "shot repainted\n");
    EXPECT_GT(std::stoi(e["curNote"]), 0);
    EXPECT_EQ(shotPart(e.shot["n39"], "staff"), shotPart(e.shot["repainted"], "staff"));
    // Playback of a melody with a selected range leaves no indicator in the
    // range's highlight.
    EditorRun played = runEditor(keys("f g") + tool(25) + moveTo(itemX(0), 100) + "down\n" + moveTo(itemX(1), 100) +
                                 "up\n" + click(85, 205) + "wait 1000\nshot played\n" + menu(0, 3) + "shot repainted\n");
    EXPECT_EQ(played["range"], "0-1");
    EXPECT_EQ(shotPart(played.shot["played"], "staff"), shotPart(played.shot["repainted"], "staff"));
}

TEST(Keys, TypedMelodySavesAndDumps)
{
    // The same road as a user's: typed notes, Save..., and the file as the
    // mzk tool reads it.
    EditorRun r = runEditor(keys("c d + e . 4 f t f 0 |") + menu(1, 2) + "key Ctrl+Y\ntype TYPED\nkey Enter\n");
    ASSERT_EQ(r["melody"], "C4q #D4 D4q E4q. F4e ~ | F4e Re |");
    std::string cmd = std::string(MZK_TOOL) + " dump " + r.dir + "/TYPED.MZK";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "note quarter 0 C4\nacc sharp D4\nnote quarter 0 D4\nnote quarter 1 E4\nnote eighth 0 F4\n"
                   "tie\nbar 0\nnote eighth 0 F4\nrest eighth 0\nbar 0\n");
}

TEST(StartFile, OpensAfterTheInstructionScreens)
{
    EditorRun r = runEditor(keys("e"), true, [] {
        writeTune();
        deskStartFile("START.MZK");
    });
    EXPECT_EQ(r["melody"], "C5q D5q E5q");   // typed after the opened melody
    EXPECT_EQ(r["filename"], "START.MZK");
    EXPECT_EQ(r["title"], "*START.MZK - Melodeck"); // the typed note is not saved yet
}

TEST(StartFile, OtherFormatsOpenAsOpenReadsThem)
{
    EditorRun r = runEditor("", true, [] {
        std::ofstream("START.abc") << "X:1\nT:Start\nM:4/4\nL:1/4\nK:C\nCDEF|\n";
        deskStartFile("START.abc");
    });
    EXPECT_EQ(r["melody"].substr(0, 22), "k0 4/4 C4q D4q E4q F4q");
    EXPECT_EQ(r["title"], "START.abc - Melodeck");
}

TEST(StartFile, ALongPathIsOfferedWhole)
{
    // The name box holds the whole path, however long: Save... offers it,
    // and Enter saves the melody back into its folder, which stays where it
    // is.
    EditorRun r = runEditor(keys("e") + menu(1, 2) + "key Enter\n", true, [] {
        std::filesystem::create_directories("a-folder-with-a-long-name/and-another");
        std::filesystem::current_path("a-folder-with-a-long-name/and-another");
        writeTune();
        std::filesystem::current_path("../..");
        static std::string p = std::filesystem::absolute("a-folder-with-a-long-name/and-another/START.MZK");
        deskStartFile(p.c_str());
    });
    EXPECT_EQ(r["melody"], "C5q D5q E5q");
    EXPECT_EQ(r["filename"], r["home"] + "/a-folder-with-a-long-name/and-another/START.MZK");
    EXPECT_EQ(r["cwd"], r["home"]);
    EXPECT_EQ(r["title"], "START.MZK - Melodeck");
    musicItem* m = loadMelody((r["filename"]).c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numItems(), 3u);
    delete m;
}

TEST(StartFile, MissingFileSaysSoAndLeavesTheStaffEmpty)
{
    // The message box takes the first key after the instruction screens.
    EditorRun missing = runEditor(keys("c d"), true, [] { deskStartFile("NOSUCH.MZK"); });
    EXPECT_EQ(missing["melody"], "D4q");
    EXPECT_EQ(missing["title"], "*Untitled - Melodeck");
    EditorRun none = runEditor(keys("c d"));
    EXPECT_EQ(none["melody"], "C4q D4q");
}

TEST(Title, NamesTheMelodysFile)
{
    EditorRun fresh = runEditor("");
    EXPECT_EQ(fresh["title"], "Untitled - Melodeck");
    EditorRun typed = runEditor(keys("c"));
    EXPECT_EQ(typed["title"], "*Untitled - Melodeck");   // marked while unsaved
    EditorRun saved = runEditor(keys("c") + menu(1, 2) + "key Ctrl+Y\ntype SONG\nkey Enter\n");
    EXPECT_EQ(saved["title"], "SONG.MZK - Melodeck");
    EditorRun renewed = runEditor(keys("c") + menu(1, 2) + "key Ctrl+Y\ntype SONG\nkey Enter\n" + menu(1, 1) +
                                  "key y\n");
    EXPECT_EQ(renewed["title"], "Untitled - Melodeck");
    EditorRun opened = runEditor(menu(1, 0) + "key Ctrl+Y\ntype START\nkey Enter\n", true, writeTune);
    EXPECT_EQ(opened["melody"], "C5q D5q");
    EXPECT_EQ(opened["title"], "START.MZK - Melodeck");
}
