// SPDX-License-Identifier: GPL-3.0-or-later
#include "engrave/page_draw.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <cstdio>
#include <set>
#include <vector>

#include "engrave/music_font.h"

// The cairo side of the two faces, made once and used for page after page. A pointer stays null
// when its FreeType face was not loaded.
struct cairoFacesData {
    cairo_font_face_t* music = nullptr;
    cairo_font_face_t* text = nullptr;
};

// Cairo wraps the FT_Face without taking it over, so font must outlive this object and whatever
// cairo still draws with its faces.
cairoFacesObj::cairoFacesObj(const musicFontObj& font) : d(new cairoFacesData)
{
    if (font.musicFace())
        d->music = cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(font.musicFace()), 0);
    if (font.textFace())
        d->text = cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(font.textFace()), 0);
}

// Gives up this object's references; a context that still has one of the faces set holds a
// reference of its own.
cairoFacesObj::~cairoFacesObj()
{
    if (d->music)
        cairo_font_face_destroy(d->music);
    if (d->text)
        cairo_font_face_destroy(d->text);
    delete d;
}

namespace {

// A tie as a filled crescent: thick in its middle, thin at its ends.
void tiePath(cairo_t* cr, const markObj& m)
{
    double dx = m.x2 - m.x1;
    cairo_move_to(cr, m.x1, m.y1);
    // The outer edge, with its control points a quarter of the width in from the ends and moved by
    // w. A negative w bends the tie up, as y runs down.
    cairo_curve_to(cr, m.x1 + dx * 0.25, m.y1 + m.w, m.x2 - dx * 0.25, m.y2 + m.w, m.x2, m.y2);
    // The inner edge runs back with a flatter bend. A cubic reaches three quarters of its control
    // offset, so for a level tie with w 4 the edges lie 3 and 2.16 from the ends' line, 0.84 apart
    // in the middle.
    double in = m.w * 0.72;
    cairo_curve_to(cr, m.x2 - dx * 0.25, m.y2 + in, m.x1 + dx * 0.25, m.y1 + in, m.x1, m.y1);
    cairo_close_path(cr);
}

// Makes text fit for both element content and quoted attributes. Control characters other than the
// tab are dropped, line breaks among them.
std::string xmlText(const std::string& t)
{
    std::string o;
    for (char c : t) {
        switch (c) {
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '&': o += "&amp;"; break;
        case '"': o += "&quot;"; break;
        default:
            // The cast keeps the bytes of UTF-8 sequences, which would be negative, and so
            // dropped, where char is signed.
            if ((unsigned char)c >= 0x20 || c == '\t')
                o += c;
        }
    }
    return o;
}

void num(std::string& out, double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    out += b;
}

} // namespace

// Paints the marks in their order in the page. Colour, line cap, line width and font of cr are
// left changed, so a caller that needs the old ones has to save and restore them.
void drawEngravedPage(cairo_t* cr, const engravingObj& eng, const engravedPageObj& page, const musicFontObj& font,
                      const cairoFacesObj& faces)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The font's em is a staff height, so a space of 5 points asks for font size 20.
    const double em = eng.space * 4.0;
    std::vector<cairo_glyph_t> run;
    // Shows the gathered glyphs in one call. Face and size are set anew here because a text or a
    // scaled glyph may have changed them since the last run.
    auto flush = [&]() {
        if (run.empty())
            return;
        cairo_set_font_face(cr, faces.d->music);
        cairo_set_font_size(cr, em);
        cairo_show_glyphs(cr, run.data(), int(run.size()));
        run.clear();
    };
    for (const markObj& m : page.marks) {
        // Glyphs of full size share one font size and can wait in run; a scaled one needs its own
        // size and is shown alone below.
        if (m.kind == MKglyph && m.w == 1.0) {
            run.push_back({font.glyph(m.glyph), m.x1, m.y1});
            continue;
        }
        // What has been gathered goes out before another kind of mark, which keeps the order of
        // painting.
        flush();
        switch (m.kind) {
        case MKglyph: {
            cairo_set_font_face(cr, faces.d->music);
            cairo_set_font_size(cr, em * m.w);
            cairo_glyph_t g = {font.glyph(m.glyph), m.x1, m.y1};
            cairo_show_glyphs(cr, &g, 1);
            break;
        }
        case MKline:
            cairo_set_line_width(cr, m.w);
            cairo_move_to(cr, m.x1, m.y1);
            cairo_line_to(cr, m.x2, m.y2);
            cairo_stroke(cr);
            break;
        case MKbeam:
            // The lower edge is the upper one moved straight down by w, so a sloping beam keeps
            // upright ends: from 10, 20 to 30, 16 with w 3 the lower corners are 30, 19 and 10,
            // 23.
            cairo_move_to(cr, m.x1, m.y1);
            cairo_line_to(cr, m.x2, m.y2);
            cairo_line_to(cr, m.x2, m.y2 + m.w);
            cairo_line_to(cr, m.x1, m.y1 + m.w);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case MKtie:
            tiePath(cr, m);
            cairo_fill(cr);
            break;
        case MKtext: {
            // For a text, item is an index into this page's texts and must be within them, as
            // nothing checks it here.
            const textMarkObj& t = page.texts[std::size_t(m.item)];
            // With no serif face loaded this is null, and cairo falls back to its default font.
            cairo_set_font_face(cr, faces.d->text);
            cairo_set_font_size(cr, t.size);
            cairo_text_extents_t ext;
            cairo_text_extents(cr, t.text.c_str(), &ext);
            // Cairo draws from the left end, so the alignment is worked out from the advance: with
            // x1 100 and an advance of 40, centred text starts at 80 and right-aligned text at 60.
            double x = m.x1 - (t.align == 0 ? ext.x_advance / 2 : t.align > 0 ? ext.x_advance : 0.0);
            cairo_move_to(cr, x, m.y1);
            cairo_show_text(cr, t.text.c_str());
            break;
        }
        }
    }
    // Glyphs at the end of the marks have no other mark after them to send them out.
    flush();
}

// Goes through the marks twice: first to define the glyph outlines, then to place the marks in
// order. No cairo is needed, and the geometry is the same as in drawEngravedPage, so a change to a
// shape belongs in both.
void engravedPageSVG(const engravingObj& eng, const engravedPageObj& page, const musicFontObj& font, std::string& out)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"";
    num(out, eng.widthPt);
    out += "pt\" height=\"";
    num(out, eng.heightPt);
    // The viewBox repeats the size in points, which makes one user unit one point and lets the
    // marks' coordinates be written as they are.
    out += "pt\" viewBox=\"0 0 ";
    num(out, eng.widthPt);
    out += " ";
    num(out, eng.heightPt);
    out += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n<defs>\n";
    std::set<std::string> used;
    for (const markObj& m : page.marks)
        if (m.kind == MKglyph && used.insert(m.glyph).second) {
            out += "<path id=\"";
            out += m.glyph;
            out += "\" d=\"";
            // The outline is already scaled to this staff space, so a full-size use below needs
            // just a position.
            out += font.svgPath(m.glyph, eng.space);
            out += "\"/>\n";
        }
    out += "</defs>\n<g fill=\"black\" stroke=\"black\" stroke-linecap=\"butt\">\n";
    // Indexed by markRoleEnum: the names must stay in the enum's order, and a new role needs an
    // entry here.
    static const char* const roles[] = {"", "staff", "bar", "stem", "ledger", "tuplet", "ending", "extender"};
    for (const markObj& m : page.marks) {
        switch (m.kind) {
        case MKglyph:
            out += "<use xlink:href=\"#";
            out += m.glyph;
            out += "\" ";
            if (m.w == 1.0) {
                out += "x=\"";
                num(out, m.x1);
                out += "\" y=\"";
                num(out, m.y1);
                out += "\"";
            } else {
                // The scale acts on the outline before the move, so the glyph shrinks about its
                // own origin. With w 0.7 at 100, 50 the outline point 10, -5 lands at 107, 46.5;
                // the other order would scale the position too.
                out += "transform=\"translate(";
                num(out, m.x1);
                out += " ";
                num(out, m.y1);
                out += ") scale(";
                num(out, m.w);
                out += ")\"";
            }
            if (m.item >= 0) {
                out += " class=\"item-";
                out += std::to_string(m.item);
                out += "\"";
            }
            // The group around the marks sets a black stroke for the lines; filled shapes switch
            // it off, or they would come out fatter.
            out += " stroke=\"none\"/>\n";
            break;
        case MKline:
            out += "<line x1=\"";
            num(out, m.x1);
            out += "\" y1=\"";
            num(out, m.y1);
            out += "\" x2=\"";
            num(out, m.x2);
            out += "\" y2=\"";
            num(out, m.y2);
            out += "\" stroke-width=\"";
            num(out, m.w);
            out += "\"";
            // The item's class is written beside a role; a line with MRnone gets no class even if
            // it has an item.
            if (m.role != MRnone) {
                out += " class=\"";
                out += roles[m.role];
                if (m.item >= 0) {
                    out += " item-";
                    out += std::to_string(m.item);
                }
                out += "\"";
            }
            out += "/>\n";
            break;
        case MKbeam:
            out += "<polygon class=\"beam\" stroke=\"none\" points=\"";
            num(out, m.x1), out += ",", num(out, m.y1), out += " ";
            num(out, m.x2), out += ",", num(out, m.y2), out += " ";
            num(out, m.x2), out += ",", num(out, m.y2 + m.w), out += " ";
            num(out, m.x1), out += ",", num(out, m.y1 + m.w);
            out += "\"/>\n";
            break;
        case MKtie: {
            // The same two curves and the same 0.72 as in tiePath, written as path data.
            double dx = m.x2 - m.x1, in = m.w * 0.72;
            out += "<path class=\"tie\" stroke=\"none\" d=\"M";
            num(out, m.x1), out += " ", num(out, m.y1), out += "C";
            num(out, m.x1 + dx * 0.25), out += " ", num(out, m.y1 + m.w), out += " ";
            num(out, m.x2 - dx * 0.25), out += " ", num(out, m.y2 + m.w), out += " ";
            num(out, m.x2), out += " ", num(out, m.y2), out += "C";
            num(out, m.x2 - dx * 0.25), out += " ", num(out, m.y2 + in), out += " ";
            num(out, m.x1 + dx * 0.25), out += " ", num(out, m.y1 + in), out += " ";
            num(out, m.x1), out += " ", num(out, m.y1), out += "Z\"/>\n";
            break;
        }
        case MKtext: {
            const textMarkObj& t = page.texts[std::size_t(m.item)];
            out += "<text";
            // item is taken up by the text's index here, so the link to a note comes from cls.
            if (!t.cls.empty()) {
                out += " class=\"";
                out += xmlText(t.cls);
                out += "\"";
            }
            out += " stroke=\"none\" x=\"";
            num(out, m.x1);
            out += "\" y=\"";
            num(out, m.y1);
            out += "\" font-family=\"";
            out += xmlText(font.textFamily);
            out += "\" font-size=\"";
            num(out, t.size);
            out += "\"";
            // The viewer measures the text in its own font and aligns it, so no width is worked
            // out here. Left alignment is SVG's default and needs no attribute.
            if (t.align == 0)
                out += " text-anchor=\"middle\"";
            else if (t.align > 0)
                out += " text-anchor=\"end\"";
            out += ">";
            out += xmlText(t.text);
            out += "</text>\n";
            break;
        }
        }
    }
    out += "</g>\n</svg>\n";
}
