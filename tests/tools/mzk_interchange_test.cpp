// mzk export and mzk import: formats by extension, the notes on the error
// output, and failures that write nothing.
#include "tests/tools/mzk_run.h"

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

}  // namespace
