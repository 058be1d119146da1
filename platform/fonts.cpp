// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console_fonts.h"
#include "platform/core.h"

namespace plat {

namespace {

// The console fonts are built into the program: filled in on first use.
struct BitmapSlot {
    BitmapFont font;
    // Set before the fill, so the copy and its trace line run once per slot, until unloadFonts
    // puts a fresh slot in its place.
    bool tried = false;
};

BitmapSlot& slot8() { static BitmapSlot s; return s; }
BitmapSlot& slot14() { static BitmapSlot s; return s; }

// H comes from the bound of the glyph table passed in, so the table itself fixes both the height
// and the bytes copied per glyph.
template <int H>
const BitmapFont* bitmap(BitmapSlot& s, const unsigned char (&glyphs)[256][H])
{
    if (!s.tried) {
        s.tried = true;
        // Cells are 16 bytes high in both fonts; clearing first leaves rows H to 15 blank.
        std::memset(&s.font, 0, sizeof s.font);
        s.font.height = H;
        for (int c = 0; c < 256; ++c)
            std::memcpy(s.font.glyph[c], glyphs[c], H);
        traceStartup(H == 8 ? "8 x 8 font read" : "8 x 14 font read");
    }
    return &s.font;
}

struct StrokeSlot {
    // Entry 0 is the space (32) and entry 94 is '~' (126).
    StrokeGlyph glyphs[95];
    bool tried = false;
    bool ok = false;
};
StrokeSlot& strokes() { static StrokeSlot s; return s; }

// The file holds one record per glyph, in character order from the space:
// a 5-column number, a 3-column count of coordinate pairs (the first pair is
// the left and right bound), then the pairs as letters offset from 'R'; " R"
// lifts the pen.  Long records continue on the next line.
bool parseStrokeFile(const std::string& path, StrokeSlot& s)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);

    std::size_t i = 0;
    int g = 0;
    auto skipNewlines = [&] {
        while (i < text.size() && (text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    while (g < 95) {
        skipNewlines();
        // A record header takes 8 characters; a file that ends inside one fails as a whole.
        if (i + 8 > text.size())
            return false;
        int count = std::atoi(text.substr(i + 5, 3).c_str());
        i += 8;
        if (count < 1)
            return false;
        std::vector<std::pair<int, int>> pts;
        for (int k = 0; k < count; ++k) {
            skipNewlines();
            if (i + 2 > text.size())
                return false;
            pts.push_back({text[i] - 'R', text[i + 1] - 'R'});
            i += 2;
        }
        StrokeGlyph& sg = s.glyphs[g];
        // For the pair "MW" the bounds are -5 and 5, an advance of 10 units.
        sg.left = pts[0].first;
        sg.right = pts[0].second;
        bool penUp = true;
        int px = 0, py = 0;
        for (std::size_t k = 1; k < pts.size(); ++k) {
            // As offsets from 'R', the pen lift " R" is the pair (-32, 0).
            if (pts[k].first == ' ' - 'R' && pts[k].second == 'R' - 'R') {
                penUp = true;
                continue;
            }
            // The first point after a lift only places the pen: A, B, lift, C, D gives the
            // segments A-B and C-D.
            if (!penUp)
                sg.segs.push_back({(signed char)px, (signed char)py,
                                   (signed char)pts[k].first, (signed char)pts[k].second});
            px = pts[k].first;
            py = pts[k].second;
            penUp = false;
        }
        ++g;
    }
    return true;
}

} // namespace

const char* strokeFontPath()
{
    const char* e = std::getenv("MELODECK_HERSHEY");
    // An empty variable counts as unset.
    return e && *e ? e : "/usr/share/hershey-fonts/futural.jhf";
}

const BitmapFont* font8x8() { return bitmap(slot8(), consoleFont8); }
const BitmapFont* font8x14() { return bitmap(slot14(), consoleFont14); }

bool loadStrokeFont()
{
    StrokeSlot& s = strokes();
    // A failure is remembered too: later calls return false without reading the file or printing
    // the message again.
    if (!s.tried) {
        s.tried = true;
        s.ok = parseStrokeFile(strokeFontPath(), s);
        traceStartup("stroke font read");
        if (!s.ok) {
            // The parse may have stopped halfway, so the glyphs already filled are emptied again.
            for (auto& g : s.glyphs)
                g = StrokeGlyph();
            std::fprintf(stderr, "Melodeck: cannot read font file %s\n", strokeFontPath());
        }
    }
    return s.ok;
}

const StrokeGlyph* strokeGlyph(unsigned char c)
{
    StrokeSlot& s = strokes();
    // Does not load by itself; the answer stays null until loadStrokeFont has succeeded.
    if (!s.ok || c < 32 || c > 126)
        return nullptr;
    return &s.glyphs[c - 32];
}

void unloadFonts()
{
    // Font pointers handed out earlier still point into these slots, but their contents are wiped
    // here.
    slot8() = BitmapSlot();
    slot14() = BitmapSlot();
    strokes() = StrokeSlot();
}

} // namespace plat
