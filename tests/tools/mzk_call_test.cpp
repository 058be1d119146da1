// SPDX-License-Identifier: GPL-3.0-or-later
// mzk's command line as a user types it: the version, options anywhere
// among the file names, and wrong calls that say what is wrong.
#include "tests/tools/mzk_run.h"

namespace fs = std::filesystem;

namespace {

struct MzkCall : MzkRun {};

std::string firstWord(const std::string& s)
{
    return s.substr(0, s.find(' '));
}

TEST_F(MzkCall, VersionAnswersAsTheOtherProgramsDo)
{
    ASSERT_EQ(sh(std::string(MELODECK_PATH) + " --version"), 0);
    std::string editor = out;
    ASSERT_EQ(firstWord(editor), "melodeck");
    std::string version = editor.substr(editor.find(' '));   // " 1.0\n"

    ASSERT_EQ(run("--version"), 0);
    EXPECT_EQ(out, "mzk" + version);
    EXPECT_EQ(err, "");
    ASSERT_EQ(sh(std::string(MELODECK_HEADLESS) + " --version"), 0);
    EXPECT_EQ(out, "melodeck-headless" + version);
    EXPECT_EQ(err, "");
}

// The options before, between and after the file names do the same, and
// they take effect, as the formats' own readers see it.
TEST_F(MzkCall, OptionsMayStandAnywhere)
{
    tune("in.mzk", "C5q D5q");
    const char* const exports[] = {
        "export --tempo 120 --title Tune in.mzk a.mid",
        "export in.mzk --tempo=120 b.mid --title Tune",
        "export in.mzk c.mid --title=Tune --tempo 120",
        "export --tempo 120 --title Tune -- in.mzk d.mid",
    };
    for (const char* args : exports)
        ASSERT_EQ(mzk(args), 0) << args << ": " << err;
    for (const char* f : {"b.mid", "c.mid", "d.mid"})
        EXPECT_EQ(slurp(path(f)), slurp(path("a.mid"))) << f;
    ASSERT_EQ(sh("/usr/bin/python3 -c \"import mido; m = mido.MidiFile('a.mid'); "
                 "print([x.tempo for t in m.tracks for x in t if x.type == 'set_tempo'])\""),
              0) << err;
    EXPECT_EQ(out, "[500000]\n");

    ASSERT_EQ(mzk("wav --tempo 120 in.mzk slow.wav"), 0) << err;
    ASSERT_EQ(mzk("wav in.mzk fast.wav"), 0) << err;
    ASSERT_EQ(sh("soxi -D slow.wav fast.wav"), 0) << err;
    double slow = 0, fast = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &slow, &fast), 2) << out;
    EXPECT_NEAR(slow, 1.0, 0.05);          // two quarters at 120
    EXPECT_NEAR(fast, 2.0 / 3.0, 0.05);    // and at 180

    ASSERT_EQ(mzk("print --title Hi in.mzk a.prn"), 0) << err;
    ASSERT_EQ(mzk("print in.mzk b.prn --title Hi"), 0) << err;
    EXPECT_EQ(slurp(path("a.prn")), slurp(path("b.prn")));
    EXPECT_EQ(slurp(path("a.prn")).substr(0, 6), std::string("\x1b\x33\x18Hi\n", 6));

    // After "--" a name that starts with "-" is a file.
    ASSERT_EQ(mzk("dump -- -x.mzk"), 1);
    EXPECT_EQ(err, "Unable to open file.\n");
}

// A wrong call: one line saying what is wrong, then the usage, status 2,
// nothing on the standard output and no file written.
TEST_F(MzkCall, WrongCallsSayWhatIsWrong)
{
    tune("in.mzk", "C5q");
    struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "mzk: no command given"},
        {"frobnicate in.mzk o.mid", "mzk: unknown command 'frobnicate'"},
        {"dump", "mzk: dump needs 1 file name (FILE), not 0"},
        {"export --tempo 120 in.mzk", "mzk: export needs 2 file names (IN OUT), not 1"},
        {"autobar in.mzk o.mzk x.mzk", "mzk: autobar needs 2 file names (IN OUT), not 3"},
        {"export in.mzk o.mid --loud", "mzk: export has no option '--loud'"},
        {"import --tempo 90 in.mzk o.mid", "mzk: import has no option '--tempo'"},
        {"print in.mzk o.pdf --title", "mzk: --title needs a value"},
        {"wav in.mzk o.wav --tempo 0", "mzk: the tempo must be a number from 1 to 9999, not '0'"},
        {"export --tempo=fast in.mzk o.mid", "mzk: the tempo must be a number from 1 to 9999, not 'fast'"},
        {"export in.mzk o.wav2", "mzk: o.wav2: the name ends in none of .mid .midi .musicxml .xml .mxl .abc .ly"},
        {"wav in.mzk o.mid", "mzk: the output's name must end in .wav or .flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(mzk(c.args), 2);
        EXPECT_EQ(out, "");
        std::size_t eol = err.find('\n');
        ASSERT_NE(eol, std::string::npos) << err;
        EXPECT_EQ(err.substr(0, eol), c.says);
        EXPECT_EQ(err.compare(eol + 1, 6, "Usage:"), 0) << err;
        for (const char* f : {"o.mid", "o.mzk", "o.pdf", "o.wav", "o.wav2"})
            EXPECT_FALSE(fs::exists(path(f))) << f;
    }
}

}  // namespace
