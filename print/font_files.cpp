// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/font_files.h"

#include <cstring>
#include <sys/stat.h>

#if MELODECK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#if MELODECK_FONTCONFIG

// Resolves a generic family name to a font file through one of two builds of the same function.
// With fontconfig, the name becomes a pattern, gets the configured substitutions and defaults, and
// is then matched; both substitutions have to come before the match. Without it, a fixed table is
// tried from the top. A failed search is reported only by an empty file in the result.
fontFileObj findFontFile(const char* generic)
{
    fontFileObj r;
    FcPattern* pat = FcNameParse((const FcChar8*)generic);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // The strings belong to the matched pattern, so they are copied into r before m is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        r.file = (const char*)file;
        if (FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch)
            r.family = (const char*)family;
        FcPatternGetInteger(m, FC_INDEX, 0, &r.index);
    }
    if (m)
        FcPatternDestroy(m);
    return r;
}

#else

namespace {

struct knownFileObj {
    const char* generic;
    const char* file;
    const char* family;
};

// In the order they are looked for.
const knownFileObj knownFiles[] = {
    {"serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif"},
    {"serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "Liberation Serif"},
    {"monospace", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono"},
    {"monospace", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", "Liberation Mono"},
};

} // namespace

fontFileObj findFontFile(const char* generic)
{
    fontFileObj r;
    for (const knownFileObj& k : knownFiles) {
        struct stat st;
        // A row counts only if its path is a regular file here.
        if (std::strcmp(k.generic, generic) == 0 && ::stat(k.file, &st) == 0 && S_ISREG(st.st_mode)) {
            r.file = k.file;
            r.family = k.family;
            break;
        }
    }
    return r;
}

#endif
