// SPDX-License-Identifier: GPL-3.0-or-later
// mzk export and mzk import: formats by extension, the notes on the error
// output, and failures that write nothing.
#include "tests/tools/mzk_run.h"

#include <vector>

#include <unistd.h>

#include "tests/support/held_pipe.h"

namespace fs = std::filesystem;

namespace {

struct MzkFormats : MzkRun {};

TEST_F(MzkFormats, ExportByExtensionAndBack)
{
    tune("in.mzk", "k1 3/4 C5q #F5 F5h | G5h. |6");
    for (const char* name : {"t.MID", "t.musicxml", "T.Mxl", "t.abc", "t.ly"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("export " + path("in.mzk") + " " + path(name) + " --tempo 96 --title 'A tune'"), 0);
        EXPECT_EQ(err, "");
        ASSERT_TRUE(fs::exists(path(name)));
    }
    EXPECT_NE(slurp(path("t.abc")).find("T:A tune\n"), std::string::npos);
    EXPECT_NE(slurp(path("t.abc")).find("Q:1/4=96\n"), std::string::npos);
    EXPECT_NE(slurp(path("t.ly")).find("\\tempo 4 = 96"), std::string::npos);
    for (const char* name : {"t.musicxml", "T.Mxl", "t.abc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("import " + path(name) + " " + path("back.mzk")), 0);
        EXPECT_EQ(err, "");
        EXPECT_EQ(run("dump " + path("back.mzk")), 0);
        EXPECT_EQ(out, "key 1\ntime 3/4\nnote quarter 0 C5\nacc sharp F5\nnote half 0 F5\nbar 0\n"
                       "note half 1 G5\nbar 6\n");
    }
}

TEST_F(MzkFormats, NotesGoToTheErrorOutput)
{
    // A time signature no format can state, and an import that drops notes.
    tune("odd.mzk", "3/5 C5q D5q E5q");
    EXPECT_EQ(run("export " + path("odd.mzk") + " " + path("odd.abc")), 0);
    EXPECT_EQ(err, "time 3/5 written as 3/4\n");
    std::ofstream(path("chords.abc")) << "X:1\nK:C\n[CEG]2 {B}c [FA]2 |]\n";
    EXPECT_EQ(run("import " + path("chords.abc") + " " + path("c.mzk")), 0);
    EXPECT_EQ(err, "Left out: 3 chord notes, 1 grace note.\n");
}

// Whatever a melody holds comes back from ABC as it was: no key, time or
// closing bar line that it lacks, its bar lines where it has them, times,
// bar styles, values and accidental items that ABC cannot state.
TEST_F(MzkFormats, AbcRoundTripIsExact)
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(TUNE_CORPUS))
        files.push_back(e.path().string());
    const char* melodies[] = {
        "C5q D5q E5q F5q | G5h",
        "3/4 C5q D5q E5q |",
        "3/4 k2 F5q G5q A5q |6",
        "k-1 k2 C5e D5e E5e F5e G5e A5e B5e C6e |2 | 6/8 C5e D5e E5e F5q. |",
        "| C5h C5h |4 C5w |5 |1 |7 |3 C5q",
        "4/4 C5q | D5q E5w | 2/4 F5h G5h",
        // Accidentals hold per letter in the melody, per letter and octave in
        // ABC: a sign ABC needs, one that is shown though the melody does not
        // need it, one the key gives, one of another octave, one on its own.
        "#F4 F4q F5q nF5 F5q",
        "#F4 F4q #F5 F5q | k2 #F5 F5q bbB3 B3q |",
        "#G4 C4q G4q #F5 F4q F5q | #C5 | C5q",
        "C4w...... Rw....... G4q.... ~ G4e",
        "3/5 C5q D5q E5q 1/255 F5o",
        "#F5 F5h ~ | F5h F5h |6",
    };
    for (const char* m : melodies) {
        files.push_back(path("melody.mzk") + "." + std::to_string(files.size()));
        musicItem* c = chainOf(m);
        ASSERT_EQ(saveMelody(files.back().c_str(), c), 0) << m;
        delete c;
    }
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ASSERT_EQ(run("dump " + f), 0);
        std::string before = out;
        ASSERT_EQ(run("export " + f + " " + path("t.abc")), 0);
        ASSERT_EQ(run("import " + path("t.abc") + " " + path("back.mzk")), 0);
        EXPECT_EQ(err, "");
        ASSERT_EQ(run("dump " + path("back.mzk")), 0);
        EXPECT_EQ(out, before) << slurp(path("t.abc"));
    }
}

TEST_F(MzkFormats, FailuresWriteNothing)
{
    tune("in.mzk", "C5q");
    std::ofstream(path("bad.mid")) << "not a MIDI file";
    std::ofstream(path("t.ly")) << "{ c'4 }";
    struct {
        std::string args;
        int status;
        const char* err;
        const char* file;
    } cases[] = {
        {"import " + path("bad.mid") + " " + path("o.mzk"), 1, "Unable to open file.\n", "o.mzk"},
        {"import " + path("missing.abc") + " " + path("o.mzk"), 1, "Unable to open file.\n", "o.mzk"},
        {"import " + path("t.ly") + " " + path("o.mzk"), 1, "Unable to open file.\n", "o.mzk"},
        {"export " + path("missing.mzk") + " " + path("o.mid"), 1, "Unable to open file.\n", "o.mid"},
        {"export " + path("in.mzk") + " " + path("no/dir/o.mid"), 1, "Unable to save file.\n", "no/dir/o.mid"},
        {"export " + path("in.mzk") + " " + path("o.wav2"), 2, nullptr, "o.wav2"},
        {"export " + path("in.mzk") + " " + path("o.mid") + " --tempo 0", 2, nullptr, "o.mid"},
        {"export " + path("in.mzk") + " " + path("o.mid") + " --loud", 2, nullptr, "o.mid"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), c.status);
        if (c.err) {
            EXPECT_EQ(err, c.err);
        }
        EXPECT_FALSE(fs::exists(path(c.file)));
    }
}

// Every reader takes regular files only.  A pipe that holds a whole, valid
// file and whose writer stays open, and a link to a device that never ends,
// are refused at once with "Unable to open file." and nothing is written
// (reading them used to wait for ever, or for 256 MB of zeros).
TEST_F(MzkFormats, ReadersTakeOnlyRegularFiles)
{
    tune("in.mzk", "C5q D5q E5q F5q |");
    ASSERT_EQ(run("export " + path("in.mzk") + " " + path("in.mid")), 0);
    ASSERT_EQ(run("export " + path("in.mzk") + " " + path("in.abc")), 0);
    ASSERT_EQ(run("export " + path("in.mzk") + " " + path("in.musicxml")), 0);
    ASSERT_EQ(run("print " + path("in.mzk") + " " + path("in.prn")), 0);
    struct {
        const char* file;   // the regular file whose bytes the pipe holds
        std::string args;   // the command, with @ for the name read
        const char* made;
    } cases[] = {
        {"in.mid", "import @ ", "o.mzk"},
        {"in.abc", "import @ ", "o.mzk"},
        {"in.musicxml", "import @ ", "o.mzk"},
        {"in.mzk", "export @ ", "o.mid"},
        {"in.mzk", "print @ ", "o.pdf"},
        {"in.mzk", "wav @ ", "o.wav"},
        {"in.prn", "render @ ", "o.png"},
    };
    for (auto& c : cases) {
        std::string ext = fs::path(c.file).extension().string();
        std::string regular = c.args + path(c.made), pipeName = path(("pipe" + ext).c_str()),
                    linkName = path(("zero" + ext).c_str());
        auto with = [&](const std::string& name) {
            std::string a = regular;
            return a.replace(a.find('@'), 1, name);
        };
        SCOPED_TRACE(regular);
        ASSERT_EQ(run(with(path(c.file))), 0) << "the bytes themselves are readable";
        fs::remove(path(c.made));
        {
            heldPipe pipe(pipeName, slurp(path(c.file)));
            ASSERT_TRUE(pipe.ok());
            EXPECT_EQ(run(with(pipeName)), 1);
            EXPECT_EQ(err, "Unable to open file.\n");
            EXPECT_FALSE(fs::exists(path(c.made)));
        }
        ASSERT_EQ(symlink("/dev/zero", linkName.c_str()), 0);
        EXPECT_EQ(run(with(linkName)), 1);
        EXPECT_EQ(err, "Unable to open file.\n");
        EXPECT_FALSE(fs::exists(path(c.made)));
        fs::remove(linkName);
    }
}

}  // namespace
