// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/page_out.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <csetjmp>
#include <langinfo.h>
#include <locale.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "print/font_files.h"
#include "tunefile/safe_save.h"

namespace {

// Text: a monospaced face, its base line 20 dot rows below the top of the
// line, so that a character sits inside the 24 rows of one head pass.
const char* const textFace = "monospace";
// In points: the PDF uses it as it is, while the PNG multiplies it up to pixels.
constexpr double textPoints = 10.0;
constexpr int textBaseRows = 20;

// Cairo's stream callback. The closure is the vector given when the surface was made, so that
// vector has to outlive the surface.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Only the name is folded to lower case, so ext must be given in lower case. A name that is
// nothing but the extension does not match.
bool endsWith(const char* name, const char* ext)
{
    std::size_t n = std::strlen(name), e = std::strlen(ext);
    if (n <= e)
        return false;
    for (std::size_t i = 0; i < e; i++)
        if (std::tolower((unsigned char)name[n - e + i]) != ext[i])
            return false;
    return true;
}

// Territories whose paper is Letter, for locales that are named but not
// installed.
bool letterTerritory(const char* locale)
{
    static const char* const letter[] = {"US", "CA", "MX", "CL", "CO", "CR", "GT", "PA", "PH",
                                         "PR", "SV", "VE", "NI", "DO", "BZ"};
    const char* u = std::strchr(locale, '_');
    if (!u)
        return false;
    // In "en_US.UTF-8" the two letters after the underscore match US and the next character is a
    // dot, so it counts; a further letter would mean a longer word. A shorter tail fails the
    // strncmp first, so u[3] is not read past the end.
    for (const char* t : letter)
        if (!std::strncmp(u + 1, t, 2) && !std::isalpha((unsigned char)u[3]))
            return true;
    return false;
}

// Fills the 1-bit mask of a page's dots: rows y0 up, one bit a dot (cairo
// A1 order), a set bit for a dot that fires.
void fillDots(const escpPageObj& page, int y0, unsigned char* data, int stride)
{
    // The caller passes the smallest band y as y0 and a zeroed mask tall enough for the lowest
    // band, since nothing is checked against the mask's bounds here.
    for (const escpBandObj& b : page.bands) {
        const unsigned char* d = b.dots.data();
        for (int i = 0, cols = b.columns(); i < cols; i++, d += 3) {
            std::uint32_t pins = std::uint32_t(d[0]) << 16 | std::uint32_t(d[1]) << 8 | d[2];
            const int x = b.x + i;
            // Pixel x lies in 32-bit word x / 32, counted from the lowest bit: x = 35 is bit 3 of
            // word 1.
            const std::uint32_t bit = std::uint32_t(1) << (x & 31);
            while (pins) {
                // With pins = 0x800001 the first turn finds bit 0 and gives row 23, the second
                // finds bit 23 and gives row 0. The next line clears the bit just handled, so the
                // loop runs once a dot.
                int k = 23 - std::countr_zero(pins);   // the lowest bit is the bottom pin
                pins &= pins - 1;
                std::uint32_t* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(b.y + k - y0) * std::size_t(stride));
                // Bits are ORed in, so overlapping bands add their dots together.
                row[x >> 5] |= bit;
            }
        }
    }
}

// The monospaced face's file, loaded once for the program's life, hinted
// lightly as fontconfig's default settings ask; null when there is none.
cairo_font_face_t* monospacedFace()
{
    // The static keeps a failure as well as a success: once null, the search is not tried again.
    // On success lib and ft are left open, because the cairo face goes on using the FreeType face.
    static cairo_font_face_t* const face = [] {
        fontFileObj f = findFontFile(textFace);
        FT_Library lib = nullptr;
        FT_Face ft = nullptr;
        if (f.file.empty() || FT_Init_FreeType(&lib))
            return (cairo_font_face_t*)nullptr;
        if (FT_New_Face(lib, f.file.c_str(), f.index, &ft)) {
            FT_Done_FreeType(lib);
            return (cairo_font_face_t*)nullptr;
        }
        return cairo_ft_font_face_create_for_ft_face(ft, 0);
    }();
    return face;
}

// Positions in the texts are dot columns and rows; colW and rowH turn them into the caller's units
// and x0, y0 is the printable corner. The caller sets the font size and the colour or operator
// first.
void showText(cairo_t* cr, const escpPageObj& page, double x0, double y0, double colW, double rowH)
{
    if (page.texts.empty())
        return;
    if (cairo_font_face_t* face = monospacedFace()) {
        cairo_set_font_face(cr, face);
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_set_font_options(cr, o);
        cairo_font_options_destroy(o);
    } else {
        cairo_select_font_face(cr, textFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    for (const escpTextObj& t : page.texts) {
        char one[2] = {0, 0};
        for (std::size_t i = 0; i < t.text.size(); i++) {
            // Every character is placed from its own column, so the font's advance widths cannot
            // build up an error along the line. The first one that would cross the right edge ends
            // the text.
            int col = t.x + int(i) * escpCharColumns;
            if (col + escpCharColumns > escpColumns)
                break;
            one[0] = t.text[i];
            cairo_move_to(cr, x0 + col * colW, y0 + (t.y + textBaseRows) * rowH);
            cairo_show_text(cr, one);
        }
    }
}

void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered, but libpng needs a function here: given null it would fall back to its own
// flush, which takes the io pointer for a FILE.
void pngFlush(png_structp) {}

// The 1-bit page as a 1-bit grey PNG that says its 360 pixels an inch.
// (cairo's own writer widens 1-bit surfaces to 8-bit grey, eight times the
// data to compress.)
int writeMonoPNG(cairo_surface_t* img, std::vector<unsigned char>& out)
{
    const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
    const int stride = cairo_image_surface_get_stride(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    // A libpng error in any call below jumps back here, so this has to stand before them. Bytes
    // already appended stay in out, and the return value is what tells the caller to discard them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 360 / 0.0254 = 14173.2 pixels a metre, rounded to a whole number.
    png_set_pHYs(png, info, 14173, 14173, PNG_RESOLUTION_METER);   // 360 an inch
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);   // a page is mostly blank: the fastest level packs it well
    png_write_info(png, info);
    static_assert(std::endian::native == std::endian::little, "cairo's 1-bit order differs on big-endian machines");
    // The leftmost pixel is 0x01 in cairo's byte and 0x80 in PNG's. The swap is set before the
    // first row is written.
    png_set_packswap(png);   // cairo keeps the first pixel of a byte in its lowest bit
    for (int y = 0; y < h; y++)
        png_write_row(png, data + std::size_t(y) * std::size_t(stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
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
        // 210 / 25.4 * 360 = 2976.4 and 297 / 25.4 * 360 = 4209.4, cut to whole units; the point
        // sizes below keep their fractions.
        r.width = 2976;    // 210 x 297 mm
        r.height = 4209;
        r.widthPt = 210 / 25.4 * 72;
        r.heightPt = 297 / 25.4 * 72;
    }
    // A dot column is 3 units wide and a dot row 2 high. What the columns leave over is shared
    // between the two sides.
    r.left = (r.width - escpColumns * 3) / 2;
    r.top = 180;           // half an inch above and below
    // Letter gives (3960 - 360) / 2 = 1800 rows, A4 3849 / 2 = 1924 with the odd unit dropped.
    r.rows = (r.height - 2 * r.top) / 2;
    return r;
}

paperEnum paperFromEnvironment()
{
    // Any value other than the two names is ignored, and the locale decides as if the variable
    // were unset.
    if (const char* p = std::getenv("MELODECK_PAPER")) {
        std::string v;
        for (const char* c = p; *c; c++)
            v += char(std::tolower((unsigned char)*c));
        if (v == "a4")
            return PAPER_A4;
        if (v == "letter")
            return PAPER_LETTER;
    }
#ifdef _NL_PAPER_HEIGHT   // (glibc's: the web page's C library has no paper category)
    if (locale_t loc = newlocale(LC_PAPER_MASK, "", locale_t(0))) {
        // For this item glibc returns the number itself in place of a string address, so the union
        // reads it as a word and the pointer is not followed.
        union {
            const char* string;
            unsigned word;
        } height;
        height.string = nl_langinfo_l(_NL_PAPER_HEIGHT, loc);
        unsigned mm = height.word;
        freelocale(loc);
        // 279 mm is Letter's 11 inches; every other height counts as A4.
        return mm == 279 ? PAPER_LETTER : PAPER_A4;
    }
#endif
    // Reached when the locale could not be opened or has no paper category. The first variable
    // that is set and not empty decides alone: LC_ALL=C gives A4 even if LANG names a Letter
    // territory.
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
    // Only "one" or "more than one" matters in count, so callers that do not know the total yet
    // pass 2.
    if (count <= 1)
        return name;
    std::size_t dot = name.rfind('.');
    std::size_t slash = name.rfind('/');
    // A dot in a folder name is no extension: "/a.b/out" becomes "/a.b/out-1", while "out.png"
    // becomes "out-1.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(page + 1) + name.substr(dot);
}

namespace {

const double pdfUnit = 72.0 / 360.0;   // points per 1/360 inch
const double pdfColW = 72.0 / 120.0, pdfRowH = 72.0 / 180.0;

// One page of the PDF: the dots as one 1-bit mask from the top band to the
// bottom one, then the text.
void drawPDFPage(cairo_t* cr, const escpPageObj& page, const paperObj& paper)
{
    const double x0 = paper.left * pdfUnit, y0 = paper.top * pdfUnit;
    if (!page.bands.empty()) {
        int top = page.bands.front().y, bottom = 0;
        for (const escpBandObj& b : page.bands) {
            top = std::min(top, b.y);
            bottom = std::max(bottom, b.y + escpBandRows);
        }
        // The mask covers only the rows from the top band to the bottom one. Cairo hands it over
        // cleared, so fillDots only has to set bits.
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, escpColumns, bottom - top);
        cairo_surface_flush(mask);
        fillDots(page, top, cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask));
        cairo_surface_mark_dirty(mask);
        cairo_save(cr);
        // Moved before scaling, so the offset is in points: a top of 180 rows is 72 points down.
        // After the scale one mask pixel is one dot.
        cairo_translate(cr, x0, y0 + top * pdfRowH);
        cairo_scale(cr, pdfColW, pdfRowH);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(mask);
        // Without this the enlarged dots could be smoothed into grey.
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_mask(cr, pat);
        cairo_pattern_destroy(pat);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    // The restore above also brought back the old source colour, so black is set again for the
    // text.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, textPoints);
    showText(cr, page, x0, y0, pdfColW, pdfRowH);
    cairo_show_page(cr);
}

} // namespace

// A PDF being written: its pages go in one by one.
struct pdfStreamObj {
    // Null once end has run, which is how the destructor knows not to end the document twice.
    cairo_surface_t* surface;
    cairo_t* cr;
    pdfStreamObj(std::vector<unsigned char>& out, const paperObj& paper)
    {
        surface = cairo_pdf_surface_create_for_stream(appendBytes, &out, paper.widthPt, paper.heightPt);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Melodeck");
        cr = cairo_create(surface);
    }
    // Ends the document: 0 when all of it was made.
    int end()
    {
        // The context goes first, as it holds the surface. Finishing writes the rest of the
        // document through appendBytes, so the status is read after that and before the surface is
        // destroyed; drawing errors from earlier pages show up here too.
        cairo_destroy(cr);
        cr = nullptr;
        cairo_surface_finish(surface);
        cairo_status_t st = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        surface = nullptr;
        return st == CAIRO_STATUS_SUCCESS ? 0 : 1;
    }
    ~pdfStreamObj()
    {
        if (surface)
            end();
    }
};

int pagesToPDF(const escpDocObj& doc, const paperObj& paper, std::vector<unsigned char>& out)
{
    out.clear();
    pdfStreamObj pdf(out, paper);
    for (const escpPageObj& page : doc.pages)
        drawPDFPage(pdf.cr, page, paper);
    // end has to run before out is tested, since it still adds bytes.
    return pdf.end() == 0 && !out.empty() ? 0 : 1;
}

pageFilesObj::pageFilesObj(const char* n, const paperObj& p) : name(n), paper(p), pdf(endsWith(n, ".pdf"))
{
    // Cairo keeps the address of bytes, so this object must stay where it is while the PDF is
    // being made.
    if (pdf)
        out = new pdfStreamObj(bytes, paper);
}

// If finish was not reached, this still ends the document into bytes, which is alive until the
// destructor's body is done; nothing is saved.
pageFilesObj::~pageFilesObj() { delete out; }

int pageFilesObj::page(const escpPageObj& pg, int index)
{
    // A failure sticks: later pages are refused and finish reports it.
    if (failed)
        return 1;
    // Pages are expected in order from index 0, so the last index gives the count.
    count = index + 1;
    if (pdf) {
        drawPDFPage(out->cr, pg, paper);
        return 0;
    }
    std::vector<unsigned char> png;
    if (pageToPNG(pg, paper, png)) {
        failed = true;
        return 1;
    }
    if (index == 0) {
        bytes = std::move(png);
        return 0;
    }
    // Several pages: the files are numbered, the first one too.
    if (index == 1 && saveFileBytes(pngPageName(name, 0, 2).c_str(), bytes.data(), bytes.size()))
        failed = true;
    // Assigning a new vector gives the first page's memory back, which clear would not do.
    if (index == 1)
        bytes = std::vector<unsigned char>();
    if (!failed && saveFileBytes(pngPageName(name, index, 2).c_str(), png.data(), png.size()))
        failed = true;
    return failed ? 1 : 0;
}

// The pages that an earlier, longer print to the same name left after the
// count just written (NAME-N.png from N = count + 1 on, all of them after a
// print of one page) go; nothing else does.
void removeLaterPages(const char* name, int count)
{
    // After 3 pages p starts at 3, which is NAME-4.png; after one page it starts at 0, which is
    // NAME-1.png. The first gap, link, non-regular file or failed removal ends the run.
    for (int p = count == 1 ? 0 : count;; p++) {
        std::string fn = pngPageName(name, p, 2);
        struct stat st;
        if (::lstat(fn.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(fn.c_str()) != 0)
            break;
    }
}

int pageFilesObj::finish(std::string& said)
{
    said.clear();
    if (pdf) {
        // The PDF is complete in bytes only after end, so this comes before the test for emptiness
        // and the save.
        int r = out->end();
        delete out;
        out = nullptr;
        if (failed || r || bytes.empty() || saveFileBytes(name.c_str(), bytes.data(), bytes.size()))
            return 1;
        said = name;
        return 0;
    }
    if (failed || count == 0)
        return 1;
    if (count == 1 && saveFileBytes(name.c_str(), bytes.data(), bytes.size()))
        return 1;
    // Old pages are removed only once the new ones are written, so a failed print does not reach
    // this.
    removeLaterPages(name.c_str(), count);
    said = count == 1 ? name : pngPageName(name, 0, count) + " to " + pngPageName(name, count - 1, count);
    return 0;
}

int pageToPNG(const escpPageObj& page, const paperObj& paper, std::vector<unsigned char>& out)
{
    out.clear();
    // 1 bit a pixel, written as grey: a set bit is white paper.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_A1, paper.width, paper.height);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return 1;
    }
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // Sets every pixel to white, and the padding at the end of each row with it.
    std::memset(data, 0xFF, std::size_t(stride) * std::size_t(paper.height));
    for (const escpBandObj& b : page.bands) {
        const unsigned char* d = b.dots.data();
        for (int i = 0, cols = b.columns(); i < cols; i++, d += 3) {
            std::uint32_t pins = std::uint32_t(d[0]) << 16 | std::uint32_t(d[1]) << 8 | d[2];
            // A dot at column 10 starts 30 pixels right of the margin. Its three pixels can
            // straddle two 32-bit words, so the word is worked out for each pixel below.
            int px = paper.left + (b.x + i) * 3;
            while (pins) {
                int k = 23 - std::countr_zero(pins);
                pins &= pins - 1;
                int py = paper.top + (b.y + k) * 2;
                for (int r = 0; r < 2; r++) {
                    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(py + r) * std::size_t(stride));
                    for (int c = 0; c < 3; c++)
                        row[(px + c) >> 5] &= ~(std::uint32_t(1) << ((px + c) & 31));
                }
            }
        }
    }
    cairo_surface_mark_dirty(img);
    if (!page.texts.empty()) {
        cairo_t* cr = cairo_create(img);
        // Clearing turns the bits under the letters to 0, which is black in the grey PNG; ordinary
        // black ink would set them.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_set_font_size(cr, textPoints * 5);   // 5 pixels a point at 360 an inch
        showText(cr, page, paper.left, paper.top, 3, 2);
        cairo_destroy(cr);
    }
    // Cairo has to finish its drawing before the pixels are read directly.
    cairo_surface_flush(img);
    int r = writeMonoPNG(img, out);
    cairo_surface_destroy(img);
    return r == 0 && !out.empty() ? 0 : 1;
}


int printPagesFrom(const char* name, int fd, std::string& said, std::string& warnings)
{
    said.clear();
    warnings.clear();
    paperObj paper = paperSize(paperFromEnvironment());
    pageFilesObj files(name, paper);
    // files is declared before the reader that hands pages to it, so it is destroyed after it.
    escpReaderObj reader(paper.rows, files);
    std::vector<unsigned char> block(1 << 16);
    int r = 0;
    while (!reader.full()) {
        ssize_t got = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal is tried again and does not end the job.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            r = -1;
            break;
        }
        if (got == 0 || reader.read(block.data(), std::size_t(got)) != 0)
            break;
    }
    // A read error leaves before files.finish, the only place where a PDF is saved.
    if (r != 0)
        return r;
    // The reader is finished before its counts are taken and before files.finish closes the
    // output.
    reader.finish();
    warnings = escpWarnings(reader.counts());
    return files.finish(said);
}

int printPages(const char* name, const unsigned char* bytes, std::size_t n, std::string& said, std::string& warnings)
{
    said.clear();
    paperObj paper = paperSize(paperFromEnvironment());
    pageFilesObj files(name, paper);
    escpReaderObj reader(paper.rows, files);
    // The result is not looked at: a page that could not be made is remembered in files, and
    // files.finish then returns 1.
    reader.read(bytes, n);
    reader.finish();
    warnings = escpWarnings(reader.counts());
    return files.finish(said);
}
