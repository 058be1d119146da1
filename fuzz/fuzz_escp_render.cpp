// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as printer output and checks that the pages stay
// inside their bounds: no band or text past the page end or the right
// margin, never more pages than the limit; read in pieces (of a size the
// input picks), the stream gives the same pages.  Now and then the pages
// are also written as PDF.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "print/escp_render.h"
#include "print/page_out.h"

static void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

namespace {

struct keepAll : escpPageSink {
    std::vector<escpPageObj> pages;
    int page(const escpPageObj& pg, int) override
    {
        pages.push_back(pg);
        return 0;
    }
};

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the page height: tiny pages reach the page
    // ends and the page limit quickly.
    const int rows = data[0] < 128 ? 24 + data[0] : paperSize(data[0] & 1 ? PAPER_LETTER : PAPER_A4).rows;
    escpDocObj doc;
    escpRender(data + 1, size - 1, rows, doc);
    if (doc.pages.empty() || doc.pages.size() > std::size_t(escpMaxPages))
        fault("page count out of bounds");
    for (const escpPageObj& p : doc.pages) {
        for (const escpBandObj& b : p.bands) {
            if (b.dots.size() % 3 || b.x < 0 || b.x + b.columns() > escpColumns)
                fault("band past the margins");
            if (b.y < 0 || b.y + escpBandRows > rows)
                fault("band past the page end");
        }
        for (const escpTextObj& t : p.texts) {
            if (t.x < 0 || t.y < 0 || t.y + escpBandRows > rows || t.text.empty())
                fault("text out of bounds");
            if (t.x + int(t.text.size()) * escpCharColumns > escpColumns)
                fault("text past the right margin");
        }
    }
    // The same stream in pieces of 1 to 64 bytes.
    {
        const std::size_t piece = std::size_t(data[0] & 0x3F) + 1;
        keepAll kept;
        escpReaderObj r(rows, kept);
        for (std::size_t at = 1; at < size; at += piece)
            r.read(data + at, std::min(piece, size - at));
        r.finish();
        const escpDocObj& c = r.counts();
        if (kept.pages.size() != doc.pages.size() || c.unknown != doc.unknown || c.clipped != doc.clipped ||
            c.truncated != doc.truncated || c.capped != doc.capped)
            fault("pieces read differently");
        for (std::size_t i = 0; i < doc.pages.size(); i++)
            if (!samePage(kept.pages[i], doc.pages[i]))
                fault("a page read differently in pieces");
    }
    if (data[0] >= 128 && (data[0] & 0x3E) == 0x3E && doc.pages.size() <= 3) {
        // the dots only: the font library keeps caches that look like leaks
        for (escpPageObj& p : doc.pages)
            p.texts.clear();
        std::vector<unsigned char> pdf;
        if (pagesToPDF(doc, paperSize(data[0] & 1 ? PAPER_LETTER : PAPER_A4), pdf) != 0)
            fault("no PDF");
    }
    return 0;
}
