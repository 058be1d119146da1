// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface and its BGI-named operations.  Everything is clipped
// to the 640 x 350 screen: no operation reads or writes outside it, whatever
// its coordinates.
#include "platform/graphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core.h"
#include "platform/fonts.h"

// These arrays act as tokens: registerbgidriver and registerbgifont compare addresses, not text,
// so a caller must pass the arrays themselves and not an equal string.
char EGAVGA_driver[] = "EGAVGA";
char sansserif_font[] = "SANS";
char small_font[] = "LITT";

namespace plat {

namespace {

// The one drawing state shared by the BGI calls. The setters change it, the drawing calls read it,
// and setgraphmode puts it back to these defaults except for graphmode and result.
struct GState {
    int color = WHITE;
    int linestyle = SOLID_LINE;
    // Holds the 16-bit mask in force for the predefined styles too, because setlinestyle looks it
    // up; rawLine sees only the mask and not the style number.
    unsigned linepattern = 0xFFFF;
    int thickness = NORM_WIDTH;
    int writemode = COPY_MODE;
    int fillpattern = SOLID_FILL;
    int fillcolor = WHITE;
    unsigned char userfill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int font = DEFAULT_FONT;
    int direction = HORIZ_DIR;
    int charsize = 1;
    int cpx = 0, cpy = 0;
    // The last error stays here until graphresult fetches it; a later call that succeeds does not
    // clear it.
    int result = grOk;
    int graphmode = EGA64HI;
};

GState& gs()
{
    static GState s;
    return s;
}

// Fill patterns 2 to 11, one byte per row, leftmost pixel in bit 7; they
// repeat every 8 pixels from the screen origin.
const unsigned char fillMasks[12][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                              // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},      // solid
    {0xFF, 0xFF, 0, 0, 0, 0, 0, 0},                        // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},      // light slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},      // heavy slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},      // heavy back slashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},      // light back slashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},      // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},      // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},      // interleaved
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},      // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},      // close dots
};

// Indexed by line style; a user style takes its own mask instead. The top bit is the first pixel,
// so 0xF878 draws 5 pixels, skips 4, draws 4 and skips 3.
const unsigned linePatterns[4] = {0xFFFF, 0xCCCC, 0xF878, 0xF8F8};

// Takes long long so that sums past the range of int can be tested before they are used as an
// index.
inline bool onScreen(long long x, long long y)
{
    return x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H;
}

// A line-drawing pixel: honours the write mode.
inline void plotLine(long long x, long long y, int color, int mode)
{
    if (!onScreen(x, y))
        return;
    std::uint8_t& p = video().pix[y][x];
    // Both operands stay within 0 to 15, so the result does too, and a second identical XOR brings
    // the old colour back.
    if (mode == XOR_MODE)
        p ^= std::uint8_t(color & 15);
    else
        p = std::uint8_t(color & 15);
}

// Draws the line pixel by pixel, visiting only the steps that can fall on
// the screen.  Step i of the major axis lies at the minor coordinate
// rounded from the exact line, so the pixels follow from the end points
// alone and drawing the same line again touches the same pixels.
void rawLine(long long x1, long long y1, long long x2, long long y2, int color, int mode,
             unsigned pattern, int thickness)
{
    long long dx = x2 - x1, dy = y2 - y1;
    long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // The longer axis is stepped one pixel at a time, which leaves no gaps; an exact diagonal
    // counts as x-major.
    bool xMajor = adx >= ady;
    long long major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    long long m0 = xMajor ? x1 : y1, n0 = xMajor ? y1 : x1;
    int ms = xMajor ? sx : sy, ns = xMajor ? sy : sx;
    long long limit = xMajor ? SCREEN_W - 1 : SCREEN_H - 1;

    // only the steps i in [0, major] whose major coordinate m0 + ms * i is on the screen
    long long lo, hi;
    // Going from x = -100 to 700, lo is 100 and hi is 739, so 640 steps are visited instead of
    // 801. A line wholly to one side gives lo > hi and the loop does not run.
    if (ms > 0) {
        lo = std::max(0LL, -m0);
        hi = std::min(major, limit - m0);
    } else {
        lo = std::max(0LL, m0 - limit);
        hi = std::min(major, m0);
    }
    // A thick line is three pixels wide across the minor axis: the exact pixel and one on either
    // side. Its ends are not lengthened.
    int half = thickness >= 3 ? 1 : 0;
    for (long long i = lo; i <= hi; ++i) {
        // The mask is indexed by the step from the first end point, not from the first visible
        // pixel, so clipping does not shift the dashes.
        if (!((pattern >> (15 - (i & 15))) & 1))
            continue;
        // This is i * minor / major rounded to nearest, halves upwards: with major 4 and minor 1
        // the offsets are 0, 0, 1, 1, 1. The product can pass 64 bits when the end points span the
        // whole int range, hence the 128-bit type. A single point has major 0 and must not reach
        // the division.
        long long n = major == 0 ? 0 : (long long)(((__int128)2 * i * minor + major) / ((__int128)2 * major));
        long long m = m0 + ms * i;
        long long nn = n0 + ns * n;
        for (int k = -half; k <= half; ++k) {
            if (xMajor)
                plotLine(m, nn + k, color, mode);
            else
                plotLine(nn + k, m, color, mode);
        }
    }
}

void stateLine(long long x1, long long y1, long long x2, long long y2)
{
    GState& g = gs();
    rawLine(x1, y1, x2, y2, g.color, g.writemode, g.linepattern, g.thickness);
    touched();
}

// The outline of a box as the union of its sides, so that every pixel is
// written once (an XOR outline inverts its corners too).  sides: 1 top,
// 2 bottom, 4 left, 8 right.
void outline(long long l, long long t, long long r, long long b, int sides)
{
    GState& g = gs();
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Patterned sides are drawn as separate lines, each starting its mask afresh at its left or
    // top end.
    if (g.linestyle != SOLID_LINE) {
        if (sides & 1) stateLine(l, t, r, t);
        if (sides & 2) stateLine(l, b, r, b);
        if (sides & 4) stateLine(l, t, l, b);
        if (sides & 8) stateLine(r, t, r, b);
        return;
    }
    long long h = g.thickness >= 3 ? 1 : 0;
    // Rows are clipped before the loop, so a huge box costs no more than the height of the screen.
    long long y0 = std::max(0LL, t - h), y1 = std::min<long long>(SCREEN_H - 1, b + h);
    for (long long y = y0; y <= y1; ++y) {
        struct Iv { long long a, b; } iv[3];
        int n = 0;
        bool inTop = (sides & 1) && y >= t - h && y <= t + h;
        bool inBottom = (sides & 2) && y >= b - h && y <= b + h;
        if (inTop || inBottom) {
            // Thick sides overlap here. With l = 10 and r = 20, the row above t gets 10 to 20,
            // while row t gets 10 to 20, 9 to 11 and 19 to 21, which merge into 9 to 21.
            iv[n++] = {l, r};
        }
        if (y >= t && y <= b) {
            if (sides & 4) iv[n++] = {l - h, l + h};
            if (sides & 8) iv[n++] = {r - h, r + h};
        }
        for (int i = 1; i < n; ++i)   // at most three intervals: insertion sort by start
            for (int k = i; k > 0 && iv[k].a < iv[k - 1].a; --k)
                std::swap(iv[k], iv[k - 1]);
        // merge overlapping intervals, then plot each once
        long long curL = 0, curR = -2;
        bool have = false;
        auto flush = [&] {
            if (!have)
                return;
            long long a = std::max(0LL, curL), c = std::min<long long>(SCREEN_W - 1, curR);
            for (long long x = a; x <= c; ++x)
                plotLine(x, y, g.color, g.writemode);
        };
        for (int k = 0; k < n; ++k) {
            // Intervals that overlap or just touch are joined. When l equals r the left and right
            // sides fall together and are still plotted once, which an XOR outline depends on.
            if (have && iv[k].a <= curR + 1) {
                curR = std::max(curR, iv[k].b);
            } else {
                flush();
                curL = iv[k].a;
                curR = iv[k].b;
                have = true;
            }
        }
        // The last interval is still pending when the loop ends; with no intervals on the row this
        // does nothing.
        flush();
    }
    touched();
}

// Stroke font scale: pixels of capital height per size 1 to 10, over the
// font's 21 units from cap top to base line.  The text cell starts 5 units
// above the cap top.
const int sansCaps[10] = {10, 16, 20, 24, 30, 36, 42, 48, 54, 60};
const int smallCaps[10] = {2, 4, 5, 7, 9, 10, 12, 14, 15, 17};
// Font units: the cap top is at -12, so the cell runs from -17 to 9, 26 units in all.
constexpr int CELL_TOP = -17;
constexpr int BASE_LINE = 9;

bool strokeFont(int font) { return font == SMALL_FONT || font == SANS_SERIF_FONT; }

double strokeScale(int font, int size)
{
    // Sizes outside 1 to 10 take the nearest end of the table.
    int s = std::clamp(size, 1, 10) - 1;
    return (font == SMALL_FONT ? smallCaps[s] : sansCaps[s]) / 21.0;
}

// A character without a glyph advances by the width of a space, and by 0 while the stroke font is
// not loaded. Measuring and drawing both use this, so they agree.
int strokeAdvance(unsigned char c)
{
    const StrokeGlyph* g = strokeGlyph(c);
    if (!g)
        g = strokeGlyph(' ');
    return g ? g->right - g->left : 0;
}

int textWidthOf(const char* s)
{
    GState& g = gs();
    if (!s)
        return 0;
    int n = int(std::strlen(s));
    if (strokeFont(g.font)) {
        // Advances are summed in font units and rounded once at the end, so rounding errors do not
        // add up along the string.
        long units = 0;
        for (int i = 0; i < n; ++i)
            units += strokeAdvance((unsigned char)s[i]);
        return int(std::lround(units * strokeScale(g.font, g.charsize)));
    }
    return n * 8 * g.charsize;
}

void drawText(long long x, long long y, const char* s)
{
    GState& g = gs();
    if (!s)
        return;
    if (strokeFont(g.font)) {
        double sc = strokeScale(g.font, g.charsize);
        long units = 0;
        for (const char* p = s; *p; ++p) {
            unsigned char c = (unsigned char)*p;
            const StrokeGlyph* gl = strokeGlyph(c);
            if (gl) {
                for (const auto& seg : gl->segs) {
                    // Each x is scaled from the running total of units, and the glyph's left bound
                    // lands on the pen position. The cell top lands on y, so y is the top of the
                    // text and not its base line.
                    auto px = [&](int gx) { return x + std::lround((units + gx - gl->left) * sc); };
                    auto py = [&](int gy) { return y + std::lround((gy - CELL_TOP) * sc); };
                    // Stroke text takes only the colour from the state: it is drawn solid, thin
                    // and in copy mode whatever line style or write mode is set.
                    rawLine(px(seg.x1), py(seg.y1), px(seg.x2), py(seg.y2), g.color, COPY_MODE,
                            0xFFFF, NORM_WIDTH);
                }
            }
            units += strokeAdvance(c);
        }
    } else {
        const BitmapFont* f = font8x8();
        if (!f)
            return;
        int sz = g.charsize;
        long long cx = x;
        for (const char* p = s; *p; ++p, cx += 8 * sz) {
            // Cells only move to the right, so nothing after this one can be visible either.
            if (cx >= SCREEN_W || y >= SCREEN_H)
                break;
            // A cell wholly left of the screen is skipped, but cx still advances, since later
            // characters may be visible.
            if (cx + 8 * sz <= 0 || y + 8 * sz <= 0)
                continue;
            const unsigned char* rows = f->glyph[(unsigned char)*p];
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (rows[r] & (0x80 >> c))
                        for (int dy = 0; dy < sz; ++dy)
                            for (int dx = 0; dx < sz; ++dx) {
                                long long X = cx + c * sz + dx, Y = y + r * sz + dy;
                                // Only the set bits are painted; the background shows through
                                // between them.
                                if (onScreen(X, Y))
                                    video().pix[Y][X] = std::uint8_t(g.color & 15);
                            }
        }
    }
    touched();
}

int clampInt(long long v)
{
    // Keeps relative moves and text advances within int, where plain addition could overflow.
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

void resetGraphicsState()
{
    // An error not yet fetched by graphresult must survive the reset, as must the mode that
    // initgraph stored just before it called setgraphmode.
    int mode = gs().graphmode;
    int result = gs().result;
    gs() = GState();
    gs().graphmode = mode;
    gs().result = result;
}

} // namespace plat

using namespace plat;

int registerbgidriver(void* driver)
{
    if (driver != EGAVGA_driver) {
        gs().result = grInvalidDriver;
        return grInvalidDriver;
    }
    return EGA64;
}

int registerbgifont(void* font)
{
    if (font != sansserif_font && font != small_font) {
        gs().result = grInvalidFont;
        return grInvalidFont;
    }
    // Both font tokens stand for the same stroke glyphs; they differ only in the scale table that
    // strokeScale picks.
    if (!loadStrokeFont()) {
        gs().result = grFontNotFound;
        return grFontNotFound;
    }
    return font == sansserif_font ? SANS_SERIF_FONT : SMALL_FONT;
}

void initgraph(int* graphdriver, int* graphmode, const char*)
{
    // A null driver pointer means DETECT. Detection also overrides the mode the caller asked for.
    int d = graphdriver ? *graphdriver : DETECT;
    int m = graphmode ? *graphmode : EGA64HI;
    if (d == DETECT) {
        d = EGA64;
        m = EGA64HI;
    }
    int err = grOk;
    if (!backend()->graphicsAvailable())
        err = grNotDetected;
    else if (d != EGA && d != EGA64)
        err = grInvalidDriver;
    else if (m != EGA64HI)
        err = grInvalidMode;
    else if (!font8x8())
        err = grFontNotFound;
    // The error is reported twice, through graphresult and in *graphdriver. The screen and the
    // caller's mode are left as they were.
    if (err != grOk) {
        gs().result = err;
        if (graphdriver)
            *graphdriver = err;
        return;
    }
    if (graphdriver)
        *graphdriver = d;
    if (graphmode)
        *graphmode = m;
    // Stored here because setgraphmode does not record its argument; its reset keeps this value.
    gs().graphmode = m;
    setgraphmode(m);
}

int graphresult()
{
    // Reading clears the error, so a caller that needs the code twice must keep it; a second call
    // gives grOk.
    int r = gs().result;
    gs().result = grOk;
    return r;
}

const char* grapherrormsg(int errorcode)
{
    switch (errorcode) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialized";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grNoScanMem: return "Out of memory in scan fill";
    case grNoFloodMem: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    case grInvalidVersion: return "Invalid version number";
    default: return "Graphics error";
    }
}

void closegraph()
{
    restorecrtmode();
}

int getgraphmode()
{
    return gs().graphmode;
}

void restorecrtmode()
{
    // The pixels are left in place; setgraphmode is what clears them on the way back to graphics.
    video().graphics = false;
    resetConsole();
    touched();
}

// Entering graphics mode blanks the screen and drops colour, line style, fill, font and position
// to their defaults, so callers must set them again afterwards. An unsupported mode changes
// nothing but the error code.
void setgraphmode(int mode)
{
    if (mode != EGA64HI) {
        gs().result = grInvalidMode;
        return;
    }
    video().graphics = true;
    std::memset(video().pix, 0, sizeof video().pix);
    resetGraphicsState();
    touched();
}

int getmaxx() { return SCREEN_W - 1; }
int getmaxy() { return SCREEN_H - 1; }

void cleardevice()
{
    std::memset(video().pix, 0, sizeof video().pix);
    // Clearing also moves the current position to the top left corner; colours and styles stay.
    gs().cpx = gs().cpy = 0;
    touched();
}

// Only the low four bits count: 17 becomes 1.
void setcolor(int color) { gs().color = color & 15; }
int getcolor() { return gs().color; }

void setlinestyle(int linestyle, unsigned upattern, int thickness)
{
    GState& g = gs();
    // A bad style or thickness rejects the whole call, and the earlier line settings stay in
    // force.
    if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE ||
        (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        g.result = grError;
        return;
    }
    g.linestyle = linestyle;
    g.linepattern = linestyle == USERBIT_LINE ? (upattern & 0xFFFF) : linePatterns[linestyle];
    g.thickness = thickness;
}

void setwritemode(int mode)
{
    // Other values are ignored, with no error for graphresult.
    if (mode == COPY_MODE || mode == XOR_MODE)
        gs().writemode = mode;
}

void line(int x1, int y1, int x2, int y2)
{
    stateLine(x1, y1, x2, y2);
}

void lineto(int x, int y)
{
    GState& g = gs();
    stateLine(g.cpx, g.cpy, x, y);
    g.cpx = x;
    g.cpy = y;
}

void linerel(int dx, int dy)
{
    GState& g = gs();
    int x = clampInt((long long)g.cpx + dx), y = clampInt((long long)g.cpy + dy);
    stateLine(g.cpx, g.cpy, x, y);
    g.cpx = x;
    g.cpy = y;
}

void rectangle(int left, int top, int right, int bottom)
{
    // 15 is 1 + 2 + 4 + 8, all four sides.
    outline(left, top, right, bottom, 15);
}

void moveto(int x, int y)
{
    gs().cpx = x;
    gs().cpy = y;
}

void moverel(int dx, int dy)
{
    GState& g = gs();
    g.cpx = clampInt((long long)g.cpx + dx);
    g.cpy = clampInt((long long)g.cpy + dy);
}

int getx() { return gs().cpx; }
int gety() { return gs().cpy; }

void setfillstyle(int pattern, int color)
{
    GState& g = gs();
    // USER_FILL is accepted here and uses the last pattern given to setfillpattern, or solid if
    // there was none since the last reset.
    if (pattern < EMPTY_FILL || pattern > USER_FILL) {
        g.result = grError;
        return;
    }
    g.fillpattern = pattern;
    g.fillcolor = color & 15;
}

void setfillpattern(const char* upattern, int color)
{
    GState& g = gs();
    // Reads exactly 8 bytes, one per row; a null pointer keeps the earlier pattern but still
    // selects it.
    if (upattern)
        std::memcpy(g.userfill, upattern, 8);
    g.fillpattern = USER_FILL;
    g.fillcolor = color & 15;
}

void bar(int left, int top, int right, int bottom)
{
    GState& g = gs();
    long long l = left, t = top, r = right, b = bottom;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Clipping comes after the corners are put in order and before a pixel is touched, because the
    // rows below are written without further checks.
    l = std::max(0LL, l);
    t = std::max(0LL, t);
    r = std::min<long long>(SCREEN_W - 1, r);
    b = std::min<long long>(SCREEN_H - 1, b);
    if (l > r || t > b)
        return;
    const unsigned char* pat = g.fillpattern == USER_FILL ? g.userfill : fillMasks[g.fillpattern];
    // A bar overwrites both the set and the clear bits, the clear ones with colour 0, and ignores
    // the write mode.
    std::uint8_t fg = std::uint8_t(g.fillcolor), bg = 0;
    for (long long y = t; y <= b; ++y) {
        std::uint8_t* row = video().pix[y];
        unsigned char p = pat[y & 7];
        // A row of one colour is filled in one go, which covers solid and empty fills entirely and
        // the blank rows of the others.
        if (p == 0xFF || p == 0) {
            std::memset(row + l, p ? fg : bg, std::size_t(r - l + 1));
            continue;
        }
        for (long long x = l; x <= r; ++x)
            row[x] = (p & (0x80 >> (x & 7))) ? fg : bg;
    }
    touched();
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag)
{
    bar(left, top, right, bottom);
    // Widened to long long so that adding the depth below cannot overflow.
    long long l = std::min(left, right), r = std::max(left, right);
    long long t = std::min(top, bottom), b = std::max(top, bottom);
    // the front face is always outlined whole; the top flag only adds the
    // receding top when the bar has depth
    outline(l, t, r, b, 15);
    // Depth recedes up and to the right: a bar from (10, 50) to (30, 90) with depth 5 gets edges
    // from (30, 90) to (35, 85) and on up to (35, 45).
    if (depth > 0) {
        long long d = depth;
        stateLine(r, b, r + d, b - d);
        stateLine(r + d, b - d, r + d, t - d);
        if (topflag) {
            stateLine(l, t, l + d, t - d);
            stateLine(l + d, t - d, r + d, t - d);
            stateLine(r, t, r + d, t - d);
        }
    }
}

void putpixel(int x, int y, int color)
{
    if (!onScreen(x, y))
        return;
    video().pix[y][x] = std::uint8_t(color & 15);
    touched();
}

unsigned getpixel(int x, int y)
{
    // Off the screen the answer is 0, the same as for a pixel of colour 0.
    return onScreen(x, y) ? video().pix[y][x] : 0;
}

namespace {

// Eight pixels of colour numbers in one 64-bit word, leftmost pixel in the
// lowest byte (the order of the screen in memory).
inline std::uint64_t load8(const std::uint8_t* p)
{
    // The copy avoids an unaligned or wrongly typed access. The stated pixel order needs a
    // little-endian machine, and gather and Spread both rely on it.
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// Spreads the bits of a plane byte into the low bit of eight bytes.
struct Spread {
    // Entry 0x80 is 1, the leftmost pixel in the lowest byte; entry 0x01 has only bit 56 set, the
    // rightmost pixel.
    std::uint64_t t[256];
    constexpr Spread() : t()
    {
        for (int b = 0; b < 256; ++b) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i))
                    v |= std::uint64_t(1) << (8 * i);
            t[b] = v;
        }
    }
};
constexpr Spread spread;

// Gathers the low bits of eight bytes into a plane byte.
inline unsigned char gather(std::uint64_t v)
{
    // The mask keeps bit 0 of each byte. The multiplier has bits at 0, 9, 18 up to 63, so the bit
    // of pixel k, at 8k, is also moved to 63 - k; pixel 0 ends up as 0x80 after the shift. The
    // partial products fall on different bits, so no carry disturbs them.
    return (unsigned char)(((v & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
}

// Width and height of an image of the rectangle, 0 when too large for the
// image header's 16-bit words.
bool imageDims(int left, int top, int right, int bottom, long long& w, long long& h)
{
    w = (long long)right - left;
    h = (long long)bottom - top;
    // Both edges belong to the image, hence the + 1. The header stores size minus one, so 65536
    // still fits as 0xFFFF.
    w = (w < 0 ? -w : w) + 1;
    h = (h < 0 ? -h : h) + 1;
    return w <= 65536 && h <= 65536;
}

} // namespace

unsigned imagesize(int left, int top, int right, int bottom)
{
    long long w, h;
    if (!imageDims(left, top, right, bottom, w, h))
        return 0;
    // A 4-byte header, then four planes of whole bytes for each row: a 10 x 5 image needs 4 + 4 *
    // 5 * 2 = 44 bytes.
    unsigned long long n = 4ULL + 4ULL * h * ((w + 7) / 8);
    return n > UINT_MAX ? 0 : unsigned(n);
}

void getimage(int left, int top, int right, int bottom, void* bitmap)
{
    long long w, h;
    // When refused, the buffer is left untouched; otherwise it must hold the number of bytes
    // imagesize gives for the same corners.
    if (!bitmap || !imageDims(left, top, right, bottom, w, h) || imagesize(left, top, right, bottom) == 0)
        return;
    long long l = std::min(left, right), t = std::min(top, bottom);
    unsigned char* out = static_cast<unsigned char*>(bitmap);
    out[0] = (unsigned char)((w - 1) & 0xFF);
    out[1] = (unsigned char)(((w - 1) >> 8) & 0xFF);
    out[2] = (unsigned char)((h - 1) & 0xFF);
    out[3] = (unsigned char)(((h - 1) >> 8) & 0xFF);
    long long bw = (w + 7) / 8;
    unsigned char* p = out + 4;
    for (long long yy = 0; yy < h; ++yy, p += 4 * bw) {
        // Zeroing the row first gives the parts off the screen colour 0, and lets the single-pixel
        // path below only set bits.
        std::memset(p, 0, std::size_t(4 * bw));
        long long y = t + yy;
        if (y < 0 || y >= SCREEN_H)
            continue;
        long long x0 = std::max(0LL, -l), x1 = std::min(w, SCREEN_W - l);   // visible columns
        const std::uint8_t* row = video().pix[y];
        for (long long xx = x0; xx < x1; ++xx) {
            // Takes eight pixels at once where they fill a whole plane byte. The alignment that
            // counts is the column within the image, not the one on the screen.
            if ((xx & 7) == 0 && xx + 8 <= x1) {
                std::uint64_t v = load8(row + l + xx);
                long long byte = xx >> 3;
                p[byte] = gather(v);
                // Shifting by the plane number brings that colour bit down to bit 0, the one
                // gather picks.
                p[bw + byte] = gather(v >> 1);
                p[2 * bw + byte] = gather(v >> 2);
                p[3 * bw + byte] = gather(v >> 3);
                // With the loop's own increment this moves on by eight.
                xx += 7;
                continue;
            }
            std::uint8_t c = row[l + xx];
            if (!c)
                continue;
            unsigned char bit = (unsigned char)(0x80 >> (xx & 7));
            long long byte = xx >> 3;
            if (c & 1) p[byte] |= bit;
            if (c & 2) p[bw + byte] |= bit;
            if (c & 4) p[2 * bw + byte] |= bit;
            if (c & 8) p[3 * bw + byte] |= bit;
        }
    }
}

void putimage(int left, int top, const void* bitmap, int op)
{
    if (!bitmap || op < COPY_PUT || op > NOT_PUT)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(bitmap);
    // The size comes from the header that getimage wrote, so the buffer must hold a complete image
    // of that size.
    long long w = (in[0] | (in[1] << 8)) + 1LL;
    long long h = (in[2] | (in[3] << 8)) + 1LL;
    long long bw = (w + 7) / 8;
    const unsigned char* p = in + 4;
    // With left = -3 and a width of 10, columns 3 to 9 are drawn; the image is cut and not moved.
    long long x0 = std::max(0LL, -(long long)left), x1 = std::min(w, SCREEN_W - (long long)left);
    for (long long yy = 0; yy < h; ++yy, p += 4 * bw) {
        long long y = (long long)top + yy;
        // Rows above the screen are skipped while p still advances in the loop header; below the
        // screen no later row can be visible, so the loop ends.
        if (y < 0)
            continue;
        if (y >= SCREEN_H)
            break;
        std::uint8_t* row = video().pix[y];
        for (long long xx = x0; xx < x1; ++xx) {
            long long byte = xx >> 3;
            if ((xx & 7) == 0 && xx + 8 <= x1) {
                // Plane n supplies bit n of the colour: with 0x80 in planes 0 and 2 and 0 in the
                // others, the first pixel gets colour 5.
                std::uint64_t c = spread.t[p[byte]] | (spread.t[p[bw + byte]] << 1) |
                                  (spread.t[p[2 * bw + byte]] << 2) | (spread.t[p[3 * bw + byte]] << 3);
                std::uint8_t* d = row + left + xx;
                switch (op) {
                case COPY_PUT: store8(d, c); break;
                case XOR_PUT: store8(d, load8(d) ^ c); break;
                case OR_PUT: store8(d, load8(d) | c); break;
                case AND_PUT: store8(d, load8(d) & c); break;
                // The inverse sets the upper four bits of each byte as well; the mask brings the
                // pixels back to 0 to 15.
                case NOT_PUT: store8(d, ~c & 0x0F0F0F0F0F0F0F0FULL); break;
                }
                xx += 7;
                continue;
            }
            // The columns left over beside a clipped edge, or past the last whole group of eight,
            // are built one by one with the same result.
            int sh = 7 - int(xx & 7);
            std::uint8_t c = std::uint8_t(((p[byte] >> sh) & 1) | (((p[bw + byte] >> sh) & 1) << 1) |
                                          (((p[2 * bw + byte] >> sh) & 1) << 2) |
                                          (((p[3 * bw + byte] >> sh) & 1) << 3));
            std::uint8_t& d = row[left + xx];
            switch (op) {
            case COPY_PUT: d = c; break;
            case XOR_PUT: d ^= c; break;
            case OR_PUT: d |= c; break;
            case AND_PUT: d &= c; break;
            case NOT_PUT: d = std::uint8_t(~c & 15); break;
            }
        }
    }
    touched();
}

void settextstyle(int font, int direction, int charsize)
{
    GState& g = gs();
    if (font < DEFAULT_FONT || font > 10) {
        g.result = grInvalidFontNum;
        return;
    }
    // Direction and size take effect even when the font below cannot be used.
    g.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    g.charsize = std::clamp(charsize, 1, 10);
    if (font == DEFAULT_FONT || (strokeFont(font) && loadStrokeFont())) {
        g.font = font;
    } else {
        // A number in range that is neither the default nor a stroke font, or a stroke font that
        // cannot be read, falls back to the 8 x 8 font, so text can still be drawn.
        g.result = grFontNotFound;
        g.font = DEFAULT_FONT;
    }
}

void outtext(const char* textstring)
{
    GState& g = gs();
    drawText(g.cpx, g.cpy, textstring);
    // Only outtext moves the current position, and only along x; outtextxy leaves it alone.
    g.cpx = clampInt((long long)g.cpx + textWidthOf(textstring));
}

void outtextxy(int x, int y, const char* textstring)
{
    drawText(x, y, textstring);
}

int textwidth(const char* textstring)
{
    return textWidthOf(textstring);
}

// The height depends on font and size, not on the string: sans serif at size 4 gives 26 * 24 / 21,
// rounded to 30 pixels.
int textheight(const char*)
{
    GState& g = gs();
    if (strokeFont(g.font))
        return int(std::lround((BASE_LINE - CELL_TOP) * strokeScale(g.font, g.charsize)));
    return 8 * g.charsize;
}
