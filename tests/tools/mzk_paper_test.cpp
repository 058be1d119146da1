// SPDX-License-Identifier: GPL-3.0-or-later
// mzk print and mzk render, run as a user runs them.
#include "tests/tools/mzk_run.h"

namespace fs = std::filesystem;

namespace {

struct MzkPaper : MzkRun {
    void SetUp() override
    {
        MzkRun::SetUp();
        tune("T.MZK", "4/4 C5q D5q E5q F5q | G5h A5h | B5q C6q D6q E6q | F5w | G5q A5q B5h | C5w |");
    }
};

TEST_F(MzkPaper, PrintGivesTheEditorsBytesExactly)
{
    // The editor opens the tune and prints it under the same title.
    std::ofstream(path("s.txt")) << "key Enter\nkey Enter\nmove 44 5\ndown\nmove 46 15\nup\nkey Ctrl+Y\ntype T\n"
                                    "key Enter\nwait 100\nmove 44 5\ndown\nmove 46 55\nup\ntype My tune\nkey Enter\n"
                                    "wait 3000\n";
    ASSERT_EQ(sh(std::string(MELODECK_HEADLESS) + " --printer editor.prn s.txt"), 0) << err;
    std::string editor = slurp(path("editor.prn"));
    ASSERT_GT(editor.size(), 1000u);

    ASSERT_EQ(mzk("print T.MZK t.prn --title 'My tune'"), 0) << err;
    EXPECT_EQ(slurp(path("t.prn")), editor);

    // The title box holds 40 characters; so does --title.
    ASSERT_EQ(mzk("print T.MZK long.prn --title " + std::string(45, 'x')), 0) << err;
    EXPECT_EQ(slurp(path("long.prn")).substr(3, 41), std::string(40, 'x') + "\n");
}

TEST_F(MzkPaper, PrintAndRenderMakePages)
{
    ASSERT_EQ(mzk("print T.MZK t.pdf --title Tune"), 0) << err;
    ASSERT_EQ(sh("pdfinfo t.pdf"), 0);
    EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
    ASSERT_EQ(mzk("print T.MZK t.png"), 0) << err;
    ASSERT_EQ(sh("file t.png"), 0);
    EXPECT_NE(out.find("PNG image data, 2976 x 4209, 1-bit grayscale"), std::string::npos) << out;

    // Rendering the captured bytes gives the same pages.
    ASSERT_EQ(mzk("print T.MZK t.prn --title Tune"), 0) << err;
    ASSERT_EQ(mzk("render t.prn r.pdf"), 0) << err;
    ASSERT_EQ(sh("pdftoppm -r 72 -mono t.pdf a && pdftoppm -r 72 -mono r.pdf b && cmp a-1.pbm b-1.pbm"), 0) << out;
}

#if !defined(__SANITIZE_ADDRESS__)
// The printer's bytes of a long tune go to their file a block at a time:
// 30 MB of them are printed in 80 MB of address space, the same bytes as
// without the limit (they were held whole, and mzk ended with bad_alloc).
TEST_F(MzkPaper, PrintToBytesStreamsThem)
{
    std::string bars;
    for (int i = 0; i < 12000; i++)
        bars += "C4q D4q E4q F4q | ";
    tune("LONG.MZK", bars.c_str());
    ASSERT_EQ(mzk("print LONG.MZK free.prn"), 0) << err;
    ASSERT_EQ(sh("ulimit -v 80000 && " + std::string(MZK_PATH) + " print LONG.MZK held.prn"), 0) << err;
    EXPECT_GT(std::filesystem::file_size(path("held.prn")), 25u << 20);
    EXPECT_EQ(sh("cmp free.prn held.prn"), 0) << out;
}

// Rendering reads the printer's bytes as it renders them: a file of 75 MB
// (it was refused as larger than 64 MB) gives its first 200 pages in
// little memory, and mzk says where it stopped.
TEST_F(MzkPaper, RenderReadsPrinterBytesOfAnyLength)
{
    std::string bars;
    for (int i = 0; i < 30000; i++)
        bars += "C4q D4q E4q F4q | ";
    tune("LONG.MZK", bars.c_str());
    ASSERT_EQ(mzk("print LONG.MZK long.prn"), 0) << err;
    ASSERT_GT(std::filesystem::file_size(path("long.prn")), 70u << 20);
    ASSERT_EQ(sh("ulimit -v 120000 && " + std::string(MZK_PATH) + " render long.prn long.pdf"), 0) << err;
    EXPECT_EQ(err, "Only the first 200 pages were rendered.\n");
    ASSERT_EQ(sh("pdfinfo long.pdf"), 0);
    EXPECT_NE(out.find("Pages:           200\n"), std::string::npos) << out;
}
#endif

// A tune longer than the page limit: the first 200 pages, and mzk says so;
// PNG pages are numbered files, one a page.
TEST_F(MzkPaper, PrintSaysThePageLimit)
{
    std::string bars;
    for (int i = 0; i < 24000; i++)
        bars += "C4q D4q E4q F4q | ";
    tune("LONG.MZK", bars.c_str());
    ASSERT_EQ(mzk("print LONG.MZK long.pdf"), 0) << err;
    EXPECT_EQ(err, "Only the first 200 pages were printed.\n");
    ASSERT_EQ(sh("pdfinfo long.pdf"), 0);
    EXPECT_NE(out.find("Pages:           200\n"), std::string::npos) << out;
    ASSERT_EQ(mzk("print LONG.MZK long.png"), 0) << err;
    EXPECT_EQ(err, "Only the first 200 pages were printed.\n");
    EXPECT_TRUE(std::filesystem::exists(path("long-200.png")));
    EXPECT_FALSE(std::filesystem::exists(path("long-201.png")));
    EXPECT_FALSE(std::filesystem::exists(path("long.png")));
    ASSERT_EQ(sh("file long-1.png long-200.png"), 0);
    const std::string page = "PNG image data, 2976 x 4209, 1-bit grayscale";
    EXPECT_NE(out.find(page), out.rfind(page)) << "both are pages: " << out;
}

TEST_F(MzkPaper, RenderSaysWhatItCouldNotRead)
{
    // Garbage and an image that claims more than it holds: pages all the
    // same, and the error output says what was skipped.
    std::ofstream(path("bad.prn"), std::ios::binary) << std::string("\x01\x02\xff hello\x1b*!\xff\xff\x80\x80", 17);
    ASSERT_EQ(mzk("render bad.prn bad.png"), 0) << err;
    EXPECT_TRUE(fs::exists(path("bad.png")));
    EXPECT_NE(err.find("3 bytes were not understood"), std::string::npos) << err;
    EXPECT_NE(err.find("end inside a command"), std::string::npos) << err;
}

TEST_F(MzkPaper, Failures)
{
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"print NONE.MZK t.pdf", 1, "Unable to open file."},
        {"print T.MZK t.txt", 2, "must end in .prn, .pdf or .png"},
        {"print T.MZK nodir/t.pdf", 1, "Unable to print."},
        {"print T.MZK", 2, "Usage"},
        {"print T.MZK t.pdf --title", 2, "Usage"},
        {"render none.prn t.pdf", 1, "Unable to open file."},
        {"render T.MZK t.prn", 2, "must end in .pdf or .png"},
        {"render T.MZK nodir/t.pdf", 1, "Unable to save file."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mzk(c.args), c.status) << c.args;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    }
}

} // namespace
