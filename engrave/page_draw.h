// SPDX-License-Identifier: GPL-3.0-or-later
// An engraved page drawn: through cairo (for PDF and PNG), or written as SVG
// whose music glyphs are paths defined once and used by name, each use
// naming the note or rest it belongs to (class "item-N").
#ifndef ENGRAVE_PAGE_DRAW_H
#define ENGRAVE_PAGE_DRAW_H

#include <string>

#include "engrave/layout.h"

typedef struct _cairo cairo_t;

// Fonts for cairo made once for a whole engraving.
struct cairoFacesData;
class cairoFacesObj {
public:
    explicit cairoFacesObj(const musicFontObj& font);
    virtual ~cairoFacesObj();
    cairoFacesObj(const cairoFacesObj&) = delete;
    cairoFacesObj& operator=(const cairoFacesObj&) = delete;
    cairoFacesData* d;
};

// Draws the page in points on cr (black on what is there).
void drawEngravedPage(cairo_t* cr, const engravingObj& eng, const engravedPageObj& page, const musicFontObj& font,
                      const cairoFacesObj& faces);

// The page as a whole SVG document, appended to out.
void engravedPageSVG(const engravingObj& eng, const engravedPageObj& page, const musicFontObj& font, std::string& out);

#endif
