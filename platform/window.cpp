// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window.h"

#include <string>

#include "platform/core.h"

namespace {

// Hands title, icon and show requests to the current backend, keeping its own copy of the title to
// read back.
std::string title;

} // namespace

void window_title(const char* t)
{
    title = t ? t : "";
    plat::backend()->setTitle(title.c_str());
}

const char* window_title_now()
{
    // The pointer is good only until the next window_title, which may reallocate the string.
    return title.c_str();
}

void window_icon(const unsigned char* rgba, int w, int h)
{
    if (!rgba || w <= 0 || h <= 0)
        return;
    plat::backend()->setIcon(rgba, w, h);
}

void window_show()
{
    plat::backend()->showNow();
}
