// SPDX-License-Identifier: GPL-3.0-or-later
// The faces of an engraved page: the music font (glyphs found by name) and a
// serif face for text, both read through FreeType.  A glyph's box and its
// outline are given in staff spaces, y up from the glyph's origin.
#ifndef ENGRAVE_MUSIC_FONT_H
#define ENGRAVE_MUSIC_FONT_H

#include <string>

struct glyphBoxObj {
    double x0, y0, x1, y1;
};

struct musicFontData;
class musicFontObj {
public:
    musicFontObj();
    virtual ~musicFontObj();
    musicFontObj(const musicFontObj&) = delete;
    musicFontObj& operator=(const musicFontObj&) = delete;

    // Loads both faces: 0, or 1 when the music font is missing, 2 when no
    // serif face is found.
    int load();
    // The music font alone (enough for the layout): 0, or 1 when it is missing.
    int loadMusic();
    // The music face's glyph of that name; 0 when it has none.
    unsigned glyph(const char* name) const;
    // Its box in staff spaces (all zero for an unknown glyph).
    glyphBoxObj box(const char* name) const;
    // Its outline as SVG path data, scaled by unit points a staff space,
    // y down.
    std::string svgPath(const char* name, double unit) const;
    // The advance of a text in the serif face at size points, in points (an
    // estimate of half the size a character when no serif face is loaded).
    double textWidth(const std::string& text, double size) const;

    void* musicFace() const;   // FT_Face
    void* textFace() const;    // FT_Face
    std::string textFamily;    // the serif face's family name
    std::string musicFile, textFile;

private:
    musicFontData* d;
};

// The music font's file: emmentaler-20.otf of the installed music typesetter
// fonts (the highest version when several are installed); "" when none.
std::string findMusicFont();

#endif
