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
constexpr double systemGap = 9.0;   // least distance of two staves' middle lines
constexpr double lastFill = 2.0 / 3.0;
constexpr double minSqueeze = 0.8;  // the closest a system is set: of the room its values would take
constexpr double chordPt = 11.0, lyricPt = 10.0, endingPt = 9.5, barNumberPt = 8.0;
constexpr double repeatDotGap = 0.35;  // between a repeat's dots and its thin line
constexpr double tupletScale = 0.6;    // a tuplet's number, of the time signature's digits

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
    int naturals = 0;          // key: the old key's signs cancelled first ...
    int naturalsFrom = 0;      // ... from this one of them on
    double chordW = 0, lyricW = 0;   // the texts' widths in spaces
    double textMin = 0;        // the least advance its texts need
};

struct measureObj {
    std::size_t a, b;          // elements [a, b)
    bool leadKey = false, leadTime = false;
    int number = 0;            // counted from the first full bar; 0 for a pickup or a bar of no values
};

// An ending's bracket: over the elements from a (the first of its first
// bar) to the bar line z that closes its last bar.
struct endingSpanObj {
    endingObj* ending;
    std::size_t a, z;
    bool closed;               // another ending follows: its right end hooks down
};

// Ink already placed on a system, in spaces (y up), so that what comes later
// is set clear of it.
struct inkObj {
    double x0, y0, x1, y1;
};

struct systemObj {
    std::vector<markObj> marks;
    std::vector<textMarkObj> texts;
    std::vector<inkObj> ink;
    double top = -2.0, bottom = 2.0;   // extent in spaces about the middle line, up
};

// The highest (or lowest) ink over x0 to x1, and no lower (higher) than floor.
double topIn(const systemObj& sy, double x0, double x1, double floor)
{
    for (const inkObj& k : sy.ink)
        if (k.x1 > x0 && k.x0 < x1)
            floor = std::max(floor, k.y1);
    return floor;
}

double bottomIn(const systemObj& sy, double x0, double x1, double floor)
{
    for (const inkObj& k : sy.ink)
        if (k.x1 > x0 && k.x0 < x1)
            floor = std::min(floor, k.y0);
    return floor;
}

// A chord symbol in runs of text and music glyphs: the sharps and flats of
// its root, its bass and its alterations ("F#m7b5", "Bb", "C/Eb") are the
// music font's, the rest is text.
struct chordRunObj {
    std::string text;
    const char* glyph;      // null for a run of text
};

std::vector<chordRunObj> chordRuns(const char* t)
{
    std::vector<chordRunObj> out;
    std::string cur;
    for (std::size_t i = 0; t[i]; i++) {
        const char c = t[i];
        const bool afterLetter = i > 0 && t[i - 1] >= 'A' && t[i - 1] <= 'G' && (i == 1 || t[i - 2] == '/');
        const bool beforeDigit = t[i + 1] >= '0' && t[i + 1] <= '9';
        if (c == '#' || (c == 'b' && (afterLetter || beforeDigit))) {
            if (!cur.empty())
                out.push_back({cur, nullptr});
            cur.clear();
            out.push_back({"", c == '#' ? "accidentals.sharp" : "accidentals.flat"});
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back({cur, nullptr});
    return out;
}

constexpr double chordAccScale = 0.6;

std::string passesText(const endingObj* e)
{
    std::string t;
    for (unsigned p = 1; p <= 8; p++)
        if (e->passes >> (p - 1) & 1u)
            t += (t.empty() ? "" : ", ") + std::to_string(p) + ".";
    return t;
}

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
    std::vector<endingSpanObj> endings;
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
    void beam();
    void measure();
    void measureTexts();
    double text(systemObj& sy, const std::string& t, double size, int align, double x, double y, const std::string& cls);
    double textW(const std::string& t, double size) const { return font.textWidth(t, size) / sp; }
    double chordWidth(const char* t) const;
    double repeatStartWidth() const;
    double repeatEndWidth() const;
    double drawRepeat(systemObj& sy, double x, bool start, bool end);
    void drawTuplets(systemObj& sy, const std::vector<std::size_t>& shown, const std::vector<double>& xs);
    void drawTexts(systemObj& sy, const std::vector<std::size_t>& shown, const std::vector<double>& xs, double end);
    void drawEndings(systemObj& sy, std::size_t from, std::size_t to, const std::vector<std::size_t>& shown,
                     const std::vector<double>& xs, double prefixEnd, double end);
    double advance(const elemObj& e, double s, bool last) const;
    double timeWidth(unsigned bpm, unsigned nwb) const;
    double keyWidth(int sharps, int naturals) const;
    double prefixWidth(int sharps, bool time, unsigned bpm, unsigned nwb, bool startRepeat) const;
    double barWidth(const elemObj& x) const;
    bool splitRepeat(std::size_t k) const { return k < el.size() && el[k].kind == EKbar && (el[k].e.marks & BMstartRepeat); }

    void glyph(systemObj& sy, const char* name, double x, double y, int item, double scale = 1.0);
    void line(systemObj& sy, markRoleEnum role, double x1, double y1, double x2, double y2, double w, int item = -1);
    void extent(systemObj& sy, double y) { sy.top = std::max(sy.top, y), sy.bottom = std::min(sy.bottom, y); }

    double drawClef(systemObj& sy, double x);
    double drawKey(systemObj& sy, double x, int sharps, int naturals, int before, int naturalsFrom = 0);
    double drawTime(systemObj& sy, double x, unsigned bpm, unsigned nwb);
    void drawBar(systemObj& sy, double x, unsigned thick, bool final);
    void drawNote(systemObj& sy, std::size_t sysIndex, const elemObj& e, double x, double prefixEnd);
    void drawBeams(systemObj& sy, const std::vector<std::size_t>& idx, const std::vector<double>& xs);
    void drawTempo(systemObj& sy, unsigned nwb, double x);
    void buildSystem(std::size_t from, std::size_t to, bool last, bool justify, std::size_t courtesyFrom, int sharps,
                     bool showTime, unsigned bpm, unsigned nwb, bool first);
    void breakLines(std::vector<std::size_t>& breaks);
    int barNumberAt(std::size_t pos) const;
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
    sy.ink.push_back({x + b.x0 * scale, y + b.y0 * scale, x + b.x1 * scale, y + b.y1 * scale});
    sy.marks.push_back({MKglyph, MRnone, name, left + x * sp, -y * sp, 0, 0, scale, item});
}

void layoutObj::line(systemObj& sy, markRoleEnum role, double x1, double y1, double x2, double y2, double w, int item)
{
    extent(sy, y1);
    extent(sy, y2);
    if (role != MRstaff)
        sy.ink.push_back({std::min(x1, x2) - w / 2, std::min(y1, y2) - w / 2, std::max(x1, x2) + w / 2, std::max(y1, y2) + w / 2});
    sy.marks.push_back({MKline, role, nullptr, left + x1 * sp, -y1 * sp, left + x2 * sp, -y2 * sp, w * sp, item});
}

void layoutObj::read(musicItem* first)
{
    melodyReadObj rd(first);
    readEventObj e;
    endingObj* ending = nullptr;
    bool atBarStart = true;
    int r;
    while ((r = rd.step(e)) != 0) {
        if (r == 2) {
            if (e.item && e.item->type() == Tending)
                ending = static_cast<endingObj*>(e.item);
            continue;
        }
        elemObj x;
        x.e = e;
        if (ending) {
            endings.push_back({ending, el.size(), el.size(), false});
            ending = nullptr;
        }
        switch (e.kind) {
        case RKnote:
        case RKrest:
            x.kind = e.kind == RKnote ? EKnote : EKrest;
            atBarStart = false;
            break;
        case RKbar:
            x.kind = EKbar;
            atBarStart = true;
            break;
        case RKkey:
        case RKtime:
            x.kind = e.kind == RKkey ? EKkey : EKtime;
            x.lead = atBarStart;
            break;
        }
        el.push_back(x);
    }
    // each ending ends at the bar line that closes its last bar
    for (endingSpanObj& s : endings) {
        unsigned n = 0;
        std::size_t k = s.a;
        for (; k < el.size(); k++)
            if (el[k].kind == EKbar && ++n >= s.ending->bars)
                break;
        s.z = std::min(k, el.size() - 1);
    }
    for (std::size_t i = 0; i + 1 < endings.size(); i++)
        endings[i].closed = endings[i + 1].a == endings[i].z + 1;
    beam();
}

// Beam groups, bar by bar.  A pickup bar is beamed as the end of a full bar;
// a tuplet's members are beamed apart from the values around them.
void layoutObj::beam()
{
    unsigned long shift = 0;
    for (std::size_t i = 0, values = 0; i < el.size(); i++) {
        if (el[i].kind == EKnote || el[i].kind == EKrest)
            values++;
        if (el[i].kind == EKtime && values)
            break;
        if (el[i].kind != EKbar || !values)
            continue;
        unsigned long m = el[i].e.nwb ? el[i].e.bpm * 256ul / el[i].e.nwb : 0;
        if (m && el[i].e.at < m)
            shift = m - el[i].e.at;
        break;
    }
    unsigned long barStart = 0;
    std::vector<beamSlotObj> slots;
    std::vector<std::size_t> slotElem;
    unsigned bpm = 4, nwb = 4;
    bool brk = false, firstBar = true;
    const tupletObj* lastTuplet = nullptr;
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
    for (std::size_t i = 0; i < el.size(); i++) {
        const readEventObj& e = el[i].e;
        switch (e.kind) {
        case RKnote:
        case RKrest: {
            unsigned m = e.bpm && e.nwb ? e.bpm * 256 / e.nwb : 256;
            unsigned long pos = m ? (e.at - barStart + (firstBar ? shift : 0)) % m : 0;
            // a tuplet is beamed on its own
            if (e.tuplet != lastTuplet || (e.tuplet && e.tupletFirst))
                brk = true;
            lastTuplet = e.tuplet;
            // a tuplet's members take the time they are played in
            const unsigned played = e.tupletN ? unsigned(e.units / unitsPer256) : e.f256;
            slots.push_back({pos, played, e.timeExp, e.dots, e.kind == RKnote, brk});
            slotElem.push_back(i);
            brk = false;
            break;
        }
        case RKbar:
            flush();
            barStart = e.at;
            brk = true;
            if (e.at > 0)
                firstBar = false;
            break;
        case RKkey:
        case RKtime:
            if (e.kind == RKtime) {
                flush();
                barStart = e.at;
                if (e.at > 0)
                    firstBar = false;
            }
            brk = true;
            break;
        }
        bpm = e.bpm;
        nwb = e.nwb;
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
    return std::min(7, std::abs(sharps)) * s + naturals * (font.box("accidentals.natural").x1 + 0.15) +
           (naturals && sharps ? 0.35 : 0.0);
}

double layoutObj::prefixWidth(int sharps, bool time, unsigned bpm, unsigned nwb, bool startRepeat) const
{
    double w = 0.8 + font.box(opts.bassClef ? "clefs.F" : "clefs.G").x1 + 0.9;
    if (sharps)
        w += keyWidth(sharps, 0) + 0.7;
    if (time)
        w += timeWidth(bpm, nwb) + 0.9;
    if (startRepeat)
        w += repeatStartWidth() + afterBar - 0.4;
    return w + 0.4;
}

// A repeat's half: its thick and thin lines and its dots.
double layoutObj::repeatStartWidth() const
{
    return thickBar + barGap + thinBar + repeatDotGap + font.box("dots.dot").x1;
}

double layoutObj::repeatEndWidth() const { return repeatStartWidth(); }

double layoutObj::barWidth(const elemObj& x) const
{
    unsigned mk = x.e.marks & (BMstartRepeat | BMendRepeat);
    if (mk == (BMstartRepeat | BMendRepeat))
        return 2 * (font.box("dots.dot").x1 + repeatDotGap + thinBar + barGap) + thickBar;
    if (mk)
        return repeatStartWidth();
    unsigned th = x.e.thick;
    return ((th & 1) ? thickBar : thinBar) + ((th & 2) ? barGap + ((th & 4) ? thickBar : thinBar) : 0);
}

// Draws a repeat bar line from x: the end of a repeat (dots, thin, thick),
// its start (thick, thin, dots) or both (dots, thin, thick, thin, dots).
double layoutObj::drawRepeat(systemObj& sy, double x, bool start, bool end)
{
    const double dw = font.box("dots.dot").x1;
    auto dots = [&](double at) {
        glyph(sy, "dots.dot", at, 0.5, -1);
        glyph(sy, "dots.dot", at, -0.5, -1);
    };
    auto bar = [&](double at, double w) { line(sy, MRbar, at + w / 2, 2.0, at + w / 2, -2.0, w); };
    if (end) {
        dots(x);
        x += dw + repeatDotGap;
        bar(x, thinBar);
        x += thinBar + barGap;
    }
    bar(x, thickBar);
    x += thickBar;
    if (start) {
        x += barGap;
        bar(x, thinBar);
        x += thinBar + repeatDotGap;
        dots(x);
        x += dw;
    }
    return x;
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
        case EKbar:
            x.fixed = barWidth(x);
            break;
        case EKkey: {
            // the old signs are cancelled when the new key has none or signs
            // of the other kind; a key of fewer signs cancels those it drops
            const int was = std::min(7, std::abs(e.sharpsBefore)), now = std::min(7, std::abs(e.sharps));
            if (e.sharps == 0 || (e.sharps > 0) != (e.sharpsBefore > 0))
                x.naturals = was;
            else if (now < was)
                x.naturals = was - now, x.naturalsFrom = now;
            x.fixed = keyWidth(e.sharps, x.naturals) + 1.5;
            break;
        }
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
    // Bar numbers count from the first full bar: a pickup bar is bar 0.
    int n = 1;
    bool firstValues = true;
    for (measureObj& m : bars) {
        bool values = false;
        for (std::size_t k = m.a; k < m.b; k++)
            values |= el[k].kind == EKnote || el[k].kind == EKrest;
        if (!values)
            continue;
        if (firstValues) {
            firstValues = false;
            const elemObj& close = el[m.b - 1];
            const unsigned long full = close.e.nwb ? close.e.bpm * 256ul / close.e.nwb : 0;
            if (close.kind == EKbar && ((close.e.marks & BMpickup) || close.e.at < full))
                continue;
        }
        m.number = n++;
    }
    measureTexts();
}

double layoutObj::chordWidth(const char* t) const
{
    double w = 0;
    for (const chordRunObj& r : chordRuns(t))
        w += r.glyph ? (font.box(r.glyph).x1 - font.box(r.glyph).x0) * chordAccScale + 0.35 : textW(r.text, chordPt);
    return w;
}

// Room for chord symbols and lyrics: each text needs its width before the
// next one of its kind, shared out over the values between them.
void layoutObj::measureTexts()
{
    std::vector<std::size_t> values;
    for (std::size_t i = 0; i < el.size(); i++) {
        elemObj& x = el[i];
        if (x.kind != EKnote && x.kind != EKrest)
            continue;
        values.push_back(i);
        if (x.e.chord)
            x.chordW = chordWidth(x.e.chord->text);
        if (x.e.lyric)
            x.lyricW = textW(x.e.lyric->text, lyricPt);
    }
    for (std::size_t v = 0; v < values.size(); v++) {
        const elemObj& x = el[values[v]];
        if (x.e.chord) {
            std::size_t w = v + 1;
            while (w < values.size() && !el[values[w]].e.chord)
                w++;
            if (w < values.size()) {
                double each = (x.chordW + 0.8) / double(w - v);
                for (std::size_t k = v; k < w; k++)
                    el[values[k]].textMin = std::max(el[values[k]].textMin, each);
            }
        }
        if (x.e.lyric) {
            std::size_t w = v + 1;
            while (w < values.size() && !el[values[w]].e.lyric)
                w++;
            if (w < values.size()) {
                double need = (x.lyricW + el[values[w]].lyricW) / 2 + x.headW / 2 - el[values[w]].headW / 2 + 0.8;
                if (x.e.lyric->flags & LFhyphen)
                    need += textW("-", lyricPt) + 0.8;
                double each = need / double(w - v);
                for (std::size_t k = v; k < w; k++)
                    el[values[k]].textMin = std::max(el[values[k]].textMin, each);
            }
        }
    }
}

double layoutObj::advance(const elemObj& x, double s, bool last) const
{
    switch (x.kind) {
    case EKnote:
    case EKrest:
        return x.accW + std::max({x.ideal * s, x.headW + x.rightW + minGap, x.textMin});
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

double layoutObj::drawKey(systemObj& sy, double x, int sharps, int naturals, int before, int naturalsFrom)
{
    int shift = opts.bassClef ? -2 : 0;
    for (int i = naturalsFrom; i < naturalsFrom + naturals && i < 7; i++) {
        int st = (before > 0 ? sharpSteps[i] : flatSteps[i]) + shift;
        glyph(sy, "accidentals.natural", x, st * 0.5, -1);
        x += font.box("accidentals.natural").x1 + 0.15;
    }
    if (naturals && sharps)
        x += 0.35;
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

// The tempo as a note value = N, over the first system's time signature,
// clear of what stands under it.
void layoutObj::drawTempo(systemObj& sy, unsigned nwb, double x)
{
    if (!opts.tempo)
        return;
    const double scale = 0.75;
    unsigned t = nwb <= 1 ? 0 : nwb == 2 ? 1 : nwb == 4 ? 2 : nwb == 8 ? 3 : nwb == 16 ? 4 : 2;
    const std::string label = "= " + std::to_string(opts.tempo);
    double hw = font.box(headGlyph(t)).x1 * scale;
    double wide = hw + 0.9 + textW(label, 11.0);
    double y = std::max(5.0, topIn(sy, x - 0.3, x + wide + 0.3, 2.0) + 1.0);
    glyph(sy, headGlyph(t), x, y, -1, scale);
    if (t >= 1) {
        double sx = x + hw - stemWidth / 2;
        line(sy, MRnone, sx, y + 0.2, sx, y + 3.5 * scale, stemWidth);
        if (t >= 3)
            glyph(sy, flagGlyph(t, true), sx - stemWidth / 2, y + 3.5 * scale, -1, scale);
    }
    text(sy, label, 11.0, -1, x + hw + 0.9, y - 0.45, "tempo");
    extent(sy, y + 3.5 * scale + 0.5);
}

// A text of the system, its base line at y: its ink is kept so that later
// marks stand clear of it.  Returns its width in spaces.
double layoutObj::text(systemObj& sy, const std::string& t, double size, int align, double x, double y, const std::string& cls)
{
    const double w = textW(t, size), asc = 0.74 * size / sp, desc = 0.24 * size / sp;
    const double x0 = align < 0 ? x : align == 0 ? x - w / 2 : x - w;
    sy.ink.push_back({x0, y - desc, x0 + w, y + asc});
    extent(sy, y + asc);
    extent(sy, y - desc);
    sy.texts.push_back({t, size, align, cls});
    sy.marks.push_back({MKtext, MRnone, nullptr, left + x * sp, -y * sp, 0, 0, 0, int(sy.texts.size() - 1)});
    return w;
}

// Tuplets: the number alone over (or under) a beamed group that is exactly
// the tuplet, a bracket with the number in its middle otherwise; on the
// side of the stems.
void layoutObj::drawTuplets(systemObj& sy, const std::vector<std::size_t>& shown, const std::vector<double>& xs)
{
    for (std::size_t i = 0; i < shown.size(); i++) {
        const elemObj& f = el[shown[i]];
        if ((f.kind != EKnote && f.kind != EKrest) || !f.e.tupletN)
            continue;
        std::vector<std::size_t> mem;   // positions in shown
        std::size_t j = i;
        for (; j < shown.size(); j++) {
            const elemObj& m = el[shown[j]];
            if (m.kind != EKnote && m.kind != EKrest)
                continue;
            if (m.e.tuplet != f.e.tuplet || (j > i && m.e.tupletFirst))
                break;
            mem.push_back(j);
            if (m.e.tupletLast) {
                j++;
                break;
            }
        }
        int notes = 0, ups = 0;
        bool beamed = el[shown[mem[0]]].beam >= 0;
        for (std::size_t k : mem) {
            const elemObj& m = el[shown[k]];
            if (m.kind == EKnote)
                notes++, ups += m.up;
            beamed &= m.kind == EKnote && m.beam == el[shown[mem[0]]].beam;
        }
        if (beamed) {
            // the beam holds nothing else: the values next to the group are not on it
            const int g = el[shown[mem[0]]].beam;
            for (std::size_t k = shown[mem[0]]; k-- > 0;)
                if (el[k].kind == EKnote || el[k].kind == EKrest) {
                    beamed &= el[k].beam != g;
                    break;
                }
            for (std::size_t k = shown[mem.back()] + 1; k < el.size(); k++)
                if (el[k].kind == EKnote || el[k].kind == EKrest) {
                    beamed &= el[k].beam != g;
                    break;
                }
        }
        const bool above = notes == 0 || 2 * ups >= notes;
        const elemObj& l = el[shown[mem.back()]];
        const double x0 = noteX(f, xs[mem[0]]) - 0.1, x1 = noteX(l, xs[mem.back()]) + l.headW + 0.1;
        const double xm = (x0 + x1) / 2;
        const std::string digits = std::to_string(f.e.tupletN);
        double tw = 0;
        for (char c : digits)
            tw += font.box(digitGlyph(unsigned(c - '0'))).x1 * tupletScale;
        const double th = 2.0 * tupletScale;
        auto number = [&](double yBottom) {
            double cx = xm - tw / 2;
            for (char c : digits) {
                glyph(sy, digitGlyph(unsigned(c - '0')), cx, yBottom, int(f.e.index), tupletScale);
                cx += font.box(digitGlyph(unsigned(c - '0'))).x1 * tupletScale;
            }
        };
        if (beamed) {
            if (above)
                number(topIn(sy, x0, x1, -10.0) + 0.35);
            else
                number(bottomIn(sy, x0, x1, 10.0) - 0.35 - th);
        } else {
            const double hook = 0.6, gap = 0.3;
            const double yl = above ? topIn(sy, x0, x1, -10.0) + 0.5 + th / 2 : bottomIn(sy, x0, x1, 10.0) - 0.5 - th / 2;
            const double dir = above ? -1.0 : 1.0;
            const double w = 0.12;
            line(sy, MRtuplet, x0, yl + dir * hook, x0, yl, w, int(f.e.index));
            line(sy, MRtuplet, x0, yl, xm - tw / 2 - gap, yl, w, int(f.e.index));
            line(sy, MRtuplet, xm + tw / 2 + gap, yl, x1, yl, w, int(f.e.index));
            line(sy, MRtuplet, x1, yl, x1, yl + dir * hook, w, int(f.e.index));
            number(yl - th / 2);
        }
        i = j - 1;
    }
}

// Chord symbols on one line above the staff, each from its note's head and
// raised over whatever stands below any of them; lyrics on one line under
// the staff, centred on their notes, with hyphens and extender lines.
void layoutObj::drawTexts(systemObj& sy, const std::vector<std::size_t>& shown, const std::vector<double>& xs, double end)
{
    const double chordDesc = 0.24 * chordPt / sp, lyricAsc = 0.74 * lyricPt / sp;
    double base = 3.4;
    bool chords = false, lyrics = false;
    for (std::size_t i = 0; i < shown.size(); i++) {
        const elemObj& x = el[shown[i]];
        if ((x.kind != EKnote && x.kind != EKrest) || !x.e.chord)
            continue;
        double hx = noteX(x, xs[i]);
        base = std::max(base, topIn(sy, hx - 0.2, hx + x.chordW + 0.2, 2.0) + chordDesc + 0.6);
        chords = true;
    }
    double lbase = -5.2;
    for (std::size_t i = 0; i < shown.size(); i++) {
        const elemObj& x = el[shown[i]];
        if ((x.kind != EKnote && x.kind != EKrest) || !x.e.lyric)
            continue;
        double cx = noteX(x, xs[i]) + x.headW / 2;
        lbase = std::min(lbase, bottomIn(sy, cx - x.lyricW / 2 - 0.2, cx + x.lyricW / 2 + 0.2, -2.0) - 0.6 - lyricAsc);
        lyrics = true;
    }
    if (chords)
        for (std::size_t i = 0; i < shown.size(); i++) {
            const elemObj& x = el[shown[i]];
            if ((x.kind == EKnote || x.kind == EKrest) && x.e.chord) {
                double cx = noteX(x, xs[i]);
                const double capMid = 0.36 * chordPt / sp;
                for (const chordRunObj& r : chordRuns(x.e.chord->text)) {
                    if (!r.glyph) {
                        cx += text(sy, r.text, chordPt, -1, cx, base, "chord item-" + std::to_string(x.e.index));
                        continue;
                    }
                    // a sharp centred on the letters' middle, a flat standing on their line
                    const glyphBoxObj b = font.box(r.glyph);
                    const double y = r.glyph[12] == 's' ? base + capMid - (b.y0 + b.y1) / 2 * chordAccScale
                                                        : base - b.y0 * chordAccScale;
                    glyph(sy, r.glyph, cx + 0.2 - b.x0 * chordAccScale, y, -1, chordAccScale);
                    cx += (b.x1 - b.x0) * chordAccScale + 0.35;
                }
            }
        }
    if (!lyrics)
        return;
    const double hyphenW = textW("-", lyricPt);
    for (std::size_t i = 0; i < shown.size(); i++) {
        const elemObj& x = el[shown[i]];
        if ((x.kind != EKnote && x.kind != EKrest) || !x.e.lyric)
            continue;
        const double cx = noteX(x, xs[i]) + x.headW / 2;
        text(sy, x.e.lyric->text, lyricPt, 0, cx, lbase, "lyric item-" + std::to_string(x.e.index));
        // the next syllable on this system, and the last note before it
        std::size_t j = i + 1, lastNote = i;
        bool rest = false;
        while (j < shown.size() && !((el[shown[j]].kind == EKnote || el[shown[j]].kind == EKrest) && el[shown[j]].e.lyric)) {
            if (el[shown[j]].kind == EKrest)
                rest = true;
            else if (el[shown[j]].kind == EKnote && !rest)
                lastNote = j;
            j++;
        }
        const bool nextHere = j < shown.size();
        const double x0 = cx + x.lyricW / 2;
        if (x.e.lyric->flags & LFhyphen) {
            double x1 = end;
            if (nextHere) {
                const elemObj& n = el[shown[j]];
                x1 = noteX(n, xs[j]) + n.headW / 2 - n.lyricW / 2;
            }
            if (x1 - x0 > hyphenW + 0.3)
                text(sy, "-", lyricPt, 0, nextHere ? (x0 + x1) / 2 : std::min(x0 + 0.4 + hyphenW / 2, (x0 + x1) / 2), lbase,
                     "hyphen item-" + std::to_string(x.e.index));
        }
        if (x.e.lyric->flags & LFextender) {
            const elemObj& n = el[shown[lastNote]];
            double x1 = noteX(n, xs[lastNote]) + n.headW;
            if (x1 > x0 + 0.6)
                line(sy, MRextender, x0 + 0.2, lbase + 0.05, x1, lbase + 0.05, 0.1, int(x.e.index));
        }
    }
}

// Ending brackets over their bars, all on one line above the system: "1."
// at the left under the line, the left end hooked down where the ending
// starts, the right end where another ending follows; a bracket cut by the
// system's end goes on over the next system, open on its left.
void layoutObj::drawEndings(systemObj& sy, std::size_t from, std::size_t to, const std::vector<std::size_t>& shown,
                            const std::vector<double>& xs, double prefixEnd, double end)
{
    struct segObj {
        const endingSpanObj* s;
        double x0, x1;
        bool starts, hooks;
        double tw;
    };
    std::vector<segObj> segs;
    auto xOf = [&](std::size_t k, double fallback) {
        auto it = std::lower_bound(shown.begin(), shown.end(), k);
        return it != shown.end() && *it == k ? xs[std::size_t(it - shown.begin())] : fallback;
    };
    for (const endingSpanObj& s : endings) {
        if (s.a >= to || s.z < from)
            continue;
        segObj g{&s, prefixEnd - 0.5, end, s.a >= from, false, 0};
        if (g.starts && s.a > from && el[s.a - 1].kind == EKbar)
            g.x0 = xOf(s.a - 1, prefixEnd) + el[s.a - 1].fixed / 2;
        if (s.z < to) {
            g.x1 = el[s.z].kind == EKbar ? xOf(s.z, end) + el[s.z].fixed / 2 : end;
            if (el[s.z].kind == EKbar && s.z + 1 == to)
                g.x1 = std::min(end, xOf(s.z, end) + el[s.z].fixed);
            g.hooks = s.closed;
        }
        g.x1 = std::max(g.x1, g.x0 + 1.0);
        if (g.starts)
            g.tw = textW(passesText(s.ending), endingPt);
        segs.push_back(g);
    }
    if (segs.empty())
        return;
    const double asc = 0.74 * endingPt / sp, desc = 0.24 * endingPt / sp, hook = 2.0;
    double yl = 4.5;
    for (const segObj& g : segs) {
        yl = std::max(yl, topIn(sy, g.x0, g.x1, 2.0) + 0.8);
        if (g.starts)
            yl = std::max(yl, topIn(sy, g.x0, g.x0 + 0.5 + g.tw + 0.2, 2.0) + 0.3 + asc + desc + 0.4);
    }
    for (const segObj& g : segs) {
        line(sy, MRending, g.x0, yl, g.x1, yl, 0.12);
        if (g.starts) {
            line(sy, MRending, g.x0, yl + 0.06, g.x0, yl - hook, 0.12);
            text(sy, passesText(g.s->ending), endingPt, -1, g.x0 + 0.5, yl - 0.3 - asc, "ending");
        }
        if (g.hooks)
            line(sy, MRending, g.x1, yl + 0.06, g.x1, yl - hook, 0.12);
    }
}

// Line breaking over the whole tune: of all the ways of breaking it at bar
// lines into systems that each fit (set no closer than minSqueeze), the one
// whose systems are stretched or squeezed least: the sum of the squares of
// each system's stretch, as a share of the room that can grow (values set
// at their ink's width cannot), a squeeze counting four times, and a last
// system short enough to keep its natural width costing nothing.  breaks
// gets, for each system, the bar after its last; it stays empty when some
// bar fits no system.
void layoutObj::breakLines(std::vector<std::size_t>& breaks)
{
    const std::size_t n = bars.size();
    if (!n)
        return;
    std::vector<double> inner(n), opening(n), innerMin(n), openingMin(n), give(n, 0.0), room(n), courtesy(n + 1, 0.0);
    int sharps = 0;
    unsigned bpm = 4, nwb = 4;
    for (std::size_t b = 0; b < n; b++) {
        const measureObj& m = bars[b];
        std::size_t k = m.a;
        for (; k < m.b && el[k].lead && (el[k].kind == EKkey || el[k].kind == EKtime); k++) {
            if (el[k].kind == EKkey)
                sharps = el[k].e.sharps;
            else
                bpm = el[k].e.bpm, nwb = el[k].e.nwb;
            courtesy[b] += el[k].fixed;
        }
        if (courtesy[b] > 0)
            courtesy[b] += 1.0;
        double lead = 0;
        for (std::size_t j = m.a; j < k; j++)
            lead += advance(el[j], 1.0, false);
        double w = 0, wMin = 0;
        for (std::size_t j = k; j < m.b; j++) {
            w += advance(el[j], 1.0, false), wMin += advance(el[j], minSqueeze, false);
            // what grows as the system is stretched: the room of values set wider than their ink
            if ((el[j].kind == EKnote || el[j].kind == EKrest) && advance(el[j], 1.0, false) > advance(el[j], 0.0, false))
                give[b] += el[j].ideal;
        }
        opening[b] = w;
        inner[b] = w + lead;
        openingMin[b] = wMin;
        innerMin[b] = wMin + lead;
        room[b] = width - prefixWidth(sharps, b == 0 || m.leadTime, bpm, nwb, b > 0 && splitRepeat(m.a - 1));
        for (std::size_t j = k; j < m.b; j++) {
            if (el[j].kind == EKkey)
                sharps = el[j].e.sharps;
            if (el[j].kind == EKtime)
                bpm = el[j].e.bpm, nwb = el[j].e.nwb;
        }
    }
    const double inf = 1e300;
    std::vector<double> cost(n + 1, inf);
    std::vector<std::size_t> from(n + 1, 0);
    cost[0] = 0;
    for (std::size_t a = 0; a < n; a++) {
        if (cost[a] >= inf)
            continue;
        double w = opening[a] - afterBar, wMin = openingMin[a] - afterBar, g = give[a];
        for (std::size_t z = a + 1; z <= n; z++) {
            if (z > a + 1)
                w += inner[z - 1], wMin += innerMin[z - 1], g += give[z - 1];
            const double r = room[a] - courtesy[z];
            if (wMin > r + 1e-9)
                break;
            // set wider costs the square of the stretch; closer, four times as much
            const double stretch = (r - w) / std::max(g, 1.0);
            double c = 10.0 + 1000.0 * stretch * stretch * (stretch < 0 ? 4.0 : 1.0);
            if (z == n && w < lastFill * r) {
                // kept at its natural width: costing only for how short it is
                const double shortBy = (lastFill * r - w) / r;
                c = 10.0 + 1000.0 * shortBy * shortBy;
            }
            if (cost[a] + c < cost[z])
                cost[z] = cost[a] + c, from[z] = a;
        }
    }
    if (cost[n] >= inf)
        return;
    for (std::size_t z = n; z > 0; z = from[z])
        breaks.push_back(z);
    std::reverse(breaks.begin(), breaks.end());
}

int layoutObj::barNumberAt(std::size_t pos) const
{
    for (const measureObj& m : bars)
        if (pos >= m.a && pos < m.b)
            return m.number;
    return 0;
}

void layoutObj::buildSystem(std::size_t from, std::size_t to, bool last, bool justify, std::size_t courtesyFrom,
                            int sharps, bool showTime, unsigned bpm, unsigned nwb, bool first)
{
    systems.emplace_back();
    const std::size_t sysIndex = systems.size() - 1;
    systemObj& sy = systems.back();
    double x = drawClef(sy, 0.8);
    if (sharps) {
        x = drawKey(sy, x, sharps, 0, 0);
        x += 0.7;
    }
    const double tempoX = x;
    if (showTime)
        x = drawTime(sy, x, bpm, nwb) + 0.9;
    // a repeat that starts where the system before ended opens this one
    const bool startRepeat = from > 0 && !first && splitRepeat(from - 1);
    if (startRepeat)
        x = drawRepeat(sy, x - 0.5, true, false) + afterBar - 0.4;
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
    } else if (fill && total(1.0) > room) {
        // a system the line breaking chose to set a little closer
        double lo = minSqueeze, hi = 1.0;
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
            const unsigned mk = x0.e.marks & (BMstartRepeat | BMendRepeat);
            bool final = last && shown[i] + 1 == el.size() && x0.e.thick == 0 && !mk;
            if (last && shown[i] + 1 == el.size())
                finalDrawn = true;
            double bx = at;
            if (final)
                bx = std::min(bx, barEnd - (thinBar + barGap + thickBar));
            if (mk && i + 1 == shown.size() && !last && (mk & BMstartRepeat)) {
                // the system ends: the repeat's start is drawn on the next one
                if (mk & BMendRepeat)
                    drawRepeat(sy, barEnd - repeatEndWidth(), false, true);
                else
                    drawBar(sy, barEnd - thinBar, 0, false);
            } else if (mk) {
                drawRepeat(sy, bx, (mk & BMstartRepeat) != 0, (mk & BMendRepeat) != 0);
            } else {
                drawBar(sy, bx, x0.e.thick, final);
            }
            break;
        }
        case EKkey:
            drawKey(sy, at + 0.5, x0.e.sharps, x0.naturals, x0.e.sharpsBefore, x0.naturalsFrom);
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
            cxx = drawKey(sy, cxx, el[k].e.sharps, el[k].naturals, el[k].e.sharpsBefore, el[k].naturalsFrom) + 0.3;
        else
            cxx = drawTime(sy, cxx, el[k].e.bpm, el[k].e.nwb) + 0.3;
    }
    // what stands beside the staff, nearest first
    drawTuplets(sy, shown, xs);
    drawTexts(sy, shown, xs, end);
    drawEndings(sy, from, to, shown, xs, prefixEnd, end);
    if (!first) {
        int n = barNumberAt(from);
        if (n > 0)
            text(sy, std::to_string(n), barNumberPt, -1, 0.0, topIn(sy, 0.0, 2.0, 2.0) + 0.5, "bar-number");
    }
    if (first)
        drawTempo(sy, nwb, tempoX);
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
            pg.texts.push_back({opts.title, 18.0, 0, "title"});
            pg.marks.push_back({MKtext, MRnone, nullptr, opts.widthPt / 2, y + 16.0, 0, 0, 0, 0});
            y += 30.0;
        }
        if (pageNo > 0) {
            pg.texts.push_back({std::to_string(pageNo + 1), 10.0, 0, "page-number"});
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
                                    : std::max(mids.back() + systemGap * sp, mids.back() - prevBottom * sp + 1.5 * sp + s.top * sp);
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

    // The systems: at the breaks chosen over the whole tune, or where no
    // choice can be made (a bar longer than a whole system), bars are
    // taken while they fit and a bar too long is cut between its values.
    std::vector<std::size_t> breaks;
    breakLines(breaks);
    std::size_t line = 0;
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
        double room = width - prefixWidth(sharps, showTime, bpm, nwb, !firstSystem && pos > 0 && splitRepeat(pos - 1));
        double used = 0;
        std::size_t end = pos;
        std::size_t nb = b;
        if (line < breaks.size()) {
            nb = breaks[line++];
            end = bars[nb - 1].b;
        }
        // whole bars
        while (breaks.empty() && nb < bars.size()) {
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
