// SPDX-License-Identifier: GPL-3.0-or-later
// mzk engrave, run as a user runs it, its files checked by other programs:
// qpdf, pdfimages, pdffonts, pdfinfo, xmllint and file.
#include "tests/tools/mzk_run.h"

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs mzk engrave on three melodies that SetUp writes, then has outside programs inspect the PDF,
// SVG and PNG files it makes. Each mzk or sh call leaves its output in out and err, which the next
// call replaces, so every check must directly follow the command it concerns. Together the
// melodies cover a short tune, one of several pages and one rich in notation, while the last test
// covers refused calls and their exit status.
struct MzkEngrave : MzkRun {
    void SetUp() override
    {
        MzkRun::SetUp();
        tune("T.MZK", "k-3 6/8 C5e D5e E5e F5q. | G5e ~ G5e A5e B5s C6s D6e E6e | C4h. |");
        std::string bars;
        // 300 bars, alternating two patterns, are enough to run past one page; the tests for
        // several pages and for numbered files depend on that.
        for (int i = 0; i < 300; i++)
            bars += i % 2 ? "C5e D5e E5e F5e G5q A5q | " : "#F4 F4q. G4e A4h | ";
        tune("LONG.MZK", bars.c_str());
        // every mark of notation: a pickup, repeats, endings, tuplets, chord symbols, lyrics, a minor key
        tune("ALL.MZK", "k-3m 6/8 \"Cm\" L:a G4e |p |[ \"Fm\" L-:sing C5q L:ing D5e T3:2e L_:long E5e F5e G5e | "
                        "E1/1 \"G7\" L:one B4q. ~ B4q Re |] E2/1 \"Cm\" L:two C5q. T3:2s C5s D5s E5s Re |");
    }
};

TEST_F(MzkEngrave, APdfOfVectorsWithTheMusicFontEmbedded)
{
    for (const char* t : {"ALL.MZK", "T.MZK"}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(mzk(std::string("engrave ") + t + " t.pdf --title 'A jig'"), 0) << err;
        ASSERT_EQ(sh("qpdf --check t.pdf"), 0) << out;
        ASSERT_EQ(sh("pdfimages -list t.pdf"), 0);
        // pdfimages prints two header lines even when it finds no image, so exactly two newlines
        // mean that no page was stored as a bitmap.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "only the header lines: " << out;
        ASSERT_EQ(sh("pdffonts t.pdf"), 0);
        EXPECT_NE(out.find("Emmentaler"), std::string::npos) << out;
        // every font is embedded (the column emb says yes)
        std::istringstream fonts(out);
        std::string line;
        int rows = 0;
        // The first two lines of pdffonts are the column titles and a rule, so fonts are counted
        // from the third line on.
        for (int n = 0; std::getline(fonts, line); n++)
            if (n >= 2) {
                rows++;
                EXPECT_NE(line.find(" yes "), std::string::npos) << line;
            }
        // Without this count, an empty font list would pass, since the loop would have had no row
        // to check.
        EXPECT_GE(rows, 2) << "the music font and the text face";
    }
    // The loop wrote t.pdf twice, so this reads the one engraved last, from T.MZK.
    ASSERT_EQ(sh("pdfinfo t.pdf"), 0);
    EXPECT_NE(out.find("Title:           A jig\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << out;
    ASSERT_EQ(mzk("engrave T.MZK l.pdf --paper letter"), 0) << err;
    ASSERT_EQ(sh("pdfinfo l.pdf"), 0);
    // Letter paper is 8.5 by 11 inches, at 72 points to the inch: 612 by 792.
    EXPECT_NE(out.find("612 x 792 pts (letter)"), std::string::npos) << out;
    ASSERT_EQ(mzk("engrave LONG.MZK long.pdf"), 0) << err;
    ASSERT_EQ(sh("qpdf --check long.pdf && pdfinfo long.pdf"), 0) << out;
    // Checks only that the count is not 1, so a change in spacing that alters the number of pages
    // does not break the test.
    EXPECT_EQ(out.find("Pages:           1\n"), std::string::npos) << "several pages: " << out;
}

TEST_F(MzkEngrave, SvgAndPngPagesAreFilesOfTheirOwn)
{
    ASSERT_EQ(mzk("engrave T.MZK t.svg"), 0) << err;
    EXPECT_EQ(sh("xmllint --noout t.svg"), 0) << err;
    ASSERT_EQ(mzk("engrave ALL.MZK all.svg"), 0) << err;
    EXPECT_EQ(sh("xmllint --noout all.svg"), 0) << err;
    ASSERT_EQ(mzk("engrave T.MZK t.png --dpi 100"), 0) << err;
    ASSERT_EQ(sh("file t.png"), 0);
    // A4 is about 8.27 by 11.69 inches, which gives 827 by 1169 pixels at 100 dpi; the default of
    // 300 dpi below gives 2480 by 3508.
    EXPECT_NE(out.find("PNG image data, 827 x 1169, 8-bit grayscale"), std::string::npos) << out;
    ASSERT_EQ(mzk("engrave T.MZK big.png"), 0) << err;
    ASSERT_EQ(sh("file big.png"), 0);
    EXPECT_NE(out.find("2480 x 3508"), std::string::npos) << "300 dpi unless told: " << out;

    // Several pages: numbered files, each well-formed; a shorter engraving
    // to the same name removes the later pages of the longer one.
    ASSERT_EQ(mzk("engrave LONG.MZK p.svg"), 0) << err;
    // With more than one page the plain name is not used at all, only p-1.svg, p-2.svg and so on.
    EXPECT_FALSE(fs::exists(path("p.svg")));
    ASSERT_TRUE(fs::exists(path("p-2.svg")));
    EXPECT_EQ(sh("xmllint --noout p-*.svg"), 0) << err;
    // Must reuse the name p.svg while the numbered files still exist, as their removal is what the
    // next checks look for.
    ASSERT_EQ(mzk("engrave T.MZK p.svg"), 0) << err;
    EXPECT_TRUE(fs::exists(path("p.svg")));
    EXPECT_FALSE(fs::exists(path("p-1.svg")));
    EXPECT_FALSE(fs::exists(path("p-2.svg")));
}

TEST_F(MzkEngrave, WrongCallsAreRefused)
{
    struct caseObj {
        const char* args;
        int status;
        const char* said;
    } cases[] = {
        {"engrave T.MZK t.txt", 2, "must end in .pdf, .svg or .png"},
        {"engrave T.MZK t.pdf --paper a3", 2, "the paper must be a4 or letter, not 'a3'"},
        {"engrave T.MZK t.png --dpi 5", 2, "the resolution must be a number from 30 to 1200, not '5'"},
        {"engrave T.MZK t.pdf --clef alto", 2, "the clef must be treble or bass, not 'alto'"},
        {"engrave NONE.MZK t.pdf", 1, "Unable to open file."},
        {"engrave T.MZK nofolder/t.pdf", 1, "Unable to save file."},
    };
    // Status 2 stands for a bad argument, 1 for a file that cannot be opened or saved. The message
    // is searched for within err, so other text around it is allowed.
    for (const caseObj& c : cases) {
        EXPECT_EQ(mzk(c.args), c.status) << c.args;
        EXPECT_NE(err.find(c.said), std::string::npos) << c.args << ": " << err;
    }
}

} // namespace
