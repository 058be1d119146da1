#include "platform/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/core.h"

namespace plat {

namespace {

struct Psf {
    int height = 0;
    int count = 0;
    std::vector<unsigned char> glyphs;             // count * height bytes
    std::vector<std::vector<unsigned>> unicode;    // per glyph, when the file has a table
};

bool readGz(const std::string& path, std::vector<unsigned char>& out)
{
    gzFile g = gzopen(path.c_str(), "rb");
    if (!g)
        return false;
    unsigned char buf[8192];
    int n;
    while ((n = gzread(g, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(g);
    return ok;
}

// PSF version 1: magic 36h 04h, mode, height; 256 or 512 glyphs; an optional
// table of 16-bit Unicode values per glyph, each list ended by FFFFh.
bool readPsf(const std::string& path, Psf& p)
{
    std::vector<unsigned char> d;
    if (!readGz(path, d) || d.size() < 4 || d[0] != 0x36 || d[1] != 0x04)
        return false;
    int mode = d[2];
    p.height = d[3];
    p.count = (mode & 1) ? 512 : 256;
    std::size_t body = std::size_t(p.count) * p.height;
    if (p.height < 1 || p.height > 16 || d.size() < 4 + body)
        return false;
    p.glyphs.assign(d.begin() + 4, d.begin() + 4 + body);
    if (mode & 2) {
        p.unicode.resize(p.count);
        std::size_t i = 4 + body;
        for (int g = 0; g < p.count && i + 1 < d.size(); ++g) {
            bool seq = false;
            while (i + 1 < d.size()) {
                unsigned u = d[i] | (d[i + 1] << 8);
                i += 2;
                if (u == 0xFFFF)
                    break;
                if (u == 0xFFFE)
                    seq = true;   // combining sequences follow: not single characters
                else if (!seq)
                    p.unicode[g].push_back(u);
            }
        }
    }
    return true;
}

int glyphFor(const Psf& p, unsigned u)
{
    for (int g = 0; g < int(p.unicode.size()); ++g)
        for (unsigned v : p.unicode[g])
            if (v == u)
                return g;
    return -1;
}

struct BitmapSlot {
    BitmapFont font;
    bool tried = false;
    bool ok = false;
};

// The IBM glyphs come in code-page-865 order, which differs from 437 only at
// 9Bh, 9Dh and AFh; those three are taken from the Unicode-indexed font.
bool loadConsoleFont(BitmapSlot& s, int height)
{
    std::string dir = consoleFontDir();
    std::string main = dir + "/cp865-8x" + std::to_string(height) + ".psf.gz";
    std::string uni = dir + "/Uni1-VGA" + std::to_string(height) + ".psf.gz";
    Psf a, b;
    if (!readPsf(main, a) || a.height != height) {
        std::fprintf(stderr, "Melodeck: cannot read font file %s\n", main.c_str());
        return false;
    }
    if (!readPsf(uni, b) || b.height != height) {
        std::fprintf(stderr, "Melodeck: cannot read font file %s\n", uni.c_str());
        return false;
    }
    std::memset(&s.font, 0, sizeof s.font);
    s.font.height = height;
    for (int c = 0; c < 256; ++c)
        std::memcpy(s.font.glyph[c], &a.glyphs[std::size_t(c) * height], height);
    static const struct { int code; unsigned uni; } fixes[] = {
        {0x9B, 0x00A2}, {0x9D, 0x00A5}, {0xAF, 0x00BB}};
    for (auto& f : fixes) {
        int g = glyphFor(b, f.uni);
        if (g < 0) {
            std::fprintf(stderr, "Melodeck: font file %s lacks U+%04X\n", uni.c_str(), f.uni);
            return false;
        }
        std::memcpy(s.font.glyph[f.code], &b.glyphs[std::size_t(g) * height], height);
    }
    return true;
}

BitmapSlot& slot8() { static BitmapSlot s; return s; }
BitmapSlot& slot14() { static BitmapSlot s; return s; }

const BitmapFont* bitmap(BitmapSlot& s, int height)
{
    if (!s.tried) {
        s.tried = true;
        s.ok = loadConsoleFont(s, height);
        traceStartup(height == 8 ? "8 x 8 font read" : "8 x 14 font read");
    }
    return s.ok ? &s.font : nullptr;
}

struct StrokeSlot {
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
        sg.left = pts[0].first;
        sg.right = pts[0].second;
        bool penUp = true;
        int px = 0, py = 0;
        for (std::size_t k = 1; k < pts.size(); ++k) {
            if (pts[k].first == ' ' - 'R' && pts[k].second == 'R' - 'R') {
                penUp = true;
                continue;
            }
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

const char* consoleFontDir()
{
    const char* e = std::getenv("MELODECK_FONTDIR");
    return e && *e ? e : "/usr/share/consolefonts";
}

const char* strokeFontPath()
{
    const char* e = std::getenv("MELODECK_HERSHEY");
    return e && *e ? e : "/usr/share/hershey-fonts/futural.jhf";
}

const BitmapFont* font8x8() { return bitmap(slot8(), 8); }
const BitmapFont* font8x14() { return bitmap(slot14(), 14); }

bool loadStrokeFont()
{
    StrokeSlot& s = strokes();
    if (!s.tried) {
        s.tried = true;
        s.ok = parseStrokeFile(strokeFontPath(), s);
        traceStartup("stroke font read");
        if (!s.ok) {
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
    if (!s.ok || c < 32 || c > 126)
        return nullptr;
    return &s.glyphs[c - 32];
}

void unloadFonts()
{
    slot8() = BitmapSlot();
    slot14() = BitmapSlot();
    strokes() = StrokeSlot();
}

} // namespace plat
