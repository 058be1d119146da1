// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's bitmap fonts, code page 437, built into the program from the
// Linux console fonts (a source file generated at build time).
#ifndef PLATFORM_CONSOLE_FONTS_H
#define PLATFORM_CONSOLE_FONTS_H

namespace plat {

// One byte per row, leftmost pixel in bit 7.
extern const unsigned char consoleFont8[256][8];
extern const unsigned char consoleFont14[256][14];

} // namespace plat

#endif
