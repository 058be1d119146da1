// SPDX-License-Identifier: GPL-3.0-or-later
// The engraving of a melody on pages: systems broken at bar lines and
// justified, each note, rest, signature and bar line placed, as marks in
// points on the sheet (y down from its top edge).  The drawing of the marks
// (page_draw.h) knows nothing of music.
#ifndef ENGRAVE_LAYOUT_H
#define ENGRAVE_LAYOUT_H

#include <string>
#include <vector>

#include "score/items.h"

class musicFontObj;

enum markKindEnum : unsigned char {
    MKglyph,   // a music glyph, its origin at x1, y1, scaled by w
    MKline,    // a straight line from x1, y1 to x2, y2, w wide
    MKbeam,    // a beam: its upper edge from x1, y1 to x2, y2, w thick
    MKtie,     // a tie from x1, y1 to x2, y2, bulging by w (down when positive)
    MKtext     // text texts[item] with its base line's reference at x1, y1
};

// What a mark belongs to, for those who read the page back.
enum markRoleEnum : unsigned char { MRnone, MRstaff, MRbar, MRstem, MRledger, MRtuplet, MRending, MRextender };

struct markObj {
    markKindEnum kind;
    markRoleEnum role;
    const char* glyph;        // MKglyph: the glyph's name
    double x1, y1, x2, y2;
    double w;
    int item;                 // the chain position of the note or rest it belongs to, -1 for none;
                              // MKtext: the text's index in the page's texts
};

struct textMarkObj {
    std::string text;
    double size;              // in points
    int align;                // -1 left, 0 centred, 1 right of x1
    std::string cls;          // what it is, for those who read the page back: "chord item-N", "lyric item-N", ...
};

struct engravedPageObj {
    std::vector<markObj> marks;
    std::vector<textMarkObj> texts;
};

struct engraveOptsObj {
    std::string title;
    bool bassClef = false;
    unsigned tempo = 0;       // beats per minute of the time signature's beat; 0 shows none
    double widthPt = 595.276, heightPt = 841.89;   // the sheet
};

struct engravingObj {
    double widthPt = 0, heightPt = 0;
    double space = 0;         // a staff space in points
    double left = 0, right = 0;   // the staff's ends on every page
    std::vector<engravedPageObj> pages;
};

// The melody from first engraved on pages.  Returns 0; 1 when the music
// font has a glyph missing.
int engraveMelody(musicItem* first, const engraveOptsObj& opts, const musicFontObj& font, engravingObj& out);

#endif
