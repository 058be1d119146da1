// SPDX-License-Identifier: GPL-3.0-or-later
// Horizontal space: every note or rest is given room that grows with the
// logarithm of its length, and never less than its accidental, head, dots
// and flag need; a system is justified by stretching only that room, so
// that nothing ever moves closer than its natural distance.
#include "engrave/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engrave/beaming.h"
#include "engrave/music_font.h"
#include "score/melody_reader.h"

namespace {

constexpr double mm = 72.0 / 25.4;
constexpr double marginMm = 15.0;
constexpr double staffMm = 7.0;
constexpr double staffLine = 0.11, stemWidth = 0.12, ledgerWidth = 0.16;
constexpr double thinBar = 0.16, thickBar = 0.5, barGap = 0.4, afterBar = 1.2;
constexpr double beamThick = 0.48, beamStep = 0.75;
constexpr double minGap = 0.45;     // between the ink of one value and the next
constexpr double systemGap = 12.0;  // least distance of two staves' middle lines
constexpr double lastFill = 2.0 / 3.0;

enum elemKind { EKnote, EKrest, EKbar, EKkey, EKtime };

struct elemObj {
    elemKind kind;
    readEventObj e;
    int s = 0;                 // staff step from the middle line, up
    double accW = 0, headW = 0, rightW = 0, ideal = 0, fixed = 0;
    int beam = -1;
    bool up = true;
    bool lead = false;         // a signature at the start of its bar
    bool wholeBar = false;
    int naturals = 0;          // key: the old key's signs cancelled first
};

struct measureObj {
    std::size_t a, b;          // elements [a, b)
    bool leadKey = false, leadTime = false;
};

struct systemObj {
    std::vector<markObj> marks;
    std::vector<textMarkObj> texts;
    double top = -2.0, bottom = 2.0;   // extent in spaces about the middle line, up
};

const char* headGlyph(unsigned t) { return t == 0 ? "noteheads.s0" : t == 1 ? "noteheads.s1" : "noteheads.s2"; }

const char* restGlyph(unsigned t)
{
    static const char* const n[] = {"rests.0", "rests.1", "rests.2", "rests.3", "rests.4", "rests.5", "rests.6", "rests.7"};
    return n[t > 7 ? 7 : t];
}

const char* accGlyph(accEnum a)
{
    switch (a) {
    case doubleFlat: return "accidentals.flatflat";
    case flat: return "accidentals.flat";
    case sharp: return "accidentals.sharp";
    case doubleSharp: return "accidentals.doublesharp";
    default: return "accidentals.natural";
    }
}

const char* flagGlyph(unsigned t, bool up)
{
    static const char* const u[] = {"flags.u3", "flags.u4", "flags.u5", "flags.u6", "flags.u7"};
    static const char* const d[] = {"flags.d3", "flags.d4", "flags.d5", "flags.d6", "flags.d7"};
    unsigned i = t < 3 ? 0 : t - 3 > 4 ? 4 : t - 3;
    return up ? u[i] : d[i];
}

const char* digitGlyph(unsigned d)
{
    static const char* const n[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    return n[d % 10];
}

// Steps of the key signature's signs from the middle line, treble clef.
const int sharpSteps[7] = {4, 1, 5, 2, -1, 3, 0};
const int flatSteps[7] = {0, 3, -1, 2, -2, 1, -3};

class layoutObj {
public:
    layoutObj(const engraveOptsObj& o, const musicFontObj& f) : opts(o), font(f) {}
    int run(musicItem* first, engravingObj& out);

private:
    const engraveOptsObj& opts;
    const musicFontObj& font;
    std::vector<elemObj> el;
    std::vector<measureObj> bars;
    std::vector<systemObj> systems;
    double sp = staffMm * mm / 4.0;
    double left = marginMm * mm;
    double width = 0;          // the staff's length in spaces
    int clefShift = 0;         // the bass clef's steps below the treble's
    bool missing = false;

    // pending tie from the last note that has one
    bool tiePending = false;
    std::size_t tieSystem = 0;
    double tieX = 0, tieY = 0;
    bool tieDown = false;
    int tieItem = -1;

    void read(musicItem* first);
    void measure();
    double advance(const elemObj& e, double s, bool last) const;
    double timeWidth(unsigned bpm, unsigned nwb) const;
    double keyWidth(int sharps, int naturals) const;
    double prefixWidth(int sharps, bool time, unsigned bpm, unsigned nwb) const;

    void glyph(systemObj& sy, const char* name, double x, double y, int item, double scale = 1.0);
    void line(systemObj& sy, markRoleEnum role, double x1, double y1, double x2, double y2, double w, int item = -1);
    void extent(systemObj& sy, double y) { sy.top = std::max(sy.top, y), sy.bottom = std::min(sy.bottom, y); }

    double drawClef(systemObj& sy, double x);
    double drawKey(systemObj& sy, double x, int sharps, int naturals, int before);
    double drawTime(systemObj& sy, double x, unsigned bpm, unsigned nwb);
    void drawBar(systemObj& sy, double x, unsigned thick, bool final);
    void drawNote(systemObj& sy, std::size_t sysIndex, const elemObj& e, double x, double prefixEnd);
    void drawBeams(systemObj& sy, const std::vector<std::size_t>& idx, const std::vector<double>& xs);
    void drawTempo(systemObj& sy, unsigned nwb);
    void buildSystem(std::size_t from, std::size_t to, bool last, bool justify, std::size_t courtesyFrom, int sharps,
                     bool showTime, unsigned bpm, unsigned nwb, bool first);
    void paginate(engravingObj& out);

    double noteX(const elemObj& e, double x) const { return x + e.accW; }
};

void layoutObj::glyph(systemObj& sy, const char* name, double x, double y, int item, double scale)
{
    if (!font.glyph(name))
        missing = true;
    glyphBoxObj b = font.box(name);
    extent(sy, y + b.y1 * scale);
    extent(sy, y + b.y0 * scale);
    sy.marks.push_back({MKglyph, MRnone, name, left + x * sp, -y * sp, 0, 0, scale, item});
}

void layoutObj::line(systemObj& sy, markRoleEnum role, double x1, double y1, double x2, double y2, double w, int item)
{
    extent(sy, y1);
    extent(sy, y2);
    sy.marks.push_back({MKline, role, nullptr, left + x1 * sp, -y1 * sp, left + x2 * sp, -y2 * sp, w * sp, item});
}

void layoutObj::read(musicItem* first)
{
    melodyReadObj rd(first);
    readEventObj e;
    unsigned long barStart = 0;
    std::vector<beamSlotObj> slots;
    std::vector<std::size_t> slotElem;
    unsigned bpm = 4, nwb = 4;
    bool brk = false;
    int base = 0;
    auto flush = [&]() {
        std::vector<int> g;
        beamGroups(slots, bpm, nwb, g);
        int top = -1;
        for (std::size_t i = 0; i < g.size(); i++)
            if (g[i] >= 0) {
                el[slotElem[i]].beam = base + g[i];
                top = std::max(top, g[i]);
            }
        base += top + 1;
        slots.clear();
        slotElem.clear();
    };
    bool atBarStart = true;
    while (rd.next(e)) {
        elemObj x;
        x.e = e;
        switch (e.kind) {
        case RKnote:
        case RKrest: {
            x.kind = e.kind == RKnote ? EKnote : EKrest;
            unsigned m = e.bpm && e.nwb ? e.bpm * 256 / e.nwb : 256;
            unsigned long pos = m ? (e.at - barStart) % m : 0;
            slots.push_back({pos, e.f256, e.timeExp, e.dots, e.kind == RKnote, brk});
            slotElem.push_back(el.size());
            brk = false;
            atBarStart = false;
            break;
        }
        case RKbar:
            x.kind = EKbar;
            flush();
            barStart = e.at;
            brk = true;
            atBarStart = true;
            break;
        case RKkey:
        case RKtime:
            x.kind = e.kind == RKkey ? EKkey : EKtime;
            x.lead = atBarStart;
            if (e.kind == RKtime) {
                flush();
                barStart = e.at;
            }
            brk = true;
            break;
        }
        bpm = e.bpm;
        nwb = e.nwb;
        el.push_back(x);
    }
    flush();
}

double layoutObj::timeWidth(unsigned bpm, unsigned nwb) const
{
    auto w = [&](unsigned v) {
        double t = 0;
        for (char c : std::to_string(v))
            t += font.box(digitGlyph(unsigned(c - '0'))).x1;
        return t;
    };
    return std::max(w(bpm), w(nwb));
}

double layoutObj::keyWidth(int sharps, int naturals) const
{
    double s = font.box(sharps < 0 ? "accidentals.flat" : "accidentals.sharp").x1 + 0.15;
    return std::min(7, std::abs(sharps)) * s + naturals * (font.box("accidentals.natural").x1 + 0.15);
}

double layoutObj::prefixWidth(int sharps, bool time, unsigned bpm, unsigned nwb) const
{
    double w = 0.8 + font.box(opts.bassClef ? "clefs.F" : "clefs.G").x1 + 0.9;
    if (sharps)
        w += keyWidth(sharps, 0) + 0.7;
    if (time)
        w += timeWidth(bpm, nwb) + 0.9;
    return w + 0.4;
}

void layoutObj::measure()
{
    clefShift = opts.bassClef ? -12 : 0;
    for (elemObj& x : el) {
        const readEventObj& e = x.e;
        switch (x.kind) {
        case EKnote:
        case EKrest: {
            unsigned t = e.timeExp;
            if (x.kind == EKnote) {
                int level = int(7 * e.octave + (e.letter - 1));
                x.s = level - 34 - clefShift;
                x.headW = font.box(headGlyph(t)).x1;
                if (e.hasShown)
                    x.accW = font.box(accGlyph(e.shown)).x1 + 0.2;
            } else {
                x.headW = font.box(restGlyph(t)).x1;
            }
            if (e.dots)
                x.rightW += 0.3 + e.dots * 0.55;
            double d = std::max(4.0, double(e.f256));
            x.ideal = std::max(1.3, 1.3 + 1.0 * std::log2(d / 16.0));
            break;
        }
        case EKbar: {
            unsigned th = e.thick;
            x.fixed = ((th & 1) ? thickBar : thinBar) + ((th & 2) ? barGap + ((th & 4) ? thickBar : thinBar) : 0);
            break;
        }
        case EKkey:
            // the old signs are cancelled when the new key has none or signs of the other kind
            x.naturals = e.sharps == 0 || (e.sharps > 0) != (e.sharpsBefore > 0) ? std::min(7, std::abs(e.sharpsBefore)) : 0;
            x.fixed = keyWidth(e.sharps, x.naturals) + 1.5;
            break;
        case EKtime:
            x.fixed = timeWidth(e.bpm, e.nwb) + 1.0;
            break;
        }
    }
    // Whole-bar rests and stems.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= el.size(); i++) {
        if (i < el.size() && el[i].kind != EKbar)
            continue;
        int values = 0;
        std::size_t r = 0;
        for (std::size_t k = start; k < i; k++)
            if (el[k].kind == EKnote || el[k].kind == EKrest)
                values++, r = k;
        // a rest alone that fills its bar is the whole-bar rest, whatever the time
        if (values == 1 && el[r].kind == EKrest && el[r].e.nwb && i < el.size() &&
            el[r].e.f256 == el[r].e.bpm * 256u / el[r].e.nwb) {
            el[r].wholeBar = true;
            el[r].headW = font.box(restGlyph(0)).x1;
            el[r].rightW = 0;
        }
        start = i + 1;
    }
    for (std::size_t i = 0; i < el.size();) {
        elemObj& x = el[i];
        if (x.kind != EKnote) {
            i++;
            continue;
        }
        if (x.beam < 0) {
            x.up = x.s < 0;
            if (x.e.timeExp >= 3 && x.up)
                x.rightW = std::max(x.rightW, font.box(flagGlyph(x.e.timeExp, true)).x1 - 0.1);
            i++;
            continue;
        }
        std::size_t j = i;
        int hi = -100, lo = 100;
        while (j < el.size() && el[j].kind == EKnote && el[j].beam == x.beam) {
            hi = std::max(hi, el[j].s), lo = std::min(lo, el[j].s);
            j++;
        }
        bool up = -lo > hi;
        for (std::size_t k = i; k < j; k++)
            el[k].up = up;
        i = j;
    }
    // Measures: a bar line closes one; signatures at a bar's start lead it.
    start = 0;
    for (std::size_t i = 0; i < el.size(); i++) {
        if (el[i].kind == EKbar) {
            bars.push_back({start, i + 1});
            start = i + 1;
        }
    }
    if (start < el.size())
        bars.push_back({start, el.size()});
    for (measureObj& m : bars)
        for (std::size_t k = m.a; k < m.b && (el[k].kind == EKkey || el[k].kind == EKtime); k++)
            (el[k].kind == EKkey ? m.leadKey : m.leadTime) = true;
}

double layoutObj::advance(const elemObj& x, double s, bool last) const
{
    switch (x.kind) {
    case EKnote:
    case EKrest:
        return x.accW + std::max(x.ideal * s, x.headW + x.rightW + minGap);
    case EKbar:
        return x.fixed + (last ? 0.0 : afterBar);
    default:
        return x.fixed;
    }
}

double layoutObj::drawClef(systemObj& sy, double x)
{
    glyph(sy, opts.bassClef ? "clefs.F" : "clefs.G", x, opts.bassClef ? 1.0 : -1.0, -1);
    return x + font.box(opts.bassClef ? "clefs.F" : "clefs.G").x1 + 0.9;
}

double layoutObj::drawKey(systemObj& sy, double x, int sharps, int naturals, int before)
{
    int shift = opts.bassClef ? -2 : 0;
    for (int i = 0; i < naturals; i++) {
        int st = (before > 0 ? sharpSteps[i] : flatSteps[i]) + shift;
        glyph(sy, "accidentals.natural", x, st * 0.5, -1);
        x += font.box("accidentals.natural").x1 + 0.15;
    }
    const char* g = sharps > 0 ? "accidentals.sharp" : "accidentals.flat";
    for (int i = 0; i < std::abs(sharps) && i < 7; i++) {
        int st = (sharps > 0 ? sharpSteps[i] : flatSteps[i]) + shift;
        glyph(sy, g, x, st * 0.5, -1);
        x += font.box(g).x1 + 0.15;
    }
    return x;
}

double layoutObj::drawTime(systemObj& sy, double x, unsigned bpm, unsigned nwb)
{
    double w = timeWidth(bpm, nwb);
    for (int row = 0; row < 2; row++) {
        std::string t = std::to_string(row == 0 ? bpm : nwb);
        double tw = 0;
        for (char c : t)
            tw += font.box(digitGlyph(unsigned(c - '0'))).x1;
        double cx = x + (w - tw) / 2;
        for (char c : t) {
            glyph(sy, digitGlyph(unsigned(c - '0')), cx, row == 0 ? 0.0 : -2.0, -1);
            cx += font.box(digitGlyph(unsigned(c - '0'))).x1;
        }
    }
    return x + w;
}

void layoutObj::drawBar(systemObj& sy, double x, unsigned th, bool final)
{
    if (final)
        th = 2 | 4;
    double w1 = (th & 1) ? thickBar : thinBar;
    line(sy, MRbar, x + w1 / 2, 2.0, x + w1 / 2, -2.0, w1);
    if (th & 2) {
        double w2 = (th & 4) ? thickBar : thinBar;
        double x2 = x + w1 + barGap;
        line(sy, MRbar, x2 + w2 / 2, 2.0, x2 + w2 / 2, -2.0, w2);
    }
}

void layoutObj::drawNote(systemObj& sy, std::size_t sysIndex, const elemObj& x, double at, double prefixEnd)
{
    const readEventObj& e = x.e;
    const int item = int(e.index);
    const double hx = noteX(x, at);
    if (x.kind == EKrest) {
        if (x.wholeBar) {
            glyph(sy, restGlyph(0), hx, 1.0, item);
            tiePending = false;
            return;
        }
        double y = e.timeExp == 0 ? 1.0 : 0.0;
        glyph(sy, restGlyph(e.timeExp), hx, y, item);
        for (unsigned d = 0; d < e.dots; d++)
            glyph(sy, "dots.dot", hx + x.headW + 0.3 + d * 0.55, 0.5, item);
        tiePending = false;
        return;
    }
    const double y = x.s * 0.5;
    if (e.hasShown)
        glyph(sy, accGlyph(e.shown), at, y, item);
    glyph(sy, headGlyph(e.timeExp), hx, y, item);
    for (int l = 6; l <= x.s; l += 2)
        line(sy, MRledger, hx - 0.35, l * 0.5, hx + x.headW + 0.35, l * 0.5, ledgerWidth);
    for (int l = -6; l >= x.s; l -= 2)
        line(sy, MRledger, hx - 0.35, l * 0.5, hx + x.headW + 0.35, l * 0.5, ledgerWidth);
    double dy = (x.s % 2 == 0) ? y + 0.5 : y;
    for (unsigned d = 0; d < e.dots; d++)
        glyph(sy, "dots.dot", hx + x.headW + 0.3 + d * 0.55, dy, item);
    if (x.beam < 0 && e.timeExp >= 1) {
        double len = 3.5 + (e.timeExp > 4 ? (e.timeExp - 4) * 0.8 : 0.0);
        if (x.up) {
            double sx = hx + x.headW - stemWidth / 2;
            double end = std::max(y + len, 0.0);
            line(sy, MRstem, sx, y + 0.2, sx, end, stemWidth, item);
            if (e.timeExp >= 3)
                glyph(sy, flagGlyph(e.timeExp, true), sx - stemWidth / 2, end, item);
        } else {
            double sx = hx + stemWidth / 2;
            double end = std::min(y - len, 0.0);
            line(sy, MRstem, sx, y - 0.2, sx, end, stemWidth, item);
            if (e.timeExp >= 3)
                glyph(sy, flagGlyph(e.timeExp, false), sx - stemWidth / 2, end, item);
        }
    }
    // Ties: below the heads of stems up, above those of stems down.
    if (tiePending && e.tiedFrom) {
        double x2 = hx - 0.15;
        if (tieSystem == sysIndex) {
            sy.marks.push_back({MKtie, MRnone, nullptr, left + tieX * sp, -tieY * sp, left + x2 * sp, -tieY * sp,
                                (tieDown ? 1 : -1) * 0.7 * sp, tieItem});
        } else {
            systemObj& prev = systems[tieSystem];
            prev.marks.push_back({MKtie, MRnone, nullptr, left + tieX * sp, -tieY * sp, left + width * sp, -tieY * sp,
                                  (tieDown ? 1 : -1) * 0.7 * sp, tieItem});
            double ty = y + (x.up ? -0.6 : 0.6);
            sy.marks.push_back({MKtie, MRnone, nullptr, left + (prefixEnd - 1.5) * sp, -ty * sp, left + x2 * sp, -ty * sp,
                                (x.up ? 1 : -1) * 0.7 * sp, item});
        }
    }
    tiePending = e.tieNext;
    if (tiePending) {
        tieSystem = sysIndex;
        tieX = hx + x.headW + 0.15 + (e.dots ? 0.3 + e.dots * 0.55 : 0.0);
        tieY = y + (x.up ? -0.6 : 0.6);
        tieDown = x.up;
        tieItem = item;
    }
}

void layoutObj::drawBeams(systemObj& sy, const std::vector<std::size_t>& idx, const std::vector<double>& xs)
{
    const std::size_t n = idx.size();
    const bool up = el[idx[0]].up;
    const double dir = up ? 1.0 : -1.0;
    std::vector<double> sx(n), ny(n);
    unsigned levels = 1;
    for (std::size_t i = 0; i < n; i++) {
        const elemObj& x = el[idx[i]];
        double hx = noteX(x, xs[i]);
        sx[i] = up ? hx + x.headW - stemWidth / 2 : hx + stemWidth / 2;
        ny[i] = x.s * 0.5;
        levels = std::max(levels, unsigned(x.e.timeExp) > 3 ? unsigned(x.e.timeExp) - 2 : 1u);
    }
    double dx = sx[n - 1] - sx[0];
    double rise = std::clamp(ny[n - 1] - ny[0], -1.0, 1.0);
    double slope = dx > 0 ? rise / dx : 0.0;
    slope = std::clamp(slope, -0.25, 0.25);
    // the beam's height at the first stem, so that every stem is long enough
    const double minLen = 3.0 + (levels - 1) * beamStep;
    double y0 = up ? -1e9 : 1e9;
    for (std::size_t i = 0; i < n; i++) {
        double need = ny[i] + dir * minLen - slope * (sx[i] - sx[0]);
        double mid = 0.0 - slope * (sx[i] - sx[0]);
        y0 = up ? std::max({y0, need, mid}) : std::min({y0, need, mid});
    }
    auto beamY = [&](double x) { return y0 + slope * (x - sx[0]); };
    for (std::size_t i = 0; i < n; i++)
        line(sy, MRstem, sx[i], ny[i] + dir * 0.2, sx[i], beamY(sx[i]), stemWidth, int(el[idx[i]].e.index));
    auto beam = [&](double xa, double xb, unsigned level) {
        double off = -dir * level * beamStep;
        double ya = beamY(xa) + off, yb = beamY(xb) + off;
        // the upper edge: for stems up the beam hangs from the stem ends
        double ta = up ? ya : ya + beamThick, tb = up ? yb : yb + beamThick;
        extent(sy, ta);
        extent(sy, ta - beamThick);
        sy.marks.push_back({MKbeam, MRnone, nullptr, left + xa * sp, -ta * sp, left + xb * sp, -tb * sp, beamThick * sp, -1});
    };
    beam(sx[0] - stemWidth / 2, sx[n - 1] + stemWidth / 2, 0);
    for (unsigned level = 1; level < levels; level++) {
        std::size_t i = 0;
        while (i < n) {
            if (el[idx[i]].e.timeExp < 3 + level) {
                i++;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < n && el[idx[j + 1]].e.timeExp >= 3 + level)
                j++;
            if (j > i)
                beam(sx[i] - stemWidth / 2, sx[j] + stemWidth / 2, level);
            else if (i == 0)
                beam(sx[i] - stemWidth / 2, sx[i] + 1.1, level);
            else
                beam(sx[i] - 1.1, sx[i] + stemWidth / 2, level);
            i = j + 1;
        }
    }
}

void layoutObj::drawTempo(systemObj& sy, unsigned nwb)
{
    if (!opts.tempo)
        return;
    const double scale = 0.75;
    unsigned t = nwb <= 1 ? 0 : nwb == 2 ? 1 : nwb == 4 ? 2 : nwb == 8 ? 3 : nwb == 16 ? 4 : 2;
    double x = 0.8, y = 5.0;
    glyph(sy, headGlyph(t), x, y, -1, scale);
    double hw = font.box(headGlyph(t)).x1 * scale;
    if (t >= 1) {
        double sx = x + hw - stemWidth / 2;
        line(sy, MRnone, sx, y + 0.2, sx, y + 3.5 * scale, stemWidth);
        if (t >= 3)
            glyph(sy, flagGlyph(t, true), sx - stemWidth / 2, y + 3.5 * scale, -1, scale);
    }
    sy.texts.push_back({"= " + std::to_string(opts.tempo), 11.0, -1});
    sy.marks.push_back({MKtext, MRnone, nullptr, left + (x + hw + 0.9) * sp, -(y - 0.45) * sp, 0, 0, 0,
                        int(sy.texts.size() - 1)});
    extent(sy, y + 3.5 * scale + 0.5);
}

void layoutObj::buildSystem(std::size_t from, std::size_t to, bool last, bool justify, std::size_t courtesyFrom,
                            int sharps, bool showTime, unsigned bpm, unsigned nwb, bool first)
{
    systems.emplace_back();
    const std::size_t sysIndex = systems.size() - 1;
    systemObj& sy = systems.back();
    if (first)
        drawTempo(sy, nwb);
    double x = drawClef(sy, 0.8);
    if (sharps) {
        x = drawKey(sy, x, sharps, 0, 0);
        x += 0.7;
    }
    if (showTime)
        x = drawTime(sy, x, bpm, nwb) + 0.9;
    x += 0.4;
    const double prefixEnd = x;

    // elements shown: leading signatures of the system's first bar are in its prefix
    std::vector<std::size_t> shown;
    for (std::size_t k = from; k < to; k++)
        shown.push_back(k);
    std::size_t skip = 0;
    while (skip < shown.size() && el[shown[skip]].lead && (el[shown[skip]].kind == EKkey || el[shown[skip]].kind == EKtime))
        skip++;
    shown.erase(shown.begin(), shown.begin() + long(skip));
    // the courtesy signatures after the last bar line
    std::vector<std::size_t> courtesy;
    for (std::size_t k = courtesyFrom; k < el.size() && courtesyFrom < el.size() && el[k].lead &&
                                       (el[k].kind == EKkey || el[k].kind == EKtime);
         k++)
        courtesy.push_back(k);
    double courtesyW = courtesy.empty() ? 0.0 : 1.0;
    for (std::size_t k : courtesy)
        courtesyW += el[k].fixed;

    const double room = width - prefixEnd - courtesyW;
    auto total = [&](double s) {
        double t = 0;
        for (std::size_t i = 0; i < shown.size(); i++)
            t += advance(el[shown[i]], s, i + 1 == shown.size());
        return t;
    };
    double s = 1.0;
    bool fill = justify && !(last && total(1.0) < lastFill * room);
    if (fill && total(1.0) < room) {
        double lo = 1.0, hi = 2.0;
        while (total(hi) < room && hi < 1000)
            hi *= 2;
        for (int it = 0; it < 40; it++) {
            double mid = (lo + hi) / 2;
            (total(mid) < room ? lo : hi) = mid;
        }
        s = lo;
    }
    std::vector<double> xs(shown.size());
    double cx = prefixEnd;
    for (std::size_t i = 0; i < shown.size(); i++) {
        xs[i] = cx;
        cx += advance(el[shown[i]], s, i + 1 == shown.size());
    }
    // a justified system's last bar line stands at the staff's end, or
    // before the courtesy signatures that end it
    const double barEnd = fill ? width - courtesyW : cx;
    const double end = barEnd + courtesyW;
    if (fill && !shown.empty() && el[shown.back()].kind == EKbar)
        xs.back() = barEnd - el[shown.back()].fixed;

    for (int l = -2; l <= 2; l++)
        line(sy, MRstaff, 0.0, l * 1.0, end, l * 1.0, staffLine);

    bool finalDrawn = false;
    for (std::size_t i = 0; i < shown.size(); i++) {
        const elemObj& x0 = el[shown[i]];
        double at = xs[i];
        switch (x0.kind) {
        case EKnote:
        case EKrest:
            if (x0.wholeBar) {
                double nx = i + 1 < shown.size() ? xs[i + 1] : end;
                elemObj c = x0;
                c.accW = 0;
                drawNote(sy, sysIndex, c, (at - afterBar + nx) / 2 - x0.headW / 2, prefixEnd);
            } else {
                drawNote(sy, sysIndex, x0, at, prefixEnd);
            }
            break;
        case EKbar: {
            bool final = last && shown[i] + 1 == el.size() && x0.e.thick == 0;
            if (last && shown[i] + 1 == el.size())
                finalDrawn = true;
            double w = x0.fixed;
            double bx = at;
            if (final)
                bx = std::min(bx, barEnd - (thinBar + barGap + thickBar));
            (void)w;
            drawBar(sy, bx, x0.e.thick, final);
            break;
        }
        case EKkey:
            drawKey(sy, at + 0.5, x0.e.sharps, x0.naturals, x0.e.sharpsBefore);
            break;
        case EKtime:
            drawTime(sy, at + 0.5, x0.e.bpm, x0.e.nwb);
            break;
        }
    }
    if (last && !finalDrawn) {
        double bx = barEnd - (thinBar + barGap + thickBar);
        drawBar(sy, bx, 0, true);
    }
    // beams of the groups that lie on this system (a group cut by the
    // system's end is beamed in its pieces)
    for (std::size_t i = 0; i < shown.size();) {
        int g = el[shown[i]].beam;
        if (g < 0) {
            i++;
            continue;
        }
        std::vector<std::size_t> idx;
        std::vector<double> gx;
        std::size_t j = i;
        while (j < shown.size() && el[shown[j]].beam == g) {
            idx.push_back(shown[j]);
            gx.push_back(xs[j]);
            j++;
        }
        if (idx.size() >= 2) {
            drawBeams(sy, idx, gx);
        } else {
            elemObj c = el[idx[0]];
            c.beam = -1;
            // drawn again with its flag: the head was drawn already, so only the stem
            double hx = noteX(c, gx[0]);
            double y = c.s * 0.5;
            double sx = c.up ? hx + c.headW - stemWidth / 2 : hx + stemWidth / 2;
            double endY = c.up ? std::max(y + 3.5, 0.0) : std::min(y - 3.5, 0.0);
            line(sy, MRstem, sx, y + (c.up ? 0.2 : -0.2), sx, endY, stemWidth, int(c.e.index));
            glyph(sy, flagGlyph(c.e.timeExp, c.up), sx - stemWidth / 2, endY, int(c.e.index));
        }
        i = j;
    }
    double cxx = barEnd + 0.8;
    for (std::size_t k : courtesy) {
        if (el[k].kind == EKkey)
            cxx = drawKey(sy, cxx, el[k].e.sharps, el[k].naturals, el[k].e.sharpsBefore) + 0.3;
        else
            cxx = drawTime(sy, cxx, el[k].e.bpm, el[k].e.nwb) + 0.3;
    }
}

void layoutObj::paginate(engravingObj& out)
{
    const double top = marginMm * mm, bottom = opts.heightPt - marginMm * mm;
    std::size_t i = 0;
    int pageNo = 0;
    while (i < systems.size() || pageNo == 0) {
        out.pages.emplace_back();
        engravedPageObj& pg = out.pages.back();
        double y = top;
        if (pageNo == 0 && !opts.title.empty()) {
            pg.texts.push_back({opts.title, 18.0, 0});
            pg.marks.push_back({MKtext, MRnone, nullptr, opts.widthPt / 2, y + 16.0, 0, 0, 0, 0});
            y += 30.0;
        }
        if (pageNo > 0) {
            pg.texts.push_back({std::to_string(pageNo + 1), 10.0, 0});
            pg.marks.push_back({MKtext, MRnone, nullptr, opts.widthPt / 2, opts.heightPt - 8.0 * mm, 0, 0, 0,
                                int(pg.texts.size() - 1)});
        }
        // the systems that fit
        std::vector<std::size_t> on;
        std::vector<double> mids;
        double prevBottom = 0;
        while (i < systems.size()) {
            const systemObj& s = systems[i];
            double mid = on.empty() ? y + s.top * sp
                                    : std::max(mids.back() + systemGap * sp, mids.back() - prevBottom * sp + 3.0 * sp + s.top * sp);
            if (!on.empty() && mid - s.bottom * sp > bottom)
                break;
            on.push_back(i);
            mids.push_back(mid);
            prevBottom = s.bottom;
            i++;
        }
        // a full page spreads its systems over its height
        if (i < systems.size() && on.size() > 1) {
            double extra = bottom - (mids.back() - prevBottom * sp);
            double each = std::min(extra / double(on.size() - 1), 4.0 * sp);
            for (std::size_t k = 0; k < mids.size(); k++)
                mids[k] += each * double(k);
        }
        for (std::size_t k = 0; k < on.size(); k++) {
            systemObj& s = systems[on[k]];
            int textBase = int(pg.texts.size());
            for (textMarkObj& t : s.texts)
                pg.texts.push_back(std::move(t));
            for (markObj m : s.marks) {
                m.y1 += mids[k];
                m.y2 += mids[k];
                if (m.kind == MKtext)
                    m.item += textBase;
                pg.marks.push_back(m);
            }
            std::vector<markObj>().swap(s.marks);
        }
        pageNo++;
        if (on.empty())
            break;
    }
}

int layoutObj::run(musicItem* first, engravingObj& out)
{
    out = engravingObj();
    out.widthPt = opts.widthPt;
    out.heightPt = opts.heightPt;
    out.space = sp;
    width = (opts.widthPt - 2 * left) / sp;
    out.left = left;
    out.right = left + width * sp;
    if (first)
        read(first);
    measure();

    // The systems: bars are taken while they fit; a bar longer than a whole
    // system is cut between its values.
    int sharps = 0;
    unsigned bpm = 4, nwb = 4;
    std::size_t b = 0;
    bool firstSystem = true;
    std::size_t pos = bars.empty() ? 0 : bars[0].a;
    if (bars.empty()) {
        buildSystem(0, 0, true, false, el.size(), 0, true, 4, 4, true);
    }
    while (b < bars.size()) {
        // key and time in force at the system's start: those of its first bar's lead
        for (std::size_t k = pos; k < el.size() && el[k].lead; k++) {
            if (el[k].kind == EKkey)
                sharps = el[k].e.sharps;
            if (el[k].kind == EKtime)
                bpm = el[k].e.bpm, nwb = el[k].e.nwb;
        }
        bool showTime = firstSystem || bars[b].leadTime;
        if (pos != bars[b].a)
            showTime = false;
        double room = width - prefixWidth(sharps, showTime, bpm, nwb);
        double used = 0;
        std::size_t end = pos;
        std::size_t nb = b;
        // whole bars
        while (nb < bars.size()) {
            double w = 0;
            for (std::size_t k = std::max(pos, bars[nb].a); k < bars[nb].b; k++)
                if (!(k == pos && el[k].lead && (el[k].kind == EKkey || el[k].kind == EKtime)))
                    w += advance(el[k], 1.0, false);
            if (used + w - afterBar > room)
                break;
            used += w;
            end = bars[nb].b;
            nb++;
        }
        if (end == pos) {
            // a bar too long for a system: as many values as fit
            double w = 0;
            std::size_t k = pos;
            while (k < bars[nb].b && (k == pos || w + advance(el[k], 1.0, true) <= room)) {
                w += advance(el[k], 1.0, false);
                k++;
            }
            end = k;
            if (end == bars[nb].b)
                nb++;
        }
        const bool last = end >= el.size();
        // the key or time in force for the elements after this system
        int s2 = sharps;
        unsigned b2 = bpm, n2 = nwb;
        for (std::size_t k = pos; k < end; k++) {
            if (el[k].kind == EKkey)
                s2 = el[k].e.sharps;
            if (el[k].kind == EKtime)
                b2 = el[k].e.bpm, n2 = el[k].e.nwb;
        }
        buildSystem(pos, end, last, true, end, sharps, showTime, bpm, nwb, firstSystem);
        sharps = s2, bpm = b2, nwb = n2;
        firstSystem = false;
        pos = end;
        b = nb;
        while (b < bars.size() && bars[b].b <= pos)
            b++;
    }
    paginate(out);
    return missing ? 1 : 0;
}

} // namespace

int engraveMelody(musicItem* first, const engraveOptsObj& opts, const musicFontObj& font, engravingObj& out)
{
    layoutObj l(opts, font);
    return l.run(first, out);
}
