// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures of the screen, with the 16 EGA colours as the palette.
#include <cstdio>

#include <png.h>

#include "platform/core.h"

namespace plat {

// Writes the picture as an 8-bit palette PNG, one byte per pixel, each of which must be a colour
// number from 0 to 15. Returns 0 on success and 1 on failure; a failure midway leaves the partial
// file behind.
int writeIndexedPNG(const char* path, const std::uint8_t (*pic)[SCREEN_W])
{
    std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    // libpng reports errors by jumping back here, so this must stand before the calls that write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16];
    for (int i = 0; i < 16; ++i) {
        // The cast keeps the low 8 bits: 0xAA5500 splits into AA, 55 and 00.
        pal[i].red = png_byte(egaPalette[i] >> 16);
        pal[i].green = png_byte(egaPalette[i] >> 8);
        pal[i].blue = png_byte(egaPalette[i]);
    }
    png_set_PLTE(png, info, pal, 16);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_H; ++y)
        png_write_row(png, const_cast<png_bytep>(pic[y]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace plat
