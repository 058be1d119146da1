// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window.h"

#include <string>

#include "platform/core.h"

namespace {

std::string title;
int iconW = 0;

} // namespace

void window_title(const char* t)
{
    title = t ? t : "";
    plat::backend()->setTitle(title.c_str());
}

const char* window_title_now()
{
    return title.c_str();
}

void window_icon(const unsigned char* rgba, int w, int h)
{
    if (!rgba || w <= 0 || h <= 0)
        return;
    iconW = w;
    plat::backend()->setIcon(rgba, w, h);
}

int window_icon_size()
{
    return iconW;
}

void window_show()
{
    plat::backend()->showNow();
}
