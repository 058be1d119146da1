// SPDX-License-Identifier: GPL-3.0-or-later
// The importers' melody builder and the exporters' shared helpers.
#include "interchange/build.h"

#include <cmath>

#include "score/values.h"

unsigned long valueUnits(unsigned timeExp, unsigned dots)
{
    unsigned te = timeExp > 7 ? 7 : timeExp;
    return (unsigned long)nDmul[dots & 7] << (7 - te);
}

namespace {

const unsigned long maxItems = 2000000;

// A value whose exact length is also its f256 (so the model's bars and
// playback agree on it), for the pieces of a longer length.
bool wholeF256(unsigned te, unsigned d) { return valueUnits(te, d) % 64 == 0; }

// The longest value not above len: notes may take dots, rests take none
// (as the model's own splitting does).  False when len is below a 128th.
bool longest(unsigned long len, bool dotted, unsigned& te, unsigned& dots)
{
    for (unsigned t = 0; t < 8; t++) {
        for (int d = dotted ? 7 : 0; d >= 0; d--) {
            if (!wholeF256(t, (unsigned)d) || valueUnits(t, (unsigned)d) > len)
                continue;
            te = t;
            dots = (unsigned)d;
            return true;
        }
    }
    return false;
}

// The single value of exactly len, rests with dots included.
bool exact(unsigned long len, unsigned& te, unsigned& dots)
{
    for (unsigned t = 0; t < 8; t++)
        for (unsigned d = 0; d < 8; d++)
            if (valueUnits(t, d) == len) {
                te = t;
                dots = d;
                return true;
            }
    return false;
}

// The 256ths of a value as the model counts them (short values with many
// dots count a little less than they last).
unsigned f256Of(unsigned te, unsigned d) { return (unsigned)(valueUnits(te, d) / 64); }

// The bar of a time signature in 256ths, as automatic barring takes it: a
// bar shorter than a sixty-fourth is barred as one sixty-fourth long.
unsigned barOf(unsigned bpm, unsigned nwb)
{
    timeChangeObj t(bpm, nwb);
    unsigned m = t.m256();
    return m < 4 ? 4 : m;
}

// Overruns of a bar below this many 256ths end the bar, which comes out
// slightly long, as automatic barring leaves them.
const unsigned shortestSplit = 4;

} // namespace

melodyBuildObj::melodyBuildObj()
    : head(nullptr), last(nullptr), keySharps(0), tieAfter(nullptr), tieRest(false), tieLetter(C),
      tieOctave(0), tieAlter(natural), items(0), exactAt(0), placedAt(0), barLen(barOf(4, 4)), fill(0),
      barFull(false)
{
    keyChangeObj k(0);
    k.setAccSet(acc);
}

melodyBuildObj::~melodyBuildObj()
{
    delete head;
    delete waitingChord;
    delete waitingLyric;
}

void melodyBuildObj::add(musicItem* m)
{
    // A file that asks for more items than any tune holds (a million
    // multi-measure rests, say) is cut short here: memory stays bounded.
    if (items >= maxItems) {
        delete m;
        counts.other++;
        return;
    }
    if (last)
        last->Pnext = m;
    else
        head = m;
    last = m;
    items++;
}

void melodyBuildObj::dropTie()
{
    if (!tieAfter)
        return;
    musicItem* t = tieAfter->Pnext;
    if (t && t->type() == Ttie) {
        if (last == t)
            last = tieAfter;
        tieAfter->delAfter();
    }
    tieAfter = nullptr;
}

void melodyBuildObj::placeBar(unsigned thick, unsigned marks)
{
    add(new barLineObj((unsigned char)(thick & 7), (unsigned char)(marks & 7)));
    barsPlaced++;
    if (openEnding)
        endingBars++;
    keyChangeObj k((char)keySharps);
    k.setAccSet(acc);
    fill = 0;
    barFull = false;
}

void melodyBuildObj::dueBar()
{
    if (barFull && !ownBars)
        placeBar(0);
}

// A tie cannot reach over a key or time item: one that changes nothing is
// left out there, one that changes something leaves the tie out, counted.
void melodyBuildObj::tieBreaks()
{
    if (tieAfter)
        counts.ties++;
    dropTie();
}

void melodyBuildObj::key(int sharps, bool minor)
{
    if (grouping())
        closeGroup();
    if (sharps < -7)
        sharps = -7;
    if (sharps > 7)
        sharps = 7;
    if (tieAfter && sharps == keySharps && minor == keyMinor)
        return;
    tieBreaks();
    dueBar();
    keySharps = sharps;
    keyMinor = minor;
    keyChangeObj* k = new keyChangeObj((char)sharps);
    k->minor = minor ? 1 : 0;
    k->setAccSet(acc);
    add(k);
}

void melodyBuildObj::time(unsigned bpm, unsigned nwb)
{
    bpm = bpm > 255 ? 255 : bpm;
    nwb = nwb > 255 ? 255 : nwb;
    if (grouping())
        closeGroup();
    if (tieAfter && bpm == timeBpm && nwb == timeNwb)
        return;
    tieBreaks();
    dueBar();
    timeBpm = bpm;
    timeNwb = nwb;
    add(new timeChangeObj(bpm, nwb));
    barLen = barOf(bpm, nwb);
    fill = 0;
    barStartAt = exactAt;
}

void melodyBuildObj::bar(unsigned thick, unsigned marks, bool asStated)
{
    if (grouping())
        closeGroup();
    marks &= asStated ? (BMstartRepeat | BMendRepeat | BMpickup) : (BMstartRepeat | BMendRepeat);
    if (marks && last && last->type() == Tbar) {
        // The marks of the bar line just placed.
        barLineObj* b = static_cast<barLineObj*>(last);
        b->marks = (b->marks | marks) & 7;
        if (thick & 7)
            b->thick = thick & 7;
        return;
    }
    // The first bar, short as the file times it (not by rounding): the
    // pickup, once values follow it.
    double took = exactAt - barStartAt;
    bool pickup = !asStated && !barsPlaced && !barFull && fill > 0 && took < ((double)barLen - 0.5) * 64;
    if (ownBars || barFull || fill == 0 || (thick & 7) || marks || pickup) {
        placeBar(thick, marks);
        if (pickup && last && last->type() == Tbar)
            pickupBar = static_cast<barLineObj*>(last);
    }
}

void melodyBuildObj::unlink(musicItem* before, musicItem* it)
{
    if (before)
        before->Pnext = it->Pnext;
    else
        head = it->Pnext;
    if (last == it)
        last = before;
    it->Pnext = nullptr;
    delete it;
    items--;
}

void melodyBuildObj::ending(unsigned passes)
{
    if (grouping())
        closeGroup();
    endingStop();
    if (passes == 0 || passes > 0xFF) {
        counts.endings++;
        return;
    }
    dueBar();
    if (fill != 0 || barFull) {
        // Inside a bar: where the file's bar line was left out, it stands
        // again; the file's own bars cannot start an ending there.
        if (ownBars) {
            counts.endings++;
            return;
        }
        placeBar(0);
    }
    musicItem* before = last;
    endingObj* e = new endingObj((unsigned char)passes, 1);
    add(e);
    if (last != e)
        return;
    openEnding = e;
    beforeEnding = before;
    endingBars = 0;
}

void melodyBuildObj::endingStop()
{
    if (grouping())
        closeGroup();
    if (!openEnding)
        return;
    if (fill != 0 && !barFull && !ownBars)
        placeBar(0);    // the file's bar line that ends it, left out in a short bar
    unsigned bars = endingBars + (fill != 0 || barFull ? 1 : 0);
    endingObj* e = openEnding;
    openEnding = nullptr;
    bool values = false;
    for (musicItem* p = e->Pnext; p && !values; p = p->Pnext)
        values = p->type() == Tnote || p->type() == Trest;
    if (!values || bars == 0) {
        unlink(beforeEnding, e);
        counts.endings++;
        return;
    }
    e->bars = (unsigned char)(bars > 255 ? 255 : bars);
}

void melodyBuildObj::tuplet(unsigned n, unsigned m, int base)
{
    if (grouping())
        closeGroup();
    if (n == 0 || m == 0 || n > 255 || m > 255)
        return;
    groupOpen = true;
    groupNested = false;
    groupN = n;
    groupM = m;
    groupBase = base >= 0 && base <= one28th ? base : -1;
    groupWritten = 0;
    calls.clear();
}

void melodyBuildObj::tupletEnd()
{
    if (grouping())
        closeGroup();
}

void melodyBuildObj::tupletNested()
{
    if (groupOpen)
        groupNested = true;
}

// A call kept while a group is open; the group ends by itself once its
// values make n of its base, or once they are longer than any group.
void melodyBuildObj::keep(const callObj& c)
{
    calls.push_back(c);
    if (c.kind != callObj::Cnote && c.kind != callObj::Crest)
        return;
    groupWritten += c.len * groupN / groupM;
    double span = groupBase >= 0 ? (double)groupN * (double)valueUnits((unsigned)groupBase, 0) : -1;
    if ((span > 0 && std::fabs(groupWritten - span) < 1e-6 * span) ||
        groupWritten > 9.0 * (double)unitsPerWhole || calls.size() >= 4096)
        closeGroup();
}

// Whether the group gathered is held as a tuplet: its base value and the
// 256ths it plays.
bool melodyBuildObj::groupHolds(unsigned& base, unsigned& played)
{
    if (groupNested || groupN < 2 || groupN > 9 || groupM < 1 || groupM > 9 || groupN == groupM)
        return false;
    if (std::fabs(exactAt - (double)placedAt) > 1e-6)
        return false;   // it does not start in step with the values placed
    unsigned long sum = 0;
    unsigned members = 0;
    for (const callObj& c : calls) {
        if (c.kind != callObj::Cnote && c.kind != callObj::Crest)
            continue;
        double w = c.len * groupN / groupM;
        unsigned long whole = (unsigned long)std::llround(w);
        unsigned te, d;
        if (std::fabs(w - (double)whole) > 1e-6 * (w > 1 ? w : 1) || !exact(whole, te, d) || !wholeF256(te, d))
            return false;
        sum += whole;
        members++;
    }
    if (!members)
        return false;
    for (unsigned b = 0; b <= one28th; b++)
        if (sum == groupN * valueUnits(b, 0)) {
            base = b;
            played = groupM * (256u >> b);
            unsigned now = barFull ? 0 : fill;
            return ownBars || now + played <= barLen;
        }
    return false;
}

void melodyBuildObj::closeGroup()
{
    groupOpen = false;
    std::vector<callObj> cs;
    unsigned base = 0, played = 0;
    bool holds = groupHolds(base, played);
    cs.swap(calls);
    replaying = true;
    bool wasQuiet = quiet;
    double start = exactAt;
    if (holds) {
        dueBar();
        add(new tupletObj((unsigned char)groupN, (unsigned char)groupM, timeExpEnum(base)));
        member = true;
    } else {
        if (groupNested)
            counts.nestedTuplets++;
        quiet = true;
    }
    for (const callObj& c : cs) {
        switch (c.kind) {
        case callObj::Cnote:
            if (!holds && !groupNested)
                counts.tuplets++;
            note(c.len, c.letter, c.octave, c.alter, c.shown, c.tieNext);
            break;
        case callObj::Crest:
            if (!holds && !groupNested)
                counts.tuplets++;
            rest(c.len);
            break;
        case callObj::Cacc: accidental(c.alter, c.letter, c.octave); break;
        case callObj::Cchord: chord(c.text); break;
        case callObj::Clyric: lyric(c.text, c.flags); break;
        }
    }
    if (holds) {
        member = false;
        unsigned long end = (unsigned long)std::llround(start) + groupM * valueUnits(base, 0);
        exactAt = (double)end;
        placedAt = end;
        fill += played;
        if (!ownBars && fill >= barLen)
            barFull = true;
    }
    quiet = wasQuiet;
    replaying = false;
}

void melodyBuildObj::placeMarks()
{
    if (waitingChord) {
        chordSymbolObj* c = waitingChord;
        waitingChord = nullptr;
        add(c);
    }
    if (waitingLyric) {
        lyricObj* l = waitingLyric;
        waitingLyric = nullptr;
        add(l);
    }
}

void melodyBuildObj::chord(const std::string& text)
{
    if (grouping()) {
        callObj c{callObj::Cchord, 0, C, 0, natural, false, false, text, 0};
        return keep(c);
    }
    std::string t;
    int fit = fitText(text, chordTextMax, t);
    if (fit == 2 || waitingChord) {
        counts.chords++;
        return;
    }
    if (fit == 1)
        counts.chordsCut++;
    waitingChord = new chordSymbolObj(t.c_str());
}

void melodyBuildObj::lyric(const std::string& text, unsigned flags)
{
    if (grouping()) {
        callObj c{callObj::Clyric, 0, C, 0, natural, false, false, text, flags};
        return keep(c);
    }
    std::string t;
    int fit = fitText(text, lyricTextMax, t);
    if (fit == 2 || waitingLyric) {
        counts.syllables++;
        return;
    }
    if (fit == 1)
        counts.syllablesCut++;
    waitingLyric = new lyricObj(t.c_str(), (unsigned char)(flags & (LFhyphen | LFextender)));
}

void melodyBuildObj::lay(unsigned long len, bool isNote, pitchEnum letter, unsigned octave, int te,
                         unsigned dots)
{
    bool firstPiece = true, tied = false;
    auto piece = [&](unsigned t, unsigned d) {
        if (!firstPiece && isNote && !tied)
            add(new tieObj());
        firstPiece = false;
        tied = false;
        if (isNote)
            add(new noteObj(letter, timeExpEnum(t), d, octave));
        else
            add(new restObj(timeExpEnum(t), (unsigned char)d));
        fill += f256Of(t, d);
    };
    // Greedy pieces of u units, longest first; a length of an odd number of
    // 256ths ends in a dotted 128th.  Returns what is left (below a 128th).
    auto pieces = [&](unsigned long u) {
        unsigned long tail = isNote && u % 128 == 64 && u >= 192 ? 192 : 0;
        u -= tail;
        unsigned t, d;
        while (u > 0 && longest(u, isNote, t, d)) {
            piece(t, d);
            u -= valueUnits(t, d);
        }
        if (tail)
            piece(7, 1);
        return u;
    };
    if (ownBars) {
        // The value whole, or its pieces, wherever the file's bars end.
        if (te >= 0)
            piece((unsigned)te, dots);
        else
            pieces(len);
        return;
    }
    while (len > 0) {
        if (barFull) {
            if (!firstPiece && isNote) {
                add(new tieObj());
                tied = true;
            }
            placeBar(0);
        }
        unsigned long room = (unsigned long)(barLen - fill) * 64;
        if (te >= 0) {
            // A value of the melody's own stays whole unless it runs over
            // the bar's end by a sixty-fourth or more.
            unsigned f = f256Of((unsigned)te, dots);
            if (fill + f < barLen + shortestSplit) {
                piece((unsigned)te, dots);
                if (fill >= barLen)
                    barFull = true;
                return;
            }
            te = -1;
        }
        unsigned long take = len < room ? len : room;
        // The part before the bar's end; one the values cannot hold (an odd
        // 256th) runs over into the bar line by a 256th.
        if (take < len && (take % 128 == 64) && (!isNote || take < 192))
            take += 64;
        unsigned long left = pieces(take);
        len -= take - left;
        if (left)
            len = 0;  // below a 128th and at a bar's end: nothing holds it
        if (fill >= barLen)
            barFull = true;
    }
}

void melodyBuildObj::values(double exactLen, bool isNote, pitchEnum letter, unsigned octave)
{
    if (!(exactLen > 0))
        return;
    if (member) {
        // A member of a held group: its written value, whole.
        unsigned long w = (unsigned long)std::llround(exactLen * groupN / groupM);
        unsigned te = 0, dots = 0;
        exact(w, te, dots);
        if (isNote)
            add(new noteObj(letter, timeExpEnum(te), dots, octave));
        else
            add(new restObj(timeExpEnum(te), (unsigned char)dots));
        return;
    }
    if (exactLen > (double)maxValueUnits) {
        exactLen = (double)maxValueUnits;
        counts.lengths++;
    }
    // Tuplets' lengths are fractions of a unit; summed, they come back to a
    // whole unit only up to the double's rounding, which must not count as a
    // length rounded, nor keep the next value from being placed whole.
    double start = exactAt, end = start + exactLen;
    double near = std::nearbyint(end);
    if (std::fabs(end - near) < 1e-6)
        end = near;
    exactAt = end;
    unsigned te = 0, dots = 0;
    unsigned long whole = (unsigned long)std::llround(exactLen);
    if ((double)placedAt == start && (double)whole == exactLen && exact(whole, te, dots)) {
        placedAt += whole;
        lay(whole, isNote, letter, octave, (int)te, dots);
        return;
    }
    // To the nearest 128th: every such length is made of values exactly.
    const unsigned long grid = valueUnits(7, 0);
    unsigned long to = (unsigned long)std::llround(end / (double)grid) * grid;
    bool rounded = (double)to != end || (double)placedAt != start;
    if (to <= placedAt) {
        if (!quiet)
            counts.lengths++;
        return;
    }
    unsigned long len = to - placedAt;
    placedAt = to;
    lay(len, isNote, letter, octave, -1, 0);
    if (rounded && !quiet)
        counts.lengths++;
}

void melodyBuildObj::note(double len, pitchEnum letter, unsigned octave, accEnum alter, bool shown,
                          bool tieNext)
{
    if (letter < C || letter > B)
        return rest(len);
    if (octave > 15)
        octave = 15;
    if (grouping()) {
        callObj c{callObj::Cnote, len, letter, octave, alter, shown, tieNext, std::string(), 0};
        return keep(c);
    }
    bool continues = false;
    if (tieAfter) {
        if (!tieRest && tieLetter == letter && tieOctave == octave && tieAlter == alter)
            continues = true;
        else
            dropTie();
    }
    tieAfter = nullptr;
    // The bar line goes before the marks and the sign, which is weighed
    // against the bar the note stands in.
    dueBar();
    placeMarks();
    if (!continues && (shown || alter != acc[letter - 1])) {
        add(new accidentalObj(alter, letter, (unsigned char)octave));
        acc[letter - 1] = alter;
    }
    musicItem* before = last;
    values(len, true, letter, octave);
    // A note too short to place leaves no value for a tie to start from.
    if (tieNext && last != before) {
        tieAfter = last;
        tieRest = false;
        tieLetter = letter;
        tieOctave = octave;
        tieAlter = alter;
        add(new tieObj());
    }
}

void melodyBuildObj::value(bool isRest, double len, pitchEnum letter, unsigned octave, accEnum alter, bool shown,
                           bool tieNext, bool stray)
{
    bool wasQuiet = quiet;
    if (stray) {
        quiet = true;
        counts.tuplets++;
    }
    if (isRest)
        rest(len);
    else
        note(len, letter, octave, alter, shown, tieNext);
    quiet = wasQuiet;
}

void melodyBuildObj::rest(double len)
{
    if (grouping()) {
        callObj c{callObj::Crest, len, C, 0, natural, false, false, std::string(), 0};
        return keep(c);
    }
    dropTie();
    if (len > 0) {
        dueBar();
        placeMarks();
    }
    values(len, false, C, 0);
}

void melodyBuildObj::accidental(accEnum a, pitchEnum letter, unsigned octave)
{
    if (letter < C || letter > B || a > doubleSharp)
        return;
    if (grouping()) {
        callObj c{callObj::Cacc, 0, letter, octave, a, false, false, std::string(), 0};
        return keep(c);
    }
    dropTie();
    add(new accidentalObj(a, letter, (unsigned char)(octave > 15 ? 15 : octave)));
    acc[letter - 1] = a;
}

musicItem* melodyBuildObj::finish()
{
    if (grouping())
        closeGroup();
    endingStop();
    if (waitingChord || waitingLyric) {
        counts.chords += waitingChord ? 1 : 0;
        counts.syllables += waitingLyric ? 1 : 0;
        delete waitingChord;
        delete waitingLyric;
        waitingChord = nullptr;
        waitingLyric = nullptr;
    }
    dropTie();
    if (!openEnd)
        dueBar();
    for (musicItem* p = pickupBar ? pickupBar->Pnext : nullptr; p; p = p->Pnext)
        if (p->type() == Tnote || p->type() == Trest) {
            pickupBar->marks |= BMpickup;
            break;
        }
    pickupBar = nullptr;
    musicItem* m = head;
    bool endsInBar = last && last->type() == Tbar;
    head = last = nullptr;
    if (!m)
        return nullptr;
    checkTies(m);
    m->remapBars();
    if (ownBars)
        return m;
    current_time.set(4, 4);
    unsigned n = m->numItems();
    m->autoBar(m, n);
    checkTies(m);
    if (openEnd && !endsInBar) {
        // The closing bar line that barring gave a full last bar goes again.
        musicItem* before = nullptr;
        for (musicItem* x = m; x->Pnext; x = x->Pnext)
            before = x;
        if (before && before->Pnext->type() == Tbar)
            before->delAfter();
    }
    return m;
}

int fitText(const std::string& text, unsigned max, std::string& out)
{
    // Latin-1's letters with signs, from 0xC0, as plain letters ('?' for
    // none).
    static const char plain[] = "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY?saaaaaaaceeeeiiiidnooooo?ouuuuy?y";
    out.clear();
    size_t n = text.size();
    auto cont = [&](size_t i) { return i < n && ((unsigned char)text[i] & 0xC0) == 0x80; };
    for (size_t i = 0; i < n && out.size() < max;) {
        unsigned c = (unsigned char)text[i];
        unsigned code = 0;
        if (c < 0x80) {
            code = c;
            i++;
        } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
            code = (c & 0x1F) << 6 | ((unsigned char)text[i + 1] & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
            i += 3;
            continue;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            i += 4;
            continue;
        } else {
            code = c;   // not UTF-8: Latin-1
            i++;
        }
        if (code > 0x20 && code < 0x7F)
            out += (char)code;
        else if (code >= 0xC0 && code <= 0xFF && plain[code - 0xC0] != '?')
            out += plain[code - 0xC0];
    }
    if (out.empty())
        return 2;
    return out == text ? 0 : 1;
}

std::string majorKeyName(int sharps)
{
    if (sharps < -7)
        sharps = -7;
    if (sharps > 7)
        sharps = 7;
    std::string s(1, "?CDEFGAB"[keyNameNotes[sharps + 7]]);
    accEnum a = keyNameAccs[sharps + 7];
    if (a == flat)
        s += 'b';
    else if (a == sharp)
        s += '#';
    return s;
}

unsigned nearestPowerOfTwo(unsigned n)
{
    unsigned best = 1;
    for (unsigned p = 1; p <= 128; p *= 2) {
        long d = (long)n - (long)p, bd = (long)n - (long)best;
        if ((d < 0 ? -d : d) < (bd < 0 ? -bd : bd))
            best = p;
    }
    return best;
}

void spellKey(int midiKey, int sharps, pitchEnum& letter, unsigned& octave, accEnum& alter)
{
    if (midiKey < 0)
        midiKey = 0;
    int pc = midiKey % 12;
    keyChangeObj k((char)sharps);
    accEnum set[7];
    k.setAccSet(set);
    int found = -1;
    accEnum a = natural;
    // The key's own letter for it, then a plain letter, then one step up
    // (sharp keys and C) or down (flat keys).
    for (int l = 0; l < 7 && found < 0; l++)
        if ((chrmSc[l] + (int)set[l] - 2 + 12) % 12 == pc) {
            found = l;
            a = set[l];
        }
    for (int l = 0; l < 7 && found < 0; l++)
        if (chrmSc[l] == pc) {
            found = l;
            a = natural;
        }
    for (int l = 0; l < 7 && found < 0; l++) {
        int alt = sharps < 0 ? -1 : 1;
        if ((chrmSc[l] + alt + 12) % 12 == pc) {
            found = l;
            a = sharps < 0 ? flat : sharp;
        }
    }
    letter = pitchEnum(found + 1);
    alter = a;
    int base = midiKey - ((int)a - 2) - chrmSc[found];
    int o = base / 12 - 1;
    octave = o < 0 ? 0 : (o > 15 ? 15 : (unsigned)o);
}

bool readAll(musicItem* first, std::vector<readEventObj>& ev)
{
    ev.clear();
    melodyReadObj rd(first);
    readEventObj e;
    while (rd.next(e))
        ev.push_back(e);
    return !ev.empty();
}
