// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as printer output and checks that the pages stay
// inside their bounds: no band or text past the page end or the right
// margin, never more pages than the limit.  Now and then the pages are
// also written as PDF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "print/escp_render.h"
#include "print/page_out.h"

static void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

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
