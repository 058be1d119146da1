// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tools/mzk_run.h"

namespace fs = std::filesystem;

namespace {

// Each test saves a tune from chain text in a scratch folder, starts the real program on it and
// compares exit status, standard output and error output with exact text. Commands go through run,
// which stays in the current folder, so files are named by their full path. Each run overwrites
// out and err, so they must be checked before the next one.
struct Mzk : MzkRun {};

TEST_F(Mzk, DumpPrintsOneItemALine)
{
    // The number after a note or rest value counts its dots, as F5e. gives 1 and Ro....... gives
    // 7; the one after bar is the bar line's type.
    tune("t.mzk", "k-3 6/8 #F5 F5e. ~ | F5s Rq Ro....... |6 C0w B15x");
    EXPECT_EQ(run("dump " + path("t.mzk")), 0);
    EXPECT_EQ(out,
              "key -3\n"
              "time 6/8\n"
              "acc sharp F5\n"
              "note eighth 1 F5\n"
              "tie\n"
              "bar 0\n"
              "note sixteenth 0 F5\n"
              "rest quarter 0\n"
              "rest one28th 7\n"
              "bar 6\n"
              "note whole 0 C0\n"
              "note sixty4th 0 B15\n");
    EXPECT_EQ(err, "");

    // Covers the accidentals and the time values that the first tune leaves out.
    tune("a.mzk", "bbC4 bD4 nE4 xG4 Rw Rh Re Rt");
    EXPECT_EQ(run("dump " + path("a.mzk")), 0);
    EXPECT_EQ(out,
              "acc doubleFlat C4\nacc flat D4\nacc natural E4\nacc doubleSharp G4\n"
              "rest whole 0\nrest half 0\nrest eighth 0\nrest thirty2nd 0\n");
}

TEST_F(Mzk, DumpPrintsTheMarksOfNotation)
{
    // In E12/2 the digits before the slash are separate passes, so it prints as 1,2 over 2 bars.
    tune("n.mzk", "k-1m D4e |[p E12/2 \"Dm7/C\" L-:Hal T3:2e F4e F4e F4e |] L_:lo E3/1 Rq |7[]p");
    EXPECT_EQ(run("dump " + path("n.mzk")), 0);
    EXPECT_EQ(out,
              "key -1 minor\n"
              "note eighth 0 D4\n"
              "bar 0 start-repeat pickup\n"
              "ending 1,2 bars 2\n"
              "chord Dm7/C\n"
              "lyric Hal hyphen\n"
              "tuplet 3:2 eighth\n"
              "note eighth 0 F4\n"
              "note eighth 0 F4\n"
              "note eighth 0 F4\n"
              "bar 0 end-repeat\n"
              "lyric lo extender\n"
              "ending 3 bars 1\n"
              "rest quarter 0\n"
              "bar 7 start-repeat end-repeat pickup\n");
    EXPECT_EQ(err, "");
}

TEST_F(Mzk, DumpOfWhatCannotBeRead)
{
    // A lone end byte is a tune without items, which fails to load just as a missing file does.
    std::ofstream(path("empty.mzk"), std::ios::binary).put(0);
    for (std::string name : {path("missing.mzk"), path("empty.mzk")}) {
        EXPECT_EQ(run("dump " + name), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "Unable to open file.\n");
    }
}

TEST_F(Mzk, AutobarBarsAndSaves)
{
    // The half note after C4h. has one quarter of room left, so it is split into two tied
    // quarters; the split whole rest gets no tie.
    tune("in.mzk", "C4q C4q C4q C4q C4h. C4h 3/4 Rw C4q ~ D4q");
    EXPECT_EQ(run("autobar " + path("in.mzk") + " " + path("out.mzk")), 0);
    EXPECT_EQ(err, "");
    musicItem* m = loadMelody(path("out.mzk").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(textOf(m), "C4q C4q C4q C4q | C4h. C4q ~ | C4q 3/4 Rh Rq | Rq C4q D4q |");
    delete m;
}

TEST_F(Mzk, AutobarMessagesGoToTheErrorOutput)
{
    // An eighth is eight sixty4ths: each lands in a bar of its own, with seven ties between them,
    // and the status is still 0.
    tune("in.mzk", "1/65 C4e");
    EXPECT_EQ(run("autobar " + path("in.mzk") + " " + path("out.mzk")), 0);
    EXPECT_EQ(err, "Unable to bracket measure correctly.\n");
    EXPECT_EQ(run("dump " + path("out.mzk")), 0);
    EXPECT_EQ(out, "time 1/65\n" + [] {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += std::string("note sixty4th 0 C4\n") + (i < 7 ? "tie\n" : "") + "bar 0\n";
        return s;
    }());
}

TEST_F(Mzk, AutobarFailures)
{
    EXPECT_EQ(run("autobar " + path("missing.mzk") + " " + path("out.mzk")), 1);
    EXPECT_EQ(err, "Unable to open file.\n");
    EXPECT_FALSE(fs::exists(path("out.mzk")));

    tune("in.mzk", "C4w");
    EXPECT_EQ(run("autobar " + path("in.mzk") + " " + path("no/dir/out.mzk")), 1);
    EXPECT_EQ(err, "Unable to save file.\n");
}

TEST_F(Mzk, HelpAndUsage)
{
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(out.find("dump FILE"), std::string::npos);
    EXPECT_NE(out.find("autobar IN OUT"), std::string::npos);
    // Wrong usage gives status 2, while a file that cannot be read or written gives 1.
    EXPECT_EQ(run(""), 2);
    EXPECT_NE(err.find("Usage"), std::string::npos);
    EXPECT_EQ(run("dump"), 2);
    EXPECT_EQ(run("frobnicate x"), 2);
}

}  // namespace
