// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's pages as files anyone can open: PDF (the dots as 1-bit image
// masks at their true size, one image pixel a dot) and PNG (360 pixels an
// inch, every dot exactly 3 x 2 pixels), on A4 or Letter paper.
#ifndef PRINT_PAGE_OUT_H
#define PRINT_PAGE_OUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "print/escp_render.h"

enum paperEnum { PAPER_A4, PAPER_LETTER };

// The paper's geometry in 1/360 inch: the sheet, and where the printable
// area's top left corner lies on it.  rows is the printable height in dot
// rows (1/180 inch); the printable width is escpColumns dots, centred.
struct paperObj {
    int width, height;
    int left, top;
    int rows;
    double widthPt, heightPt;   // the sheet in PostScript points
};
paperObj paperSize(paperEnum p);

// MELODECK_PAPER=a4|letter when set, else the locale's paper (Letter where
// the locale says so), else A4.
paperEnum paperFromEnvironment();

// Whether a destination takes rendered pages: a name ending in .pdf or .png
// (in either case).
bool isPageFile(const char* name);

// The files of a PNG print of count pages to name: name itself for one
// page, name with -1, -2, ... before the extension for several.
std::string pngPageName(const std::string& name, int page, int count);

// Removes the numbered pages an earlier, longer print to name left after
// count pages were written (all numbered ones after a print of one page).
void removeLaterPages(const char* name, int count);

// The whole document as one PDF, into out.  Returns 0, non-zero on failure.
int pagesToPDF(const escpDocObj& doc, const paperObj& paper, std::vector<unsigned char>& out);
// One page as a PNG, into out.  Returns 0, non-zero on failure.
int pageToPNG(const escpPageObj& page, const paperObj& paper, std::vector<unsigned char>& out);

// The pages of a stream written as the reader gives them out, to name
// (.pdf or .png) through the safe save: a PDF's pages go into cairo one by
// one, a PNG print's pages are written one file a page (the first is held
// until a second shows whether the files are numbered).  Only a page at a
// time is kept, besides the PDF's compressed bytes.
struct pdfStreamObj;
class pageFilesObj : public escpPageSink {
public:
    pageFilesObj(const char* name, const paperObj& paper);
    ~pageFilesObj() override;
    pageFilesObj(const pageFilesObj&) = delete;
    pageFilesObj& operator=(const pageFilesObj&) = delete;
    int page(const escpPageObj& pg, int index) override;
    // After the reader's finish: the PDF is written.  said becomes where
    // the pages went ("melodeck.pdf", "out-1.png to out-3.png").  0 when
    // every file was written, 1 when one could not be.
    int finish(std::string& said);

private:
    std::string name;
    paperObj paper;
    bool pdf;
    bool failed = false;
    int count = 0;
    std::vector<unsigned char> bytes;   // the PDF so far, or the first PNG page
    pdfStreamObj* out = nullptr;   // the PDF being made
};

// Renders printer bytes to name (.pdf or .png) through the safe save, on
// the paper the environment gives.  said becomes where the pages went
// ("melodeck.pdf", "out-1.png to out-3.png"); warnings what the renderer
// could not read.  Returns 0 when every file was written, 1 when one could
// not be.
int printPages(const char* name, const unsigned char* bytes, std::size_t n, std::string& said, std::string& warnings);
// The same for the bytes read from fd, a block at a time, up to the page
// limit: memory stays within a page whatever the length.  -1 when fd could
// not be read (nothing is written then).
int printPagesFrom(const char* name, int fd, std::string& said, std::string& warnings);

#endif
