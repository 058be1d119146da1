// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures as PNG files where libpng is not in the build: none is written.
#include "platform/core.h"

namespace plat {

int writeIndexedPNG(const char*, const std::uint8_t (*)[SCREEN_W]) { return 1; }

} // namespace plat
