// SPDX-License-Identifier: GPL-3.0-or-later
// Printing to files: the bytes a file gets are the printer's bytes, a name
// ending in .pdf or .png gets the rendered pages, and the editor is told
// where they went.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "print/escp_render.h"
#include "print/print_tune.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"
#include "toolkit/mouse.h"

namespace fs = std::filesystem;

namespace {

// Two bars of quarter notes and more, long enough for two print lines.
musicItem* tune()
{
    musicItem* first = nullptr;
    musicItem* last = nullptr;
    for (int i = 0; i < 40; i++) {
        musicItem* m = i % 5 == 4 ? static_cast<musicItem*>(new barLineObj(0))
                                  : new noteObj(pitchEnum(1 + i % 7), quarter, 0, 4 + i % 2);
        if (last)
            last->Pnext = m;
        else
            first = m;
        last = m;
    }
    return first;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrintPages : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/print_pages.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(support::headlessScreen([] {}), grOk);
        mouse.reset();
        support::resetStaff();
        staff.setMelody(tune());
        setenv("MELODECK_PRINT_STYLE", "dots", 1);   // these are about the printer's dots
    }
    void TearDown() override
    {
        unsetenv("MELODECK_PRINT_STYLE");
        staff.setMelody(nullptr);
        headless::setPrinterFile(nullptr);
        fs::remove_all(dir);
    }
};

TEST_F(PrintPages, AFileGetsExactlyThePrintersBytes)
{
    ASSERT_EQ(print_tune("Tune", nullptr), 0);
    std::vector<unsigned char> sent = headless::printerBytes();
    ASSERT_GT(sent.size(), 1000u);
    EXPECT_STREQ(print_report(), "") << "bytes for a printer are not announced";

    fs::path prn = dir / "t.prn";
    ASSERT_EQ(print_tune("Tune", prn.c_str()), 0);
    EXPECT_EQ(slurp(prn), std::string(sent.begin(), sent.end()));
    EXPECT_EQ(headless::printerBytes().size(), sent.size()) << "nothing more went to the printer";

    // The renderer understands every byte of it.
    escpDocObj doc;
    escpRender(sent.data(), sent.size(), 1924, doc);
    EXPECT_EQ(doc.unknown, 0u);
    EXPECT_EQ(doc.clipped, 0u) << "the lines fit the printable width";
    EXPECT_FALSE(doc.truncated);
    ASSERT_FALSE(doc.pages[0].texts.empty());
    EXPECT_EQ(doc.pages[0].texts[0].text, "Tune");
    EXPECT_GT(doc.pages[0].bands.size(), 5u);

    EXPECT_NE(print_tune("Tune", (dir / "no" / "t.prn").c_str()), 0);
}

TEST_F(PrintPages, APageDestinationGetsPagesAndIsAnnounced)
{
    fs::path pdf = dir / "t.pdf";
    headless::setPrinterFile(pdf.c_str());
    ASSERT_EQ(print_tune("Tune", nullptr), 0);
    EXPECT_TRUE(headless::printerBytes().empty());
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(std::string(print_report()), "The pages went to " + pdf.string() + ".");

    // A long path keeps its end, so that the box stays on the screen.
    fs::path deep = dir / std::string(60, 'd');
    fs::create_directory(deep);
    fs::path png = deep / "page.png";
    headless::setPrinterFile(png.c_str());
    ASSERT_EQ(print_tune("Tune", nullptr), 0);
    EXPECT_TRUE(fs::exists(png));
    std::string said = print_report();
    EXPECT_LE(said.size(), 75u);
    EXPECT_EQ(said.substr(said.size() - 10), "/page.png.");

    // A folder that is not there: a failure, nothing announced.
    headless::setPrinterFile((dir / "no" / "t.pdf").c_str());
    EXPECT_NE(print_tune("Tune", nullptr), 0);
    EXPECT_STREQ(print_report(), "");
}

// A tune of n bars of four quarter notes.
musicItem* bars(int n)
{
    musicItem* first = nullptr;
    musicItem* last = nullptr;
    for (int i = 0; i < n * 5; i++) {
        musicItem* m = i % 5 == 4 ? static_cast<musicItem*>(new barLineObj(0))
                                  : new noteObj(pitchEnum(1 + i % 7), quarter, 0, 4 + i % 2);
        if (last)
            last->Pnext = m;
        else
            first = m;
        last = m;
    }
    return first;
}

// Pages stop at the page limit, and so does the work: a tune twice as long
// takes no more of it (the print polls the keyboard once a band, one tick of
// the virtual clock each), and the box says that the rest was not printed.
TEST_F(PrintPages, PrintingStopsAtThePageLimit)
{
    const int perLimit = 24000;   // bars: some 290 pages' worth
    unsigned long ticks[2];
    for (int k = 0; k < 2; k++) {
        staff.setMelody(bars(perLimit * (k + 1)));
        fs::path pdf = dir / ("long" + std::to_string(k) + ".pdf");
        headless::setPrinterFile(pdf.c_str());
        unsigned long t0 = headless::now();
        ASSERT_EQ(print_tune("Long", nullptr), 0);
        ticks[k] = headless::now() - t0;
        EXPECT_EQ(std::string(print_report()),
                  "The pages went to " + pdf.string() + ".\nOnly the first 200 pages were printed.");
        EXPECT_STREQ(print_limit(), "Only the first 200 pages were printed.");
        std::string cmd = "pdfinfo " + pdf.string() + " | grep '^Pages:'";
        std::FILE* info = popen(cmd.c_str(), "r");
        ASSERT_NE(info, nullptr);
        char line[128] = "";
        ASSERT_NE(std::fgets(line, sizeof line, info), nullptr);
        pclose(info);
        EXPECT_EQ(std::string(line).substr(std::string(line).find_first_of("0123456789")), "200\n");
    }
    EXPECT_EQ(ticks[1], ticks[0]) << "the work stopped at the limit";

    // A print within the limit says nothing of it.
    staff.setMelody(tune());
    headless::setPrinterFile((dir / "short.pdf").c_str());
    ASSERT_EQ(print_tune("Short", nullptr), 0);
    EXPECT_STREQ(print_limit(), "");
}

} // namespace

namespace {

std::string run(const std::string& cmd)
{
    std::string all;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            all.append(buf, n);
        pclose(p);
    }
    return all;
}

// Print... to a .pdf, .svg or .png name gives the engraved score: vectors
// and the music font, not an image; MELODECK_PRINT_STYLE=dots gives the
// printer's dot image there.
TEST_F(PrintPages, APageDestinationGetsTheEngravedScore)
{
    unsetenv("MELODECK_PRINT_STYLE");
    fs::path pdf = dir / "melodeck.pdf";
    headless::setPrinterFile(pdf.c_str());
    ASSERT_EQ(print_tune("Tune", nullptr), 0);
    EXPECT_TRUE(headless::printerBytes().empty());
    EXPECT_EQ(std::string(print_report()), "The pages went to " + pdf.string() + ".");
    EXPECT_NE(run("pdffonts " + pdf.string()).find("Emmentaler"), std::string::npos);
    EXPECT_EQ(run("pdfimages -list " + pdf.string()).find("image"), std::string::npos);

    fs::path svg = dir / "t.svg";
    ASSERT_EQ(print_tune("Tune", svg.c_str()), 0);
    EXPECT_EQ(run("xmllint --noout " + svg.string() + " && echo well-formed"), "well-formed\n");

    setenv("MELODECK_PRINT_STYLE", "dots", 1);
    ASSERT_EQ(print_tune("Tune", nullptr), 0);
    EXPECT_EQ(run("pdffonts " + pdf.string()).find("Emmentaler"), std::string::npos);
    EXPECT_NE(run("pdfimages -list " + pdf.string()).find("image"), std::string::npos);
}

} // namespace
