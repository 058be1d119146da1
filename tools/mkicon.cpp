// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as PNG files for the desktop's icon theme:
//   mkicon SIZE FILE [SIZE FILE]...
// SIZE is a multiple of 16 (16, 32, 48, 128, 256).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/program_icon.h"

namespace {

int writePng(const char* path, int size, const std::vector<unsigned char>& px)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error inside any later libpng call jumps back to this setjmp, so one branch frees the
    // structures and closes the file for both failed creation and failed writing.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Pixels are four bytes with no padding between rows: at size 16, row 2 starts at byte 128.
    for (int y = 0; y < size; ++y)
        png_write_row(png, const_cast<png_bytep>(px.data() + 4 * static_cast<std::size_t>(y) * size));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here and counts as
    // failure.
    return std::fclose(f) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    // argc includes the program name, so complete pairs make it odd: one pair gives 3.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: mkicon SIZE FILE [SIZE FILE]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        int size = std::atoi(argv[i]);
        // A negative or non-numeric SIZE yields an empty buffer; 16 yields 1024 bytes.
        std::vector<unsigned char> px(4 * static_cast<std::size_t>(size > 0 ? size : 0) * (size > 0 ? size : 0));
        if (programIcon(size, px.data()) != 0) {
            std::fprintf(stderr, "mkicon: %s is not a multiple of 16\n", argv[i]);
            return 2;
        }
        // A failure stops the run, but files from earlier pairs stay.
        if (writePng(argv[i + 1], size, px) != 0) {
            std::fprintf(stderr, "mkicon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
