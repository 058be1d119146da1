// SPDX-License-Identifier: GPL-3.0-or-later
// The editor in a web page.  The page has stored the user's files in the
// browser before this runs: the current folder is the home folder, where
// Save, Open and Upload keep them.
#include "app/desktop_title.h"
#include "app/main_loop.h"
#include "platform/platform.h"

int main()
{
    platform_use_web();
    deskStartFile(nullptr);
    return melodeck_main();
}
