// SPDX-License-Identifier: GPL-3.0-or-later
// An engraved page read back from its SVG with an XML reader: its glyphs,
// lines, beams and texts, the staves they stand on, and a fixture that
// engraves a melody text and reads its pages.
#ifndef TESTS_ENGRAVE_SVG_PAGE_H
#define TESTS_ENGRAVE_SVG_PAGE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>
#include <pugixml.hpp>

#include "engrave/engrave_file.h"
#include "score/items.h"
#include "tests/support/melody_text.h"

namespace fs = std::filesystem;


struct boxObj {
    double x0, y0, x1, y1;
};

struct useObj {
    std::string glyph;
    double x, y;
    int item;          // -1 for a glyph of no note or rest
    double scale = 1.0;
};

struct textObj {
    std::string kind;  // the first word of its class: chord, lyric, hyphen, ending, bar-number, tempo, ...
    int item;
    std::string text;
    double x, y, size;
    std::string anchor, family;
};

struct lineObj {
    std::string role;
    int item;
    double x1, y1, x2, y2;
    double width = 0;
};

struct pageObj {
    std::vector<useObj> uses;
    std::vector<lineObj> lines;
    std::vector<boxObj> beams;        // a beam's polygon as its box
    std::vector<textObj> texts;
    std::map<std::string, boxObj> glyphBox;
    // a use's box on the page
    boxObj boxOf(const useObj& u) const
    {
        boxObj g = glyphBox.at(u.glyph);
        return {u.x + g.x0 * u.scale, u.y + g.y0 * u.scale, u.x + g.x1 * u.scale, u.y + g.y1 * u.scale};
    }
};

inline int itemOfClass(const std::string& cls)
{
    std::size_t p = cls.find("item-");
    return p == std::string::npos ? -1 : std::atoi(cls.c_str() + p + 5);
}

// The box of a path's points (control points included: a little larger than the ink).
inline boxObj pathBox(const std::string& d)
{
    boxObj b = {1e9, 1e9, -1e9, -1e9};
    std::string s = d;
    for (char& c : s)
        if (std::isalpha((unsigned char)c))
            c = ' ';
    std::istringstream in(s);
    double x, y;
    while (in >> x >> y)
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    return b;
}

inline pageObj readPage(const std::string& file)
{
    pageObj p;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    pugi::xml_node svg = doc.child("svg");
    for (pugi::xml_node n : svg.child("defs").children("path"))
        p.glyphBox[n.attribute("id").value()] = pathBox(n.attribute("d").value());
    for (pugi::xml_node n : svg.child("g").children()) {
        std::string name = n.name();
        std::string cls = n.attribute("class").value();
        if (name == "use") {
            std::string href = n.attribute("xlink:href").value();
            useObj u{href.substr(1), n.attribute("x").as_double(), n.attribute("y").as_double(), itemOfClass(cls)};
            std::string tf = n.attribute("transform").value();
            if (!tf.empty())
                std::sscanf(tf.c_str(), "translate(%lf %lf) scale(%lf)", &u.x, &u.y, &u.scale);
            p.uses.push_back(u);
        } else if (name == "text") {
            p.texts.push_back({cls.substr(0, cls.find(' ')), itemOfClass(cls), n.child_value(), n.attribute("x").as_double(),
                               n.attribute("y").as_double(), n.attribute("font-size").as_double(),
                               n.attribute("text-anchor").value(), n.attribute("font-family").value()});
        } else if (name == "line") {
            p.lines.push_back({cls.substr(0, cls.find(' ')), itemOfClass(cls), n.attribute("x1").as_double(),
                               n.attribute("y1").as_double(), n.attribute("x2").as_double(), n.attribute("y2").as_double(),
                               n.attribute("stroke-width").as_double()});
        } else if (name == "polygon") {
            std::string pts = n.attribute("points").value();
            for (char& c : pts)
                if (c == ',')
                    c = ' ';
            boxObj b = pathBox(pts);
            p.beams.push_back(b);
        }
    }
    return p;
}

// The ink box of a text, measured by cairo in the face the SVG names.
inline boxObj textBox(const textObj& t)
{
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    static cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, t.family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, t.size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, t.text.c_str(), &e);
    double x = t.x - (t.anchor == "middle" ? e.x_advance / 2 : t.anchor == "end" ? e.x_advance : 0.0);
    return {x + e.x_bearing, t.y + e.y_bearing, x + e.x_bearing + e.width, t.y + e.y_bearing + e.height};
}

inline bool overlap(const boxObj& a, const boxObj& b, double by = 0.1)
{
    return a.x0 < b.x1 - by && b.x0 < a.x1 - by && a.y0 < b.y1 - by && b.y0 < a.y1 - by;
}

// The middle lines of the staves of a page and their space (distance of lines).
struct staffObj {
    double mid, space, left, right;
};

inline std::vector<staffObj> staves(const pageObj& p)
{
    std::vector<double> ys;
    std::vector<staffObj> out;
    for (const lineObj& l : p.lines)
        if (l.role == "staff")
            ys.push_back(l.y1);
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 0; i + 4 < ys.size(); i += 5) {
        staffObj s{ys[i + 2], (ys[i + 4] - ys[i]) / 4, 0, 0};
        for (const lineObj& l : p.lines)
            if (l.role == "staff" && std::fabs(l.y1 - s.mid) < 0.01)
                s.left = l.x1, s.right = l.x2;
        out.push_back(s);
    }
    return out;
}

inline const staffObj& staffOf(const std::vector<staffObj>& st, double y)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < st.size(); i++)
        if (std::fabs(st[i].mid - y) < std::fabs(st[best].mid - y))
            best = i;
    return st[best];
}

struct EngravedSvg : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/engraved_svg.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The melody of the text engraved to SVG pages, read back.
    std::vector<pageObj> engrave(const std::string& text, bool bass = false)
    {
        musicItem* m = chainOf(text);
        engraveOptsObj o;
        o.bassClef = bass;
        o.title = "Test";
        o.tempo = 120;
        std::string said;
        std::string name = (dir / "t.svg").string();
        // no page of an earlier engraving is read back
        for (const fs::directory_entry& f : fs::directory_iterator(dir))
            fs::remove(f.path());
        EXPECT_EQ(engraveFile(m, name.c_str(), o, 300, said), 0);
        delete m;
        std::vector<pageObj> pages;
        if (fs::exists(name)) {
            pages.push_back(readPage(name));
        } else {
            for (int i = 1; fs::exists(dir / ("t-" + std::to_string(i) + ".svg")); i++)
                pages.push_back(readPage((dir / ("t-" + std::to_string(i) + ".svg")).string()));
        }
        return pages;
    }
};

// The chain positions of the notes of a text, in order.
inline std::vector<int> notePositions(const std::string& text)
{
    musicItem* m = chainOf(text);
    std::vector<int> pos;
    int i = 0;
    for (musicItem* p = m; p; p = p->next(), i++)
        if (p->type() == Tnote)
            pos.push_back(i);
    delete m;
    return pos;
}

#endif
