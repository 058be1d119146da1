// SPDX-License-Identifier: GPL-3.0-or-later
// Reading printer bytes back into pages: where the dots and the text land,
// what is skipped and counted, page ends, and streams that claim too much.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/escp_render.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ESC * 33 with the columns given as 24-bit pin patterns (top pin highest).
Bytes image(const std::vector<unsigned long>& cols)
{
    Bytes b = {0x1B, '*', 33, (unsigned char)(cols.size() & 0xFF), (unsigned char)(cols.size() >> 8)};
    for (unsigned long c : cols) {
        b.push_back((unsigned char)(c >> 16));
        b.push_back((unsigned char)(c >> 8));
        b.push_back((unsigned char)c);
    }
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

escpDocObj render(const Bytes& b, int rows = 1920)
{
    escpDocObj doc;
    escpRender(b.data(), b.size(), rows, doc);
    return doc;
}

const Bytes spacing24 = {0x1B, '3', 24};
const Bytes lf = {0x0A};

TEST(EscpRender, TitleThenBandsLandWhereThePrinterPutsThem)
{
    // What the editor sends: line spacing, the title, then bands ending in
    // line feeds.  The first band follows the title on its line.
    Bytes b = spacing24 + text("AB") + image({0x800001, 0x000000, 0x400000}) + lf + image({0xFFFFFF}) + lf;
    escpDocObj doc = render(b);
    ASSERT_EQ(doc.pages.size(), 1u);
    const escpPageObj& p = doc.pages[0];
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0].text, "AB");
    EXPECT_EQ(p.texts[0].x, 0);
    EXPECT_EQ(p.texts[0].y, 0);
    ASSERT_EQ(p.bands.size(), 2u);
    EXPECT_EQ(p.bands[0].x, 2 * escpCharColumns) << "the image starts where the text ended";
    EXPECT_EQ(p.bands[0].y, 0);
    EXPECT_TRUE(p.bands[0].dot(0, 0)) << "top pin: the high bit of the first byte";
    EXPECT_TRUE(p.bands[0].dot(0, 23));
    EXPECT_FALSE(p.bands[0].dot(0, 1));
    EXPECT_FALSE(p.bands[0].dot(1, 0));
    EXPECT_TRUE(p.bands[0].dot(2, 1));
    EXPECT_EQ(p.bands[1].x, 0) << "a line feed returns the carriage";
    EXPECT_EQ(p.bands[1].y, 24) << "ESC 3 24: one pass of the head down";
    EXPECT_EQ(doc.unknown, 0u);
    EXPECT_EQ(doc.clipped, 0u);
    EXPECT_FALSE(doc.truncated);
    EXPECT_FALSE(doc.capped);
    EXPECT_EQ(escpWarnings(doc), "");
}

TEST(EscpRender, LineSpacingCarriageReturnAndFormFeed)
{
    // Power-on spacing is 30/180 inch; CR keeps the line; FF starts a page.
    Bytes b = lf + image({1}) + Bytes{0x0D} + image({1}) + Bytes{0x1B, 'J', 7} + image({1}) + Bytes{0x0C} +
              Bytes{0x1B, '@'} + lf + image({1});
    escpDocObj doc = render(b);
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_EQ(doc.pages[0].bands.size(), 3u);
    EXPECT_EQ(doc.pages[0].bands[0].y, 30);
    EXPECT_EQ(doc.pages[0].bands[1].x, 0);
    EXPECT_EQ(doc.pages[0].bands[1].y, 30);
    EXPECT_EQ(doc.pages[0].bands[2].y, 37);
    ASSERT_EQ(doc.pages[1].bands.size(), 1u);
    EXPECT_EQ(doc.pages[1].bands[0].y, 30);
}

TEST(EscpRender, UnknownBytesAreSkippedAndCounted)
{
    struct Case {
        const char* what;
        Bytes bytes;
        unsigned long unknown;
        int x;   // where the following image starts
    } cases[] = {
        {"control and high bytes", {0x00, 0x07, 0x09, 0x80, 0xFF}, 5, 0},
        {"an unknown ESC command", {0x1B, 'x', 'A'}, 2, escpCharColumns},
        {"a bit image of an unknown density", {0x1B, '*', 5, 2, 0}, 5, 0},
        {"an 8-pin bit image, skipped whole", {0x1B, '*', 0, 3, 0, 1, 2, 3}, 8, 3},
        {"a 24-pin image of another density", {0x1B, '*', 39, 1, 0, 9, 9, 9}, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        escpDocObj doc = render(c.bytes + image({0xFFFFFF}));
        EXPECT_EQ(doc.unknown, c.unknown);
        ASSERT_EQ(doc.pages[0].bands.size(), 1u);
        EXPECT_EQ(doc.pages[0].bands[0].x, c.x);
        EXPECT_NE(escpWarnings(doc).find("not understood"), std::string::npos);
    }
}

TEST(EscpRender, StreamsThatClaimTooMuchAreBounded)
{
    // A bit image claiming 65535 columns that stops after 1000: what came is
    // drawn up to the right margin, and the rest is reported.
    Bytes huge = {0x1B, '*', 33, 0xFF, 0xFF};
    huge.resize(huge.size() + 3000, 0xFF);
    escpDocObj doc = render(huge);
    ASSERT_EQ(doc.pages[0].bands.size(), 1u);
    EXPECT_EQ(doc.pages[0].bands[0].columns(), escpColumns);
    EXPECT_EQ(doc.clipped, 1000u - escpColumns);
    EXPECT_TRUE(doc.truncated);

    // Endless line feeds, then a dot: the page limit ends it.
    Bytes feeds = spacing24 + Bytes(200000, 0x0A) + image({1});
    doc = render(feeds);
    EXPECT_TRUE(doc.capped);
    EXPECT_LE(doc.pages.size(), std::size_t(escpMaxPages));
    EXPECT_NE(escpWarnings(doc).find("Only the first"), std::string::npos);

    // Line feeds alone give one blank page, not hundreds.
    doc = render(Bytes(5000, 0x0A));
    EXPECT_EQ(doc.pages.size(), 1u);

    // Text past the right margin wraps instead of running off the page.
    doc = render(text(std::string(100, 'x')));
    ASSERT_EQ(doc.pages[0].texts.size(), 2u);
    EXPECT_EQ(doc.pages[0].texts[0].text.size(), std::size_t(escpColumns / escpCharColumns));
    EXPECT_EQ(doc.pages[0].texts[1].y, 30);

    // A stream cut inside a command.
    for (const Bytes& cut : {Bytes{0x1B}, Bytes{0x1B, '3'}, Bytes{0x1B, '*', 33, 5}}) {
        doc = render(cut);
        EXPECT_TRUE(doc.truncated);
    }
}

// Staves of five solid bands with two blank passes between them: pages end
// between bands, and where they can, between staves.
TEST(EscpRender, PagesEndBetweenBandsAndBetweenStaves)
{
    const int rows = 1000;   // 41 passes and a bit
    Bytes b = spacing24;
    for (int staff = 0; staff < 20; staff++) {
        for (int k = 0; k < 5; k++)
            b = b + image(std::vector<unsigned long>(10, 0xFFFFFF)) + lf;
        b = b + lf + lf;
    }
    escpDocObj doc = render(b, rows);
    ASSERT_GT(doc.pages.size(), 3u);
    std::size_t bands = 0;
    for (const escpPageObj& p : doc.pages) {
        ASSERT_EQ(p.bands.size() % 5, 0u) << "a staff is cut between pages";
        for (std::size_t i = 0; i < p.bands.size(); i++) {
            EXPECT_GE(p.bands[i].y, 0);
            EXPECT_LE(p.bands[i].y + escpBandRows, rows) << "a band runs over the page end";
            if (i % 5) {
                EXPECT_EQ(p.bands[i].y, p.bands[i - 1].y + escpBandRows) << "a staff is pulled apart";
            }
        }
        bands += p.bands.size();
    }
    EXPECT_EQ(bands, 100u);

    // One solid column from top to bottom: no blank row anywhere, so pages
    // end where the next pass would not fit.
    Bytes solid = spacing24;
    for (int k = 0; k < 100; k++)
        solid = solid + image({0xFFFFFF}) + lf;
    doc = render(solid, rows);
    for (const escpPageObj& p : doc.pages) {
        for (const escpBandObj& band : p.bands)
            EXPECT_LE(band.y + escpBandRows, rows);
    }
    EXPECT_EQ(doc.pages[0].bands.size(), std::size_t(rows / escpBandRows));
}

// Whether two pages hold the same marks in the same order.
bool samePage(const escpPageObj& a, const escpPageObj& b)
{
    if (a.bands.size() != b.bands.size() || a.texts.size() != b.texts.size())
        return false;
    for (std::size_t i = 0; i < a.bands.size(); i++)
        if (a.bands[i].x != b.bands[i].x || a.bands[i].y != b.bands[i].y || a.bands[i].dots != b.bands[i].dots)
            return false;
    for (std::size_t i = 0; i < a.texts.size(); i++)
        if (a.texts[i].x != b.texts[i].x || a.texts[i].y != b.texts[i].y || a.texts[i].text != b.texts[i].text)
            return false;
    return true;
}

// Keeps the pages it is given, and how many had come when.
struct pageLog : escpPageSink {
    std::vector<escpPageObj> pages;
    int failAt = -1;
    int page(const escpPageObj& pg, int index) override
    {
        EXPECT_EQ(index, int(pages.size())) << "pages come in order, blank ones too";
        pages.push_back(pg);
        return index == failAt ? 1 : 0;
    }
};

// A stream read in pieces of any size, cut anywhere (inside a command too),
// gives the pages and counts of the whole; and only the page under the head
// is kept: every other page has gone out before the end of the stream.
TEST(EscpReader, PiecesOfAnySizeGiveThePagesOfTheWhole)
{
    const int rows = 1000;
    Bytes b = spacing24 + text("Title") + lf;
    for (int staff = 0; staff < 12; staff++) {
        for (int k = 0; k < 5; k++)
            b = b + image(std::vector<unsigned long>(30, 0x0F0F0F * unsigned(k + 1))) + lf;
        b = b + lf + lf + Bytes{0x07};   // and a byte it does not know
        if (staff == 6)
            b = b + Bytes{0x0C, 0x0C};   // a blank page between
    }
    b = b + Bytes{0x1B, '*', 33, 9, 0, 0xFF};   // cut inside the last image
    escpDocObj whole = render(b, rows);
    ASSERT_GE(whole.pages.size(), 4u);

    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(93), b.size()}) {
        SCOPED_TRACE(piece);
        pageLog log;
        escpReaderObj r(rows, log);
        for (std::size_t at = 0; at < b.size(); at += piece)
            EXPECT_EQ(r.read(b.data() + at, std::min(piece, b.size() - at)), 0);
        EXPECT_EQ(log.pages.size(), whole.pages.size() - 1) << "all but the last page went out at once";
        EXPECT_EQ(r.finish(), 0);
        ASSERT_EQ(log.pages.size(), whole.pages.size());
        for (std::size_t p = 0; p < whole.pages.size(); p++)
            EXPECT_TRUE(samePage(log.pages[p], whole.pages[p])) << "page " << p;
        EXPECT_EQ(r.counts().unknown, whole.unknown);
        EXPECT_EQ(r.counts().truncated, whole.truncated);
        EXPECT_TRUE(whole.truncated);
    }
}

// The page limit stops the reading: full() says so and nothing more is
// taken; a sink that fails stops it as well.
TEST(EscpReader, ThePageLimitAndAFailingSinkStopTheReading)
{
    pageLog log;
    escpReaderObj r(100, log);
    Bytes page = spacing24 + image({0xFFFFFF}) + Bytes{0x0C};
    int fed = 0;
    while (!r.full() && fed < 10 * escpMaxPages) {
        r.read(page.data(), page.size());
        fed++;
    }
    EXPECT_TRUE(r.full());
    EXPECT_EQ(fed, escpMaxPages);
    EXPECT_EQ(r.finish(), 0);
    EXPECT_EQ(log.pages.size(), std::size_t(escpMaxPages));
    EXPECT_TRUE(r.counts().capped);

    pageLog failing;
    failing.failAt = 2;
    escpReaderObj f(100, failing);
    for (int i = 0; i < 10; i++)
        f.read(page.data(), page.size());
    EXPECT_NE(f.read(page.data(), page.size()), 0);
    EXPECT_NE(f.finish(), 0);
    EXPECT_EQ(failing.pages.size(), 3u) << "nothing more is given after the failure";
}

} // namespace
