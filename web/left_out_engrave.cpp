// SPDX-License-Identifier: GPL-3.0-or-later
// The engraved score where cairo, FreeType and fontconfig are not in the
// build: a .pdf, .svg or .png of it fails, saying why.
#include <cctype>
#include <cstring>
#include <string>

#include "engrave/engrave_file.h"
#include "print/page_out.h"
#include "web/left_out.h"

namespace {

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

int engraveFile(musicItem*, const char*, const engraveOptsObj&, unsigned, std::string& said)
{
    said.clear();
    return leftOut("The engraved score");
}
