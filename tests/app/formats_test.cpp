// SPDX-License-Identifier: GPL-3.0-or-later
// Save... and Open... in other programs' formats, by the name's extension.
#include <gtest/gtest.h>

#include "editor_run.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interchange/formats.h"
#include "score/items.h"

namespace fs = std::filesystem;

namespace {

std::string entry(const std::string& text)
{
    return "key Ctrl+Y\ntype " + text + "\nkey Enter\n";
}

// Notes F5, D5 and B4, then the pointer leaves the staff.
std::string threeNotes()
{
    return tool(2) + click(300, levelY(12)) + click(300, levelY(14)) + click(300, levelY(16)) + click(400, 320);
}

std::string screenOf(EditorRun& r, const char* shot)
{
    std::string s = r.shot[shot];
    auto a = s.find("screen:");
    return s.substr(a, s.find(' ', a) - a);
}

void writeAbcTunes()
{
    std::ofstream("CHORDS.ABC") << "X:1\nT:t\nM:2/4\nL:1/4\nQ:1/4=96\nK:C\n[CEG] B |]\n";
    std::ofstream("PLAIN.ABC") << "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nG B |]\n";
    std::ofstream("T.LY") << "{ c'4 }\n";
    std::ofstream("BASS.ABC") << "X:1\nT:t\nM:2/4\nL:1/4\nK:C clef=bass\nG, B, |]\n";
}

// A pipe that holds a whole tune, its writer kept open: the editor that
// reads it gets the tune and then waits for more.  The writer closes after
// five seconds, so that such an editor opens the tune instead of hanging.
int heldWriter = -1;
extern "C" void closeWriter(int) { close(heldWriter); }

void writeHeldPipes()
{
    const std::string tune = "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nG B |]\n";
    mkfifo("PIPE.ABC", 0600);
    heldWriter = open("PIPE.ABC", O_RDWR);
    if (write(heldWriter, tune.data(), tune.size()) != ssize_t(tune.size()))
        return;
    signal(SIGALRM, closeWriter);
    alarm(5);
    symlink("/dev/zero", "ZERO.MID");
    symlink("/dev/zero", "ZERO.MZK");
}

} // namespace

TEST(OtherFormats, OpenTakesOnlyRegularFiles)
{
    // A pipe or a device is refused at once: the box, and the melody kept.
    for (const char* name : {"PIPE.ABC", "ZERO.MID", "ZERO.MZK"}) {
        SCOPED_TRACE(name);
        EditorRun r = runEditor(threeNotes() + "shot before\n" + menu(1, 0) + "key n\n" + entry(name) +
                                    "shot box\nkey y\nshot after\n",
                                true, writeHeldPipes);
        EXPECT_EQ(r["melody"], "F5q D5q B4q");
        EXPECT_NE(screenOf(r, "box"), screenOf(r, "after")) << "Unable to open file.";
        EXPECT_EQ(screenOf(r, "after"), screenOf(r, "before"));
    }
}

TEST(OtherFormats, SaveWritesTheFormatOfTheExtension)
{
    for (const char* name : {"T.MUSICXML", "t.mid", "T.ABC", "T.LY", "T.MXL"}) {
        SCOPED_TRACE(name);
        EditorRun r = runEditor(threeNotes() + menu(1, 2) + entry(name));
        EXPECT_EQ(r["filename"], name);
        fs::path p = fs::path(r.dir) / name;
        ASSERT_TRUE(fs::exists(p));
        if (formatOf(name)->read) {
            importResultObj back;
            ASSERT_EQ(importFile(p.c_str(), back), 0);
            unsigned notes = 0;
            for (musicItem* m = back.first; m; m = m->next())
                notes += m->type() == Tnote;
            EXPECT_EQ(notes, 3u);
            EXPECT_EQ(back.tempo, 180u);
            delete back.first;
        }
    }
}

TEST(OtherFormats, OpenReadsThemAndSaysWhatWasLeftOut)
{
    // A chord loses its lower notes: a box says so until a key; a file
    // that drops nothing shows none; LilyPond input cannot be opened.
    EditorRun r = runEditor(threeNotes() + menu(1, 0) + "key n\n" + entry("CHORDS.ABC") + "shot box\nkey y\nshot after\n",
                            true, writeAbcTunes);
    EXPECT_EQ(r["melody"], "k0 2/4 G4q B4q |6");
    EXPECT_EQ(r["tempo"], "96");
    EXPECT_NE(screenOf(r, "box"), screenOf(r, "after"));

    // The same melody without a chord: the screen is at once as the one
    // above after its box.
    EditorRun p = runEditor(threeNotes() + menu(1, 0) + "key n\n" + entry("PLAIN.ABC") + "wait 100\nshot opened\n", true, writeAbcTunes);
    EXPECT_EQ(p["melody"], "k0 2/4 G4q B4q |6");
    EXPECT_EQ(screenOf(p, "opened"), screenOf(r, "after"));

    EditorRun l = runEditor(threeNotes() + menu(1, 0) + "key n\n" + entry("T.LY") + "shot box\nkey y\nshot after\n", true,
                            writeAbcTunes);
    EXPECT_EQ(l["melody"], "F5q D5q B4q");
    EXPECT_NE(screenOf(l, "box"), screenOf(l, "after"));
}

TEST(OtherFormats, OpenTakesTheClefTheFileStates)
{
    // A bass clef in the file is the staff's; a file that states none
    // leaves the staff's clef as it is.
    EditorRun r = runEditor(menu(1, 0) + entry("BASS.ABC") + "wait 100\n", true, writeAbcTunes);
    EXPECT_EQ(r["melody"], "k0 2/4 G3q B3q |6");
    EXPECT_EQ(r["clef"], "1");
    EditorRun p = runEditor(menu(1, 0) + entry("BASS.ABC") + menu(1, 0) + entry("PLAIN.ABC") + "wait 100\n", true,
                            writeAbcTunes);
    EXPECT_EQ(p["melody"], "k0 2/4 G4q B4q |6");
    EXPECT_EQ(p["clef"], "1");
}
