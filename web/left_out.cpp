// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/left_out.h"

#include <cstdio>
#include <set>
#include <string>

#include "toolkit/message_box.h"

// Writes the message to stderr on every call, but opens the box only when the static set first
// takes the name.
int leftOut(const char* what)
{
    static std::set<std::string> told;
    std::string text = std::string(what) + " is not in this build.";
    std::fprintf(stderr, "melodeck: %s\n", text.c_str());
    if (told.insert(what).second)
        G_message(text.c_str());
    return 1;
}
