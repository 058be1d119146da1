// SPDX-License-Identifier: GPL-3.0-or-later
#include "engrave/engrave_file.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <png.h>
#include <vector>

#include "engrave/music_font.h"
#include "engrave/page_draw.h"
#include "print/page_out.h"
#include "tunefile/safe_save.h"

namespace {

// Turns a melody into a PDF, SVG or PNG on disk, with the format picked by the name's ending. The
// melody is laid out once into pages, which are then drawn through Cairo, or as SVG text, into
// memory; finished bytes alone go to the safe save, so a failed drawing never reaches it. PDF
// pages share one stream and one save, while SVG and PNG pages are saved one by one. The font is
// loaded before the layout, which measures with it.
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

// Cairo calls this repeatedly as the PDF grows; closure is the byte vector given when the surface
// was created, and it must outlive that surface.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Text that is not UTF-8 is read as Latin-1.
std::string utf8(const std::string& s)
{
    bool ok = true;
    for (std::size_t i = 0; i < s.size() && ok;) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte's top bits give the number of continuation bytes, 0 to 3; -1 marks a byte
        // that cannot start a sequence.
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0 || i + std::size_t(more) >= s.size() + (more ? 0 : 1)) {
            ok = more == 0;
            if (!ok)
                break;
        }
        // Each continuation byte must have 10 as its top two bits.
        for (int k = 1; k <= more && ok; k++)
            ok = i + std::size_t(k) < s.size() && ((unsigned char)s[i + std::size_t(k)] >> 6) == 2;
        i += std::size_t(more) + 1;
    }
    if (ok)
        return s;
    std::string o;
    for (unsigned char c : s) {
        if (c < 0x80) {
            o += char(c);
        } else {
            o += char(0xC0 | (c >> 6));
            o += char(0x80 | (c & 0x3F));
        }
    }
    return o;
}

void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but libpng needs a function: given null, it would use its own flush,
// which expects a FILE.
void pngFlush(png_structp) {}

// The page drawn as ink in an 8-bit alpha surface, written as grey.
int pagePNG(const engravingObj& eng, const engravedPageObj& page, const musicFontObj& font, const cairoFacesObj& faces,
            unsigned dpi, std::vector<unsigned char>& out)
{
    // The layout is in points, 72 to the inch: at 300 dpi a width of 612 points becomes 2550
    // pixels.
    const double k = dpi / 72.0;
    const int w = int(std::lround(eng.widthPt * k)), h = int(std::lround(eng.heightPt * k));
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return 1;
    }
    cairo_t* cr = cairo_create(img);
    cairo_scale(cr, k, k);
    drawEngravedPage(cr, eng, page, font, faces);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        cairo_surface_destroy(img);
        return 1;
    }
    // Built before setjmp, so that the return in the error branch still destroys it normally.
    std::vector<unsigned char> row(std::size_t(w) + 1);
    // An error in any later libpng call jumps back to here, and the branch frees both the PNG
    // structures and the surface.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        cairo_surface_destroy(img);
        return 1;
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores resolution in pixels per metre: 300 dpi gives 11811.
    png_uint_32 ppm = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        // Rows are stride bytes apart, which can be more than w because Cairo pads them.
        const unsigned char* s = data + std::size_t(y) * std::size_t(stride);
        // Alpha counts ink, grey counts light, so the value is inverted: no ink (0) becomes white
        // (255).
        for (int x = 0; x < w; x++)
            row[std::size_t(x)] = (unsigned char)(255 - s[x]);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    cairo_surface_destroy(img);
    return out.empty() ? 1 : 0;
}

} // namespace

bool isEngraveFile(const char* name)
{
    return name && (endsWith(name, ".pdf") || endsWith(name, ".svg") || endsWith(name, ".png"));
}

void engravePaper(engraveOptsObj& opts)
{
    paperObj p = paperSize(paperFromEnvironment());
    opts.widthPt = p.widthPt;
    opts.heightPt = p.heightPt;
}

int engraveFile(musicItem* first, const char* name, const engraveOptsObj& given, unsigned dpi, std::string& said)
{
    said.clear();
    static musicFontObj font;   // read once, for every engraving of the run
    if (font.load())
        return 2;
    engraveOptsObj opts = given;
    // Converted before the layout copies the title into the page texts, so the pages and the PDF
    // metadata get the same UTF-8.
    opts.title = utf8(opts.title);
    engravingObj eng;
    if (engraveMelody(first, opts, font, eng))
        return 2;
    cairoFacesObj faces(font);
    const int count = int(eng.pages.size());
    if (endsWith(name, ".pdf")) {
        std::vector<unsigned char> bytes;
        cairo_surface_t* s = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, eng.widthPt, eng.heightPt);
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Melodeck");
        if (!opts.title.empty())
            cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, opts.title.c_str());
        cairo_t* cr = cairo_create(s);
        for (const engravedPageObj& pg : eng.pages) {
            drawEngravedPage(cr, eng, pg, font, faces);
            cairo_show_page(cr);
        }
        // The context's status is taken before it is destroyed; finishing the surface then writes
        // the rest of the PDF into bytes, so its own status is checked only afterwards.
        cairo_status_t st = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_finish(s);
        if (st == CAIRO_STATUS_SUCCESS)
            st = cairo_surface_status(s);
        cairo_surface_destroy(s);
        if (st != CAIRO_STATUS_SUCCESS || bytes.empty() || saveFileBytes(name, bytes.data(), bytes.size()))
            return 1;
        said = name;
        return 0;
    }
    // Any name that is neither .pdf nor .svg is written as PNG.
    const bool svg = endsWith(name, ".svg");
    for (int p = 0; p < count; p++) {
        std::string bytes;
        std::vector<unsigned char> png;
        const void* data;
        std::size_t n;
        if (svg) {
            engravedPageSVG(eng, eng.pages[std::size_t(p)], font, bytes);
            data = bytes.data(), n = bytes.size();
        } else {
            if (pagePNG(eng, eng.pages[std::size_t(p)], font, faces, dpi, png))
                return 1;
            data = png.data(), n = png.size();
        }
        // A failure here returns at once: pages saved earlier stay on disk, and said stays empty.
        if (saveFileBytes(pngPageName(name, p, count).c_str(), data, n))
            return 1;
    }
    // Reached only once every page has been saved.
    removeLaterPages(name, count);
    if (count == 1) {
        said = name;
    } else {
        said = pngPageName(name, 0, count);
        said += " to ";
        said += pngPageName(name, count - 1, count);
    }
    return 0;
}
