// SPDX-License-Identifier: GPL-3.0-or-later
// The printed pages as PDF and PNG, checked with programs of their own:
// qpdf and poppler for the PDF (sizes, image resolution, every dot drawn
// where the bytes put it), libpng for the PNG (every dot 3 x 2 pixels).
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#include <sys/wait.h>

#include "print/page_out.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A stream as the editor sends it: the title, then bands of dots in a
// pattern that is neither regular nor blank, one with a gap of blank
// columns and one near the right margin.  dots[row][column] says what must
// be black, with rows and columns counted on the printable area.
struct Fixture {
    Bytes bytes;
    std::vector<std::vector<bool>> dots;
    int textColumns;
    Fixture()
    {
        const std::string title = "Dots";
        bytes = {0x1B, '3', 24};
        bytes.insert(bytes.end(), title.begin(), title.end());
        textColumns = int(title.size()) * escpCharColumns;
        dots.assign(5 * escpBandRows, std::vector<bool>(escpColumns, false));
        unsigned long seed = 12345;
        for (int band = 0; band < 5; band++) {
            int x0 = band == 0 ? textColumns : 0;
            int cols = band == 3 ? escpColumns : 300;
            bytes.push_back(0x1B);
            bytes.push_back('*');
            bytes.push_back(33);
            bytes.push_back((unsigned char)(cols & 0xFF));
            bytes.push_back((unsigned char)(cols >> 8));
            for (int i = 0; i < cols; i++) {
                unsigned long pins = 0;
                if (!(band == 2 && i >= 100 && i < 200)) {
                    seed = seed * 1103515245 + 12345;
                    pins = (seed >> 8) & 0xFFFFFF;
                }
                for (int k = 0; k < 3; k++)
                    bytes.push_back((unsigned char)(pins >> (16 - 8 * k)));
                for (int k = 0; k < 24; k++)
                    if (x0 + i < escpColumns)
                        dots[std::size_t(band * 24 + k)][std::size_t(x0 + i)] = (pins >> (23 - k)) & 1;
            }
            bytes.push_back(0x0A);
        }
    }
};

struct PageOut : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/page_out_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("MELODECK_PAPER", "a4", 1);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        unsetenv("MELODECK_PAPER");
    }
    std::string path(const std::string& name) { return (dir / name).string(); }
    // Runs a command; its standard output, and the exit status in st.
    std::string run(const std::string& cmd, int& st)
    {
        std::string out;
        std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        if (!p) {
            st = -1;
            return out;
        }
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        int r = pclose(p);
        st = WIFEXITED(r) ? WEXITSTATUS(r) : -1;
        return out;
    }
    std::string run(const std::string& cmd)
    {
        int st;
        std::string out = run(cmd, st);
        EXPECT_EQ(st, 0) << cmd << "\n" << out;
        return out;
    }
    void print(const std::string& name, const Bytes& bytes, std::string* said = nullptr)
    {
        std::string where, warnings;
        ASSERT_EQ(printPages(path(name).c_str(), bytes.data(), bytes.size(), where, warnings), 0);
        EXPECT_EQ(warnings, "");
        if (said)
            *said = where;
    }
};

// A 1-bit picture: black[y][x].
struct Picture {
    int w = 0, h = 0;
    std::vector<std::vector<bool>> black;
};

// pdftoppm -mono writes a binary PBM: 1 is black, rows padded to bytes.
Picture readPBM(const std::string& fn)
{
    Picture p;
    std::ifstream in(fn, std::ios::binary);
    std::string magic;
    in >> magic >> p.w >> p.h;
    in.get();
    if (magic != "P4")
        return Picture();
    std::size_t rowBytes = std::size_t(p.w + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < p.h; y++) {
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(rowBytes));
        std::vector<bool> r(std::size_t(p.w));
        for (int x = 0; x < p.w; x++)
            r[std::size_t(x)] = (row[std::size_t(x) / 8] >> (7 - x % 8)) & 1;
        p.black.push_back(r);
    }
    return p;
}

Picture readPNG(const std::string& fn, double* dpi = nullptr)
{
    Picture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, fn.c_str()))
        return p;
    img.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr))
        return p;
    p.w = int(img.width);
    p.h = int(img.height);
    for (int y = 0; y < p.h; y++) {
        std::vector<bool> r(std::size_t(p.w));
        for (int x = 0; x < p.w; x++)
            r[std::size_t(x)] = buf[std::size_t(y) * std::size_t(p.w) + std::size_t(x)] < 128;
        p.black.push_back(r);
    }
    if (dpi) {
        // pHYs: pixels a metre, as the file says
        std::FILE* f = std::fopen(fn.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (!setjmp(png_jmpbuf(png))) {
            png_init_io(png, f);
            png_read_info(png, info);
            *dpi = png_get_x_pixels_per_inch(png, info);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
    }
    return p;
}

TEST_F(PageOut, PdfIsSoundWithImageMasksAtTheDotsResolution)
{
    Fixture fx;
    print("t.pdf", fx.bytes);
    EXPECT_NE(run("qpdf --check " + path("t.pdf")).find("No syntax or stream encoding errors"), std::string::npos);
    std::string info = run("pdfinfo " + path("t.pdf"));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    std::string images = run("pdfimages -list " + path("t.pdf"));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
    EXPECT_NE(images.find("stencil   960   120  -       1   1"), std::string::npos) << images;
    EXPECT_NE(images.find("  120   180 "), std::string::npos) << images;

    setenv("MELODECK_PAPER", "letter", 1);
    print("l.pdf", fx.bytes);
    info = run("pdfinfo " + path("l.pdf"));
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

// Every dot centre of the PDF drawn at 360 pixels an inch is black exactly
// where the bytes fire a pin, on both papers (the dots sit centred across).
TEST_F(PageOut, PdfDrawsEveryDotWhereTheBytesPutIt)
{
    Fixture fx;
    for (paperEnum paper : {PAPER_A4, PAPER_LETTER}) {
        SCOPED_TRACE(paper == PAPER_A4 ? "A4" : "Letter");
        setenv("MELODECK_PAPER", paper == PAPER_A4 ? "a4" : "letter", 1);
        paperObj geo = paperSize(paper);
        print("d.pdf", fx.bytes);
        run("pdftoppm -r 360 -mono -aa no -aaVector no " + path("d.pdf") + " " + path("d"));
        Picture pic = readPBM(path("d-1.pbm"));
        ASSERT_NEAR(pic.w, geo.width, 1);   // poppler rounds the sheet up
        ASSERT_NEAR(pic.h, geo.height, 1);
        long wrong = 0, fired = 0;
        for (int r = 0; r < int(fx.dots.size()); r++) {
            for (int c = r < escpBandRows ? fx.textColumns : 0; c < escpColumns; c++) {
                bool want = fx.dots[std::size_t(r)][std::size_t(c)];
                bool got = pic.black[std::size_t(geo.top + 2 * r + 1)][std::size_t(geo.left + 3 * c + 1)];
                fired += want;
                if (want != got && wrong++ < 5)
                    ADD_FAILURE() << "dot row " << r << " column " << c << ": " << (want ? "missing" : "stray");
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(fired, 10000);
        // Nothing is drawn outside the printable area.
        for (int y = 0; y < geo.top; y += 4)
            for (int x = 0; x < pic.w; x += 4)
                ASSERT_FALSE(pic.black[std::size_t(y)][std::size_t(x)]) << x << "," << y;
        fs::remove(path("d-1.pbm"));
    }
}

// The PNG is the whole sheet at 360 pixels an inch, and each dot is exactly
// 3 x 2 black pixels: no smoothing, no gaps.
TEST_F(PageOut, PngMakesEveryDotThreeByTwoPixels)
{
    Fixture fx;
    print("p.png", fx.bytes);
    double dpi = 0;
    Picture pic = readPNG(path("p.png"), &dpi);
    paperObj geo = paperSize(PAPER_A4);
    ASSERT_EQ(pic.w, geo.width);
    ASSERT_EQ(pic.h, geo.height);
    EXPECT_NEAR(dpi, 360, 0.5);
    long wrong = 0;
    for (int y = geo.top; y < geo.top + 2 * int(fx.dots.size()); y++) {
        int r = (y - geo.top) / 2;
        for (int x = geo.left + (r < escpBandRows ? 3 * fx.textColumns : 0); x < geo.left + 3 * escpColumns; x++) {
            bool want = fx.dots[std::size_t(r)][std::size_t((x - geo.left) / 3)];
            if (pic.black[std::size_t(y)][std::size_t(x)] != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The title is there, in the text columns of the first line.
    long ink = 0;
    for (int y = geo.top; y < geo.top + 48; y++)
        for (int x = geo.left; x < geo.left + 3 * fx.textColumns; x++)
            ink += pic.black[std::size_t(y)][std::size_t(x)];
    EXPECT_GT(ink, 200);
}

TEST_F(PageOut, SeveralPagesGetNumberedPngFiles)
{
    Bytes b = {0x1B, '3', 24, 0x1B, '*', 33, 1, 0, 0xFF, 0xFF, 0xFF, 0x0C, 'x', 0x0C, 0x1B, '*', 33, 1, 0, 1, 2, 3};
    std::string said;
    print("many.png", b, &said);
    EXPECT_EQ(said, path("many-1.png") + " to " + path("many-3.png"));
    for (const char* n : {"many-1.png", "many-2.png", "many-3.png"})
        EXPECT_GT(readPNG(path(n)).w, 0) << n;
    EXPECT_FALSE(fs::exists(path("many.png")));
    print("many.pdf", b, &said);
    EXPECT_EQ(said, path("many.pdf"));
    EXPECT_NE(run("pdfinfo " + path("many.pdf")).find("Pages:           3\n"), std::string::npos);

    // A file that cannot be written is a failure, and the name is kept.
    std::string where, warnings;
    EXPECT_NE(printPages((path("none") + "/x.pdf").c_str(), b.data(), b.size(), where, warnings), 0);
}

TEST_F(PageOut, AShorterPrintRemovesTheLaterPagesOfALongerOne)
{
    // Five pages, then three: pages 4 and 5 are the earlier print's and go.
    // A page after a gap, another name's pages and other files stay.
    Bytes one = {0x1B, '*', 33, 1, 0, 0xFF, 0xFF, 0xFF}, five = one, three = one;
    for (int i = 0; i < 4; i++) {
        five.push_back(0x0C);
        five.insert(five.end(), one.begin(), one.end());
    }
    for (int i = 0; i < 2; i++) {
        three.push_back(0x0C);
        three.insert(three.end(), one.begin(), one.end());
    }
    print("out.png", five);
    for (const char* n : {"out-7.png", "out-x.png", "outer-4.png", "out-4.pdf"})
        std::ofstream(path(n)) << "keep";
    auto left = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names)
            s += n + " ";
        return s;
    };
    print("out.png", three);
    EXPECT_EQ(left(), "out-1.png out-2.png out-3.png out-4.pdf out-7.png out-x.png outer-4.png ");
    // One page is out.png itself: every numbered page of before goes.
    print("out.png", one);
    EXPECT_EQ(left(), "out-4.pdf out-7.png out-x.png out.png outer-4.png ");
}

TEST(PageNames, NumberedBeforeTheExtension)
{
    struct Case {
        const char* name;
        int page, count;
        const char* want;
    } cases[] = {
        {"out.png", 0, 1, "out.png"},
        {"out.png", 0, 3, "out-1.png"},
        {"out.png", 2, 3, "out-3.png"},
        {"dir.v2/out", 1, 2, "dir.v2/out-2"},
        {"a.b.PNG", 0, 2, "a.b-1.PNG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pngPageName(c.name, c.page, c.count), c.want) << c.name;
    EXPECT_TRUE(isPageFile("x.pdf"));
    EXPECT_TRUE(isPageFile("X.PNG"));
    EXPECT_FALSE(isPageFile("x.prn"));
    EXPECT_FALSE(isPageFile(".pdf"));
    EXPECT_FALSE(isPageFile("|lp -o raw"));
    EXPECT_FALSE(isPageFile(""));
}

TEST(Paper, SettingThenLocaleThenA4)
{
    struct Case {
        const char* setting;   // MELODECK_PAPER, null for unset
        const char* locale;    // LC_ALL
        paperEnum want;
    } cases[] = {
        {"letter", "de_DE.UTF-8", PAPER_LETTER},
        {"A4", "en_US.UTF-8", PAPER_A4},
        {nullptr, "en_US.UTF-8", PAPER_LETTER},
        {nullptr, "fr_CA", PAPER_LETTER},
        {nullptr, "de_DE.UTF-8", PAPER_A4},
        {nullptr, "en_GB.UTF-8", PAPER_A4},
        {nullptr, "C", PAPER_A4},
        {"tabloid", "C", PAPER_A4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " " + c.locale);
        if (c.setting)
            setenv("MELODECK_PAPER", c.setting, 1);
        else
            unsetenv("MELODECK_PAPER");
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(paperFromEnvironment(), c.want);
    }
    unsetenv("LC_ALL");
    unsetenv("MELODECK_PAPER");
    EXPECT_EQ(paperSize(PAPER_A4).rows * 2 + 2 * paperSize(PAPER_A4).top, 4208);
    EXPECT_EQ(paperSize(PAPER_LETTER).left, (3060 - 2880) / 2);
}

} // namespace
