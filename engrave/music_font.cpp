// SPDX-License-Identifier: GPL-3.0-or-later
#include "engrave/music_font.h"

#include <cstdio>
#include <glob.h>
#include <map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

// The music font's em is a staff height: four staff spaces.
static const double unitsPerSpace = 250.0;

// FreeType's state behind the public class. The faces belong to lib. boxes is mutable so that the
// const box() can remember what it has measured.
struct musicFontData {
    FT_Library lib = nullptr;
    FT_Face music = nullptr;
    FT_Face text = nullptr;
    mutable std::map<std::string, glyphBoxObj> boxes;
};

std::string findMusicFont()
{
    glob_t g;
    std::string found;
    if (glob("/usr/share/lilypond/*/fonts/otf/emmentaler-20.otf", 0, nullptr, &g) == 0) {
        // the versions sort as text; the last of the same length is the newest
        for (std::size_t i = 0; i < g.gl_pathc; i++) {
            std::string p = g.gl_pathv[i];
            // A longer path wins before text order is asked: a 2.24.3 directory beats 2.8.1, which
            // plain text order would put last.
            if (found.empty() || p.size() > found.size() || (p.size() == found.size() && p > found))
                found = p;
        }
    }
    // found holds its own copy, so the glob's paths can go before the return.
    globfree(&g);
    return found;
}

musicFontObj::musicFontObj() : d(new musicFontData) {}

// The faces go before the library that made them, since FT_Done_FreeType would free them too. A
// load may have stopped halfway, hence the null checks.
musicFontObj::~musicFontObj()
{
    if (d->music)
        FT_Done_Face(d->music);
    if (d->text)
        FT_Done_Face(d->text);
    if (d->lib)
        FT_Done_FreeType(d->lib);
    delete d;
}

// A second call does nothing once the face is open. After a failure lib is kept, so a later call
// looks for the file again without a new FreeType start. The result 1 also covers a file that
// FreeType can't open.
int musicFontObj::loadMusic()
{
    if (d->music)
        return 0;
    if (!d->lib && FT_Init_FreeType(&d->lib))
        return 1;
    musicFile = findMusicFont();
    if (musicFile.empty() || FT_New_Face(d->lib, musicFile.c_str(), 0, &d->music))
        return 1;
    return 0;
}

int musicFontObj::load()
{
    if (d->music && d->text)
        return 0;
    // This comes first because it also makes the lib that the text face is opened with.
    if (loadMusic())
        return 1;

    FcPattern* pat = FcNameParse((const FcChar8*)"serif");
    // Fontconfig wants both substitutions done on a pattern before it is matched.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    // file and family point into m, so they are copied into strings before m is destroyed below.
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        textFile = (const char*)file;
        if (FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch)
            textFamily = (const char*)family;
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
    }
    if (m)
        FcPatternDestroy(m);
    if (textFile.empty() || FT_New_Face(d->lib, textFile.c_str(), index, &d->text))
        return 2;
    if (textFamily.empty())
        textFamily = "serif";
    return 0;
}

unsigned musicFontObj::glyph(const char* name) const
{
    return d->music ? FT_Get_Name_Index(d->music, name) : 0;
}

// Measures a glyph once and answers from boxes afterwards. The zero box of an unknown name is kept
// as well, so the music font has to be loaded before the first call.
glyphBoxObj musicFontObj::box(const char* name) const
{
    auto it = d->boxes.find(name);
    if (it != d->boxes.end())
        return it->second;
    glyphBoxObj b = {0, 0, 0, 0};
    unsigned g = glyph(name);
    // Without scaling the outline stays in font units, as the division needs: an xMax of 325
    // becomes 1.3 spaces.
    if (g && !FT_Load_Glyph(d->music, g, FT_LOAD_NO_SCALE)) {
        FT_BBox c;
        FT_Outline_Get_CBox(&d->music->glyph->outline, &c);
        b = {c.xMin / unitsPerSpace, c.yMin / unitsPerSpace, c.xMax / unitsPerSpace, c.yMax / unitsPerSpace};
    }
    d->boxes[name] = b;
    return b;
}

namespace {

struct pathOut {
    std::string s;
    double k;
    void add(char op, const FT_Vector* v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%c%.2f %.2f", op, v->x * k, -v->y * k);
        s += buf;
    }
    void more(const FT_Vector* v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.2f %.2f", v->x * k, -v->y * k);
        s += buf;
    }
};

// FreeType reports no end of a contour, so the start of the next one closes the last. The 0
// returned by these callbacks lets the walk go on.
int moveTo(const FT_Vector* to, void* u)
{
    auto* p = static_cast<pathOut*>(u);
    if (!p->s.empty())
        p->s += "Z";
    p->add('M', to);
    return 0;
}
int lineTo(const FT_Vector* to, void* u)
{
    static_cast<pathOut*>(u)->add('L', to);
    return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* u)
{
    auto* p = static_cast<pathOut*>(u);
    p->add('Q', c);
    p->more(to);
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
{
    auto* p = static_cast<pathOut*>(u);
    p->add('C', c1);
    p->more(c2);
    p->more(to);
    return 0;
}

} // namespace

std::string musicFontObj::svgPath(const char* name, double unit) const
{
    unsigned g = glyph(name);
    if (!g || FT_Load_Glyph(d->music, g, FT_LOAD_NO_SCALE))
        return "";
    pathOut p;
    p.k = unit / unitsPerSpace;
    FT_Outline_Funcs f = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    FT_Outline_Decompose(&d->music->glyph->outline, &f, &p);
    // The last contour has no moveTo after it and is closed here.
    if (!p.s.empty())
        p.s += "Z";
    return p.s;
}

// Adds up advances in font units and scales the sum once: three glyphs of 500 at size 12 in an em
// of 1000 give 18 points. A character without a glyph adds nothing.
double musicFontObj::textWidth(const std::string& text, double size) const
{
    if (!d->text)
        return 0.5 * size * double(text.size());
    double units = 0;
    for (unsigned char c : text) {
        unsigned g = FT_Get_Char_Index(d->text, c);
        if (g && !FT_Load_Glyph(d->text, g, FT_LOAD_NO_SCALE))
            units += double(d->text->glyph->metrics.horiAdvance);
    }
    return units * size / double(d->text->units_per_EM);
}

// Both pointers stay owned by this object and are null until the face is loaded.
void* musicFontObj::musicFace() const { return d->music; }
void* musicFontObj::textFace() const { return d->text; }
