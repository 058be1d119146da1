// SPDX-License-Identifier: GPL-3.0-or-later
// The printer's pages where cairo and libpng are not in the build: the
// paper is known, but a .pdf or .png of the pages fails, saying why.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "print/page_out.h"
#include "web/left_out.h"

namespace {

// Works out the paper and the page file names, while the functions that would make or print pages
// return 1 with the message from leftOut. paperFromEnvironment picks a size, which paperSize turns
// into units of 1/360 inch and points. A pageFilesObj keeps a failed flag between pages, so its
// message is not repeated for each one.
const char pagesName[] = "Printing to PDF and PNG";

bool endsWith(const char* name, const char* ext)
{
    std::size_t n = std::strlen(name), e = std::strlen(ext);
    // A bare ".pdf" does not count as a name, and n - e below cannot wrap.
    if (n <= e)
        return false;
    for (std::size_t i = 0; i < e; i++)
        if (std::tolower((unsigned char)name[n - e + i]) != ext[i])
            return false;
    return true;
}

// Territories whose paper is Letter.
bool letterTerritory(const char* locale)
{
    static const char* const letter[] = {"US", "CA", "MX", "CL", "CO", "CR", "GT", "PA", "PH",
                                         "PR", "SV", "VE", "NI", "DO", "BZ"};
    const char* u = std::strchr(locale, '_');
    if (!u)
        return false;
    // In "en_US.UTF-8" the two letters after the underscore match and the '.' ends them. A match
    // also means that u[3] is at worst the terminating zero.
    for (const char* t : letter)
        if (!std::strncmp(u + 1, t, 2) && !std::isalpha((unsigned char)u[3]))
            return true;
    return false;
}

} // namespace

paperObj paperSize(paperEnum p)
{
    paperObj r;
    if (p == PAPER_LETTER) {
        r.width = 3060;    // 8.5 x 11 inches
        r.height = 3960;
        r.widthPt = 612;
        r.heightPt = 792;
    } else {
        r.width = 2976;    // 210 x 297 mm
        r.height = 4209;
        r.widthPt = 210 / 25.4 * 72;
        r.heightPt = 297 / 25.4 * 72;
    }
    r.left = (r.width - escpColumns * 3) / 2;
    r.top = 180;           // half an inch above and below
    // Letter gives (3960 - 360) / 2 = 1800 rows; A4 gives 1924, the odd unit being dropped.
    r.rows = (r.height - 2 * r.top) / 2;
    return r;
}

paperEnum paperFromEnvironment()
{
    if (const char* p = std::getenv("MELODECK_PAPER")) {
        std::string v;
        for (const char* c = p; *c; c++)
            v += char(std::tolower((unsigned char)*c));
        if (v == "a4")
            return PAPER_A4;
        if (v == "letter")
            return PAPER_LETTER;
    }
    // Reached also when MELODECK_PAPER holds some other word. The first variable that is not empty
    // decides alone, so LC_ALL=C gives A4 whatever LANG says.
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return letterTerritory(v) ? PAPER_LETTER : PAPER_A4;
    }
    return PAPER_A4;
}

bool isPageFile(const char* name)
{
    return name && (endsWith(name, ".pdf") || endsWith(name, ".png"));
}

std::string pngPageName(const std::string& name, int page, int count)
{
    if (count <= 1)
        return name;
    std::size_t dot = name.rfind('.');
    std::size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a directory: page 0 of "out.d/song" becomes
    // "out.d/song-1", that of "song.png" "song-1.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(page + 1) + name.substr(dot);
}

void removeLaterPages(const char*, int) {}

int pagesToPDF(const escpDocObj&, const paperObj&, std::vector<unsigned char>&) { return leftOut(pagesName); }
int pageToPNG(const escpPageObj&, const paperObj&, std::vector<unsigned char>&) { return leftOut(pagesName); }

pageFilesObj::pageFilesObj(const char* n, const paperObj& p) : name(n), paper(p), pdf(endsWith(n, ".pdf")) {}
pageFilesObj::~pageFilesObj() {}

int pageFilesObj::page(const escpPageObj&, int index)
{
    count = index + 1;
    out = nullptr;   // no PDF is made
    bytes.assign(std::size_t(paper.rows) * 0, 0);
    if (!failed)
        leftOut(pagesName);
    failed = true;
    return 1;
}

int pageFilesObj::finish(std::string& said)
{
    // The text stays empty because leftOut has already told the user.
    said.clear();
    return 1;
}

int printPages(const char*, const unsigned char*, std::size_t, std::string& said, std::string& warnings)
{
    said.clear();
    warnings.clear();
    return leftOut(pagesName);
}

int printPagesFrom(const char*, int, std::string& said, std::string& warnings)
{
    said.clear();
    warnings.clear();
    return leftOut(pagesName);
}
