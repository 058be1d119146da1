// SPDX-License-Identifier: GPL-3.0-or-later
// MusicXML 4.0 partwise, one part: written from the melody's reading, and
// read as the first voice of the first part.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <sstream>

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include "interchange/build.h"
#include "interchange/written.h"
#include "playback/instruments.h"

namespace {

const char* const typeNames[8] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th", "128th"};

const char* accName(accEnum a)
{
    static const char* const n[5] = {"flat-flat", "flat", "natural", "sharp", "double-sharp"};
    return a <= doubleSharp ? n[a] : "natural";
}

const char* barStyle(unsigned thick)
{
    switch (thick) {
    case 1: case 5: return "heavy";
    case 2: return "light-light";
    case 3: return "heavy-light";
    case 6: return "light-heavy";
    case 7: return "heavy-heavy";
    default: return "regular";
    }
}

unsigned barThick(const char* style)
{
    static const struct { const char* s; unsigned t; } m[] = {
        {"heavy", 1}, {"light-light", 2}, {"heavy-light", 3}, {"light-heavy", 6}, {"heavy-heavy", 7},
    };
    for (auto& x : m)
        if (!std::strcmp(style, x.s))
            return x.t;
    return 0;
}

const char* beatUnit(unsigned nwb)
{
    unsigned p = nearestPowerOfTwo(nwb), i = 0;
    while ((1u << i) < p)
        i++;
    return typeNames[i > 7 ? 7 : i];
}

// The miscellaneous field that says the time signature at the head is only
// the 4/4 of a melody that states none.
const char* const impliedTimeField = "melodeck-implied-time";

std::string num(double v)
{
    std::ostringstream o;
    o << v;
    return o.str();
}

// The score is written as it is read, element by element: a 60,000-item
// tune needs no tree of its own in memory.
class xmlOut {
public:
    explicit xmlOut(std::string& to) : s(to) {}
    // <name attrs> on a line of its own; attrs is written as it stands.
    void open(const char* name, const std::string& attrs = "")
    {
        indent();
        s += '<';
        s += name;
        s += attrs;
        s += ">\n";
        names.push_back(name);
    }
    void close()
    {
        const char* name = names.back();
        names.pop_back();
        indent();
        s += "</";
        s += name;
        s += ">\n";
    }
    void empty(const char* name, const std::string& attrs = "")
    {
        indent();
        s += '<';
        s += name;
        s += attrs;
        s += "/>\n";
    }
    void text(const char* name, const std::string& t, const std::string& attrs = "")
    {
        indent();
        s += '<';
        s += name;
        s += attrs;
        s += '>';
        escape(t);
        s += "</";
        s += name;
        s += ">\n";
    }
    void text(const char* name, long v) { text(name, std::to_string(v)); }
    size_t depth() const { return names.size(); }

private:
    void escape(const std::string& t)
    {
        for (char c : t) {
            switch (c) {
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '&': s += "&amp;"; break;
            default:
                // Control characters have no place in XML.
                if ((unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    s += ' ';
                else
                    s += c;
            }
        }
    }
    void indent() { s.append(2 * names.size(), ' '); }
    std::string& s;
    std::vector<const char*> names;
};

// The title as UTF-8: text that is not valid UTF-8 is taken as Latin-1.
std::string utf8(const std::string& t)
{
    size_t i = 0;
    bool valid = true;
    while (i < t.size() && valid) {
        unsigned char c = (unsigned char)t[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0)
            valid = false;
        for (int k = 1; valid && k <= n; k++)
            if (i + (size_t)k >= t.size() || ((unsigned char)t[i + (size_t)k] >> 6) != 2)
                valid = false;
        i += (size_t)(n < 0 ? 1 : n + 1);
    }
    if (valid)
        return t;
    std::string out;
    for (char ch : t) {
        unsigned char c = (unsigned char)ch;
        if (c < 0x80) {
            out += ch;
        } else {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
    return out;
}


// Chord symbols as MusicXML's kinds: a quality as the text after the root,
// its kind, and the degrees it adds to or alters in that kind (add degrees
// are counted from a dominant chord).
struct degreeObj {
    int value, alter;
    const char* type;
};
struct chordKindObj {
    const char* quality;
    const char* kind;
    degreeObj degrees[2];
};
const chordKindObj chordKinds[] = {
    {"", "major", {}},
    {"m", "minor", {}},
    {"7", "dominant", {}},
    {"m7", "minor-seventh", {}},
    {"maj7", "major-seventh", {}},
    {"M7", "major-seventh", {}},
    {"mMaj7", "major-minor", {}},
    {"6", "major-sixth", {}},
    {"m6", "minor-sixth", {}},
    {"69", "major-sixth", {{9, 0, "add"}}},
    {"9", "dominant-ninth", {}},
    {"m9", "minor-ninth", {}},
    {"maj9", "major-ninth", {}},
    {"add9", "major", {{9, 0, "add"}}},
    {"madd9", "minor", {{9, 0, "add"}}},
    {"11", "dominant-11th", {}},
    {"m11", "minor-11th", {}},
    {"13", "dominant-13th", {}},
    {"m13", "minor-13th", {}},
    {"maj13", "major-13th", {}},
    {"dim", "diminished", {}},
    {"dim7", "diminished-seventh", {}},
    {"o", "diminished", {}},
    {"o7", "diminished-seventh", {}},
    {"m7b5", "half-diminished", {}},
    {"aug", "augmented", {}},
    {"+", "augmented", {}},
    {"aug7", "augmented-seventh", {}},
    {"+7", "augmented-seventh", {}},
    {"7#5", "dominant", {{5, 1, "alter"}}},
    {"7b5", "dominant", {{5, -1, "alter"}}},
    {"7b9", "dominant", {{9, -1, "add"}}},
    {"7#9", "dominant", {{9, 1, "add"}}},
    {"7#11", "dominant", {{11, 1, "add"}}},
    {"7b13", "dominant", {{13, -1, "add"}}},
    {"7alt", "other", {}},
    {"sus", "suspended-fourth", {}},
    {"sus2", "suspended-second", {}},
    {"sus4", "suspended-fourth", {}},
    {"7sus4", "suspended-fourth", {{7, 0, "add"}}},
    {"9sus4", "suspended-fourth", {{7, 0, "add"}, {9, 0, "add"}}},
    {"5", "power", {}},
};

// A chord symbol before the note or rest it belongs to: root, kind with the
// symbol's own text, bass and degrees; a text that is no known chord is
// written as words above the staff.
void harmony(xmlOut& x, const char* text)
{
    chordReadObj c;
    const chordKindObj* k = nullptr;
    if (parseChord(text, c))
        for (auto& q : chordKinds)
            if (!std::strcmp(q.quality, c.quality))
                k = &q;
    if (!k) {
        x.open("direction", " placement=\"above\"");
        x.open("direction-type");
        x.text("words", utf8(text));
        x.close();
        x.close();
        return;
    }
    auto note = [&](const char* el, const char* step, const char* alter, pitchEnum p, accEnum a) {
        x.open(el);
        x.text(step, std::string(1, "?CDEFGAB"[p]));
        if (a != natural)
            x.text(alter, (long)a - 2);
        x.close();
    };
    x.open("harmony");
    note("root", "root-step", "root-alter", c.root, c.rootAcc);
    x.text("kind", k->kind, " text=\"" + std::string(c.quality) + "\"");
    if (c.hasBass)
        note("bass", "bass-step", "bass-alter", c.bass, c.bassAcc);
    for (const degreeObj& d : k->degrees) {
        if (!d.type)
            continue;
        x.open("degree", " print-object=\"no\"");
        x.text("degree-value", (long)d.value);
        x.text("degree-alter", (long)d.alter);
        x.text("degree-type", d.type);
        x.close();
    }
    x.close();
}

} // namespace

int writeMusicXml(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    writtenObj w;
    readWritten(first, w);
    std::vector<readEventObj>& ev = w.ev;

    // The divisions of a quarter: the fewest in which every length played is
    // whole.  Lengths are counted in units times scale, the least multiple
    // of the tuplets' n that makes every one of them whole.
    unsigned long scale = 1;
    for (auto& e : ev)
        if ((e.kind == RKnote || e.kind == RKrest) && e.tupletN) {
            unsigned long u = valueUnits(e.timeExp, e.dots) * e.tupletM;
            unsigned long need = e.tupletN / std::gcd(u, (unsigned long)e.tupletN);
            scale = std::lcm(scale, need);
        }
    auto scaled = [&](const readEventObj& e) {
        unsigned long u = valueUnits(e.timeExp, e.dots) * scale;
        return e.tupletN ? u * e.tupletM / e.tupletN : u;
    };
    unsigned long g = unitsPerWhole / 4 * scale;
    for (auto& e : ev)
        if (e.kind == RKnote || e.kind == RKrest)
            g = std::gcd(g, scaled(e));
    unsigned long divisions = unitsPerWhole / 4 * scale / g;

    out.reserve(out.size() + 200 * ev.size() + 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xmlOut x(out);
    x.open("score-partwise", " version=\"4.0\"");
    if (!o.title.empty()) {
        x.open("work");
        x.text("work-title", utf8(o.title));
        x.close();
    }
    // A melody that states no time signature before its first value is
    // barred and shown in 4/4: that time is written, marked as implied.
    bool impliedTime = true;
    for (auto& e : ev) {
        if (e.kind == RKtime)
            impliedTime = false;
        if (e.kind != RKkey)
            break;
    }
    x.open("identification");
    x.open("encoding");
    x.text("software", "Melodeck");
    x.close();
    if (impliedTime) {
        x.open("miscellaneous");
        x.text("miscellaneous-field", "yes", std::string(" name=\"") + impliedTimeField + "\"");
        x.close();
    }
    x.close();
    // The part plays on its instrument; the speaker's is a square wave.
    x.open("part-list");
    x.open("score-part", " id=\"P1\"");
    x.text("part-name", "Melody");
    x.open("score-instrument", " id=\"P1-I1\"");
    x.text("instrument-name", o.program >= 0 ? instruments[nearestInstrument(o.program)].name : "Melody");
    x.close();
    x.open("midi-instrument", " id=\"P1-I1\"");
    x.text("midi-channel", 1);
    x.text("midi-program", (o.program >= 0 && o.program <= 127 ? o.program : speakerProgram) + 1);
    x.close();
    x.close();
    x.close();
    x.open("part", " id=\"P1\"");

    // For every event, whether the next bar line or value after it is a bar
    // line; and where the first and last values stand.
    std::vector<bool> barNext(ev.size(), false);
    size_t firstValue = ev.size(), lastValue = 0;
    bool anyValue = false;
    for (size_t j = ev.size(); j-- > 0;) {
        if (j + 1 < ev.size()) {
            readKindEnum k = ev[j + 1].kind;
            barNext[j] = k == RKbar ? true : (k == RKnote || k == RKrest) ? false : barNext[j + 1];
        }
        if (ev[j].kind == RKnote || ev[j].kind == RKrest) {
            if (!anyValue)
                lastValue = j;
            anyValue = true;
            firstValue = j;
        }
    }
    // The first measure is a pickup, numbered 0, when a bar line that ends
    // it (one of those between its values and the next ones) is marked so.
    bool pickup = false;
    {
        size_t j = firstValue;
        while (j < ev.size() && ev[j].kind != RKbar)
            j++;
        for (; j < ev.size() && ev[j].kind != RKnote && ev[j].kind != RKrest; j++)
            if (ev[j].kind == RKbar && (ev[j].marks & BMpickup))
                pickup = true;
    }
    // Where each ending stops: the bar line event that closes it, and the
    // ending; one that runs to the melody's end stops with it.
    std::vector<endingObj*> stopsAt(ev.size() + 1, nullptr);
    for (size_t j = 0; j < ev.size(); j++)
        if (w.ending[j])
            stopsAt[endingClose(w, j)] = w.ending[j];
    unsigned endingsLeft = w.endingsLeft;
    // How often each end-repeat bar line plays its music: as often as the
    // endings of the repeat name passes, twice where it has none.
    std::vector<unsigned> times(ev.size(), 2);
    {
        size_t from = 0;
        for (size_t j = 0; j < ev.size(); j++) {
            if (ev[j].kind != RKbar)
                continue;
            if (ev[j].marks & BMendRepeat) {
                unsigned mask = 0;
                for (size_t k = from; k < j; k++)
                    if (w.ending[k])
                        mask |= w.ending[k]->passes;
                bool follows = j + 1 < ev.size() && w.ending[j + 1];
                for (size_t k = j + 1; k < ev.size() && w.ending[k]; k = endingClose(w, k) + 1)
                    mask |= w.ending[k]->passes;
                unsigned t = 0;
                while (t < 8 && (mask >> t & 1u))
                    t++;
                if (mask)
                    times[j] = t;
                if (!follows)
                    from = j + 1;
            }
            if (ev[j].marks & BMstartRepeat)
                from = j + 1;
        }
    }

    const size_t partDepth = x.depth();
    unsigned measureNo = 0, opened = 0;
    bool inMeasure = false;
    bool inAttrs = false;
    int attrStage = 0;  // 1 key, 2 time, 3 clef written in the open attributes
    bool firstAttrs = true;
    bool tempoDue = true;
    unsigned nwb = 4;
    // What the left bar line of the next measure (or of the open one, before
    // its first value) says: a repeat from here, an ending that starts.
    bool forwardDue = false;
    endingObj* endingDue = nullptr;
    unsigned lostRepeats = 0;
    auto newMeasure = [&]() {
        opened++;
        if (pickup && !measureNo) {
            x.open("measure", " number=\"0\" implicit=\"yes\"");
            pickup = false;
            inMeasure = true;
            return;
        }
        x.open("measure", " number=\"" + std::to_string(++measureNo) + "\"");
        inMeasure = true;
    };
    auto closeAttrs = [&]() {
        if (inAttrs) {
            if (firstAttrs) {
                x.open("clef");
                x.text("sign", o.bassClef ? "F" : "G");
                x.text("line", o.bassClef ? 4 : 2);
                x.close();
                firstAttrs = false;
            }
            x.close();
        }
        inAttrs = false;
    };
    auto openAttrs = [&](int stage) {
        if (!inMeasure)
            newMeasure();
        if (inAttrs && attrStage >= stage)
            closeAttrs();
        if (!inAttrs) {
            x.open("attributes");
            if (firstAttrs)
                x.text("divisions", (long)divisions);
            inAttrs = true;
        }
        attrStage = stage;
    };
    auto leftBar = [&]() {
        if (!forwardDue && !endingDue)
            return;
        x.open("barline", " location=\"left\"");
        x.text("bar-style", forwardDue ? "heavy-light" : "regular");
        if (endingDue)
            x.empty("ending", " number=\"" + passList(endingDue, ", ") + "\" type=\"start\"");
        if (forwardDue)
            x.empty("repeat", " direction=\"forward\"");
        x.close();
        forwardDue = false;
        endingDue = nullptr;
    };
    auto start = [&]() {
        if (!inMeasure)
            newMeasure();
        if (firstAttrs) {
            if (impliedTime) {
                openAttrs(2);
                x.open("time");
                x.text("beats", 4);
                x.text("beat-type", 4);
                x.close();
            }
            openAttrs(3);
        }
        closeAttrs();
    };
    bool holdsValues = false;  // the open measure holds a note or rest
    auto tempoHere = [&]() {
        x.open("direction", " placement=\"above\"");
        x.open("direction-type");
        x.open("metronome");
        x.text("beat-unit", beatUnit(nwb));
        x.text("per-minute", (long)o.tempo);
        x.close();
        x.close();
        x.empty("sound", " tempo=\"" + num(o.tempo * 4.0 / nearestPowerOfTwo(nwb)) + "\"");
        x.close();
        tempoDue = false;
    };
    // A bar line's ending stop and repeat back, after its style.
    auto barMarks = [&](size_t i) {
        if (endingObj* en = stopsAt[i]) {
            bool back = i < ev.size() && (ev[i].marks & BMendRepeat);
            x.empty("ending", " number=\"" + passList(en, ", ") + "\" type=\"" + (back ? "stop" : "discontinue") + "\"");
        }
        if (i < ev.size() && (ev[i].marks & BMendRepeat))
            x.empty("repeat", std::string(" direction=\"backward\"") +
                                  (times[i] > 2 ? " times=\"" + std::to_string(times[i]) + "\"" : ""));
    };
    const lyricObj* lastLyric = nullptr;

    for (size_t i = 0; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        if (w.ending[i]) {
            if (endingDue)
                endingsLeft++;
            endingDue = w.ending[i];
        }
        switch (e.kind) {
        case RKkey:
            openAttrs(1);
            x.open("key");
            x.text("fifths", e.sharps);
            if (e.minor)
                x.text("mode", "minor");
            x.close();
            break;
        case RKtime: {
            openAttrs(2);
            unsigned beats = e.bpm ? e.bpm : 1;
            unsigned type = nearestPowerOfTwo(e.nwb);
            if (type != e.nwb || beats != e.bpm)
                notes += "time " + std::to_string(e.bpm) + "/" + std::to_string(e.nwb) + " written as " +
                         std::to_string(beats) + "/" + std::to_string(type) + "\n";
            x.open("time");
            x.text("beats", (long)beats);
            x.text("beat-type", (long)type);
            x.close();
            if (nearestPowerOfTwo(e.nwb) != nearestPowerOfTwo(nwb))
                tempoDue = true;
            nwb = e.nwb;
            break;
        }
        case RKbar: {
            start();
            bool lastItem = i + 1 == ev.size();
            // A measure ends at the last bar line before the next value (or
            // the melody's end); the bar lines before that one, and those at
            // the head, stand in the middle of a measure: no measure is
            // empty.
            bool closes = holdsValues ? !barNext[i] : !(anyValue && i < lastValue);
            bool back = e.marks & BMendRepeat;
            if (!closes) {
                leftBar();
                x.open("barline", " location=\"middle\"");
                x.text("bar-style", barStyle(e.thick));
                barMarks(i);
                x.close();
            } else {
                if (e.thick || lastItem || back || stopsAt[i]) {
                    x.open("barline", " location=\"right\"");
                    x.text("bar-style", e.thick || !back ? barStyle(e.thick) : "light-heavy");
                    barMarks(i);
                    x.close();
                }
                x.close();
                inMeasure = false;
                holdsValues = false;
            }
            // A repeat from here starts with the next measure (or, at the
            // head, with the first one); one after the last value repeats
            // nothing.
            if (e.marks & BMstartRepeat) {
                if (i < lastValue || !anyValue)
                    forwardDue = true;
                else
                    lostRepeats++;
            }
            break;
        }
        case RKnote:
        case RKrest: {
            start();
            leftBar();
            holdsValues = true;
            if (tempoDue)
                tempoHere();
            if (e.chord)
                harmony(x, e.chord->text);
            x.open("note");
            if (e.kind == RKrest) {
                x.empty("rest");
            } else {
                x.open("pitch");
                x.text("step", std::string(1, "?CDEFGAB"[e.letter]));
                if (e.alter != natural)
                    x.text("alter", (long)e.alter - 2);
                x.text("octave", (long)(e.octave > 9 ? 9 : e.octave));
                x.close();
            }
            x.text("duration", (long)(scaled(e) / g));
            bool tie = e.kind == RKnote;
            if (tie && e.tiedFrom)
                x.empty("tie", " type=\"stop\"");
            if (tie && e.tieNext)
                x.empty("tie", " type=\"start\"");
            x.text("voice", "1");
            x.text("type", typeNames[e.timeExp > 7 ? 7 : e.timeExp]);
            for (unsigned d = 0; d < e.dots; d++)
                x.empty("dot");
            if (e.kind == RKnote && e.hasShown)
                x.text("accidental", accName(e.shown));
            if (e.tupletN) {
                x.open("time-modification");
                x.text("actual-notes", (long)e.tupletN);
                x.text("normal-notes", (long)e.tupletM);
                x.text("normal-type", typeNames[e.tuplet->base > 7 ? 7 : e.tuplet->base]);
                x.close();
            }
            bool tied = tie && (e.tiedFrom || e.tieNext);
            if (tied || (e.tupletN && (e.tupletFirst || e.tupletLast))) {
                x.open("notations");
                if (tied && e.tiedFrom)
                    x.empty("tied", " type=\"stop\"");
                if (tied && e.tieNext)
                    x.empty("tied", " type=\"start\"");
                if (e.tupletN && e.tupletFirst)
                    x.empty("tuplet", " type=\"start\" bracket=\"yes\"");
                if (e.tupletN && e.tupletLast)
                    x.empty("tuplet", " type=\"stop\"");
                x.close();
            }
            if (e.lyric) {
                static const char* const sy[4] = {"single", "begin", "middle", "end"};
                x.open("lyric", " number=\"1\"");
                x.text("syllabic", sy[syllabic(lastLyric, e.lyric)]);
                x.text("text", utf8(e.lyric->text));
                if (e.lyric->flags & LFextender)
                    x.empty("extend");
                x.close();
                lastLyric = e.lyric;
            }
            x.close();
            break;
        }
        }
    }
    // A melody that ends without a bar line says so: a measure of MusicXML
    // ends in a plain one unless it states none.
    if (inMeasure && holdsValues) {
        x.open("barline", " location=\"right\"");
        x.text("bar-style", "none");
        barMarks(ev.size());
        x.close();
    }
    if (inMeasure || !opened) {
        start();
        leftBar();
        if (tempoDue)
            tempoHere();
    }
    while (x.depth() > partDepth)
        x.close();
    x.close();
    x.close();
    if (endingDue)
        endingsLeft++;
    if (lostRepeats)
        notes += std::to_string(lostRepeats) + (lostRepeats == 1 ? " repeat sign" : " repeat signs") +
                 " after the last value left out\n";
    if (endingsLeft)
        notes += std::to_string(endingsLeft) + (endingsLeft == 1 ? " ending" : " endings") +
                 " with no bar of its own left out\n";
    return 0;
}

namespace {

// An element of the piece of the document in hand (one child of a measure,
// or the identification): what the reading asks of it.  Text and
// attributes are "" where there are none.
// An element of the piece of the document in hand (one child of a measure,
// or the identification), kept as a small tree while it is read: what the
// reading asks of it.  Text and attributes are "" where there are none.
struct xmlPieceObj {
    struct node {
        const char* name;
        int parent, first, last, next;
        std::string text;   // the element's own text, its children's left out
        std::vector<std::pair<const char*, std::string>> attrs;
    };
    std::vector<node> nodes;
    size_t used = 0;        // nodes are kept for the next piece, their room with them
    void clear() { used = 0; }
    int add(const char* name, int parent)
    {
        if (used == nodes.size())
            nodes.emplace_back();
        node& n = nodes[used];
        n.name = name;
        n.parent = parent;
        n.first = n.last = n.next = -1;
        n.text.clear();
        n.attrs.clear();
        if (parent >= 0) {
            node& p = nodes[(size_t)parent];
            if (p.last >= 0)
                nodes[(size_t)p.last].next = (int)used;
            else
                p.first = (int)used;
            p.last = (int)used;
        }
        return (int)used++;
    }
};

class xmlElem {
public:
    xmlElem() = default;
    xmlElem(const xmlPieceObj* piece, int index) : t(piece), i(index) {}
    explicit operator bool() const { return t && i >= 0; }
    const char* name() const { return *this ? n().name : ""; }
    xmlElem firstChild() const { return *this ? element(n().first, nullptr) : xmlElem(); }
    xmlElem next() const { return *this ? element(n().next, nullptr) : xmlElem(); }
    xmlElem child(const char* name) const { return *this ? element(n().first, name) : xmlElem(); }
    xmlElem next(const char* name) const { return *this ? element(n().next, name) : xmlElem(); }
    const char* text() const { return *this ? n().text.c_str() : ""; }
    const char* childText(const char* name) const { return child(name).text(); }
    bool has(const char* attr) const { return find(attr); }
    const char* attr(const char* name) const
    {
        const std::string* v = find(name);
        return v ? v->c_str() : "";
    }

private:
    const xmlPieceObj::node& n() const { return t->nodes[(size_t)i]; }
    xmlElem element(int c, const char* name) const
    {
        for (; c >= 0; c = t->nodes[(size_t)c].next)
            if (!name || !std::strcmp(t->nodes[(size_t)c].name, name))
                return xmlElem(t, c);
        return xmlElem();
    }
    const std::string* find(const char* name) const
    {
        if (*this)
            for (auto& a : n().attrs)
                if (!std::strcmp(a.first, name))
                    return &a.second;
        return nullptr;
    }
    const xmlPieceObj* t = nullptr;
    int i = -1;
};

long attrInt(const xmlElem& n, const char* child, long def)
{
    xmlElem c = n.child(child);
    if (!c)
        return def;
    const char* t = c.text();
    char* end = nullptr;
    double v = std::strtod(t, &end);
    if (end == t || !std::isfinite(v) || v < -1e9 || v > 1e9)
        return def;
    return std::lround(v);
}

int typeIndex(const char* s)
{
    static const char* const more[] = {"breve", "long", "maxima"};
    for (int i = 0; i < 8; i++)
        if (!std::strcmp(s, typeNames[i]))
            return i;
    for (auto* m : more)
        if (!std::strcmp(s, m))
            return -2;
    return -1;
}

// A note waiting for the chord notes that may follow it, with the marks it
// carries: the chord symbol and syllable, and where it starts or ends a
// tuplet.
struct heldNote {
    bool on = false;
    bool isRest = false;
    bool tuplet = false;      // of a time modification
    unsigned tupN = 0, tupM = 0;
    int tupBase = -1;
    bool tupStart = false;    // starts a bracketed tuplet
    bool tupNested = false;   // starts one inside another
    bool tupEnd = false;      // ends the outermost bracket
    bool bracketed = false;   // stands inside a bracket
    bool hasChord = false, hasLyric = false;
    std::string chord, lyric;
    unsigned lyricFlags = 0;
    double len = 0;
    pitchEnum letter = C;
    unsigned octave = 4;
    accEnum alter = natural;
    bool shown = false;
    bool tie = false;
    int key() const { return keyNumber(letter, octave, alter); }
};

void quietXml(void*, xmlErrorPtr) {}

// The passes an ending's number names ("1", "1, 2", "1-3") as a bit mask;
// 0 for none, or for a pass after the eighth.
unsigned endingPasses(const char* s)
{
    unsigned mask = 0;
    long from = -1;
    for (const char* p = s; *p;) {
        if (std::isdigit((unsigned char)*p)) {
            char* end;
            long v = std::strtol(p, &end, 10);
            p = end;
            if (v < 1 || v > 8)
                return 0;
            for (long k = from > 0 && from <= v ? from : v; k <= v; k++)
                mask |= 1u << (k - 1);
            from = -1;
            if (*p == '-') {
                from = v;
                p++;
            }
        } else if (*p == ',' || *p == ' ' || *p == '.') {
            p++;
        } else {
            return 0;
        }
    }
    return mask;
}

// The text of a harmony: its root, its kind (as its text= where it gives
// one, else as the chord symbols write it, else as MusicXML names it), its
// degrees and its bass: "Gm7", "F#m7b5", "C/E".  "" for none.
std::string harmonyText(const xmlElem& h)
{
    static const char* const kinds[][2] = {
        {"major", ""},           {"minor", "m"},          {"augmented", "aug"},     {"diminished", "dim"},
        {"dominant", "7"},       {"major-seventh", "maj7"}, {"minor-seventh", "m7"}, {"diminished-seventh", "dim7"},
        {"augmented-seventh", "aug7"}, {"half-diminished", "m7b5"}, {"major-minor", "mMaj7"},
        {"major-sixth", "6"},    {"minor-sixth", "m6"},   {"dominant-ninth", "9"},  {"major-ninth", "maj9"},
        {"minor-ninth", "m9"},   {"dominant-11th", "11"}, {"major-11th", "maj11"},  {"minor-11th", "m11"},
        {"dominant-13th", "13"}, {"major-13th", "maj13"}, {"minor-13th", "m13"},    {"suspended-second", "sus2"},
        {"suspended-fourth", "sus4"}, {"power", "5"},
    };
    auto sign = [](long alter) {
        return std::string(alter == -2 ? "bb" : alter == -1 ? "b" : alter == 1 ? "#" : alter == 2 ? "##" : "");
    };
    xmlElem kind = h.child("kind");
    std::string k = kind.text();
    while (!k.empty() && std::isspace((unsigned char)k.back()))
        k.pop_back();
    while (!k.empty() && std::isspace((unsigned char)k.front()))
        k.erase(0, 1);
    if (k == "none")
        return "N.C.";
    xmlElem root = h.child("root");
    if (!root)
        return kind.attr("text");
    std::string t = root.childText("root-step");
    if (t.size() != 1 || !std::strchr("ABCDEFG", t[0]))
        return "";
    t += sign(attrInt(root, "root-alter", 0));
    if (kind.has("text") && *kind.attr("text")) {
        t += kind.attr("text");
    } else {
        const char* q = nullptr;
        for (auto& x : kinds)
            if (k == x[0])
                q = x[1];
        t += q ? q : k;
        for (xmlElem d = h.child("degree"); d; d = d.next("degree")) {
            std::string type = d.childText("degree-type");
            std::string v = d.childText("degree-value");
            std::string a = sign(attrInt(d, "degree-alter", 0));
            t += type == "add" ? "add" + a + v : type == "subtract" ? "no" + v : a + v;
        }
    }
    if (xmlElem bass = h.child("bass")) {
        std::string b = bass.childText("bass-step");
        if (b.size() == 1 && std::strchr("ABCDEFG", b[0]))
            t += "/" + b + sign(attrInt(bass, "bass-alter", 0));
    }
    return t;
}

// The document is read as a stream of its elements: only the piece in hand
// is kept (one note, one attributes...), so that memory follows the melody
// built, not the file.  Nothing outside the bytes is read: no external
// entity, no external DTD, no network; the parser's own limits (nesting
// depth, entity expansion, length of a text) hold.
//
// The pieces read are the root's identification (depth 2) and the children
// of the first part's measures (depth 4); piece(name) says which of a
// measure's children are wanted, took(piece) is given each whole, and
// measure(start) is told where each of the part's measures starts and ends.
// A callback that returns false stops the reading.
class xmlStreamObj {
public:
    xmlStreamObj()
    {
        xmlSAXVersion(&sax, 2);     // the DTD's declarations are kept as the parser needs them
        sax.startElementNs = startElement;
        sax.endElementNs = endElement;
        sax.characters = text;
        sax.cdataBlock = text;
        sax.ignorableWhitespace = text;
        // Nothing else of the document is kept.
        sax.reference = nullptr;
        sax.comment = nullptr;
        sax.processingInstruction = nullptr;
        sax.serror = quietXml;
        sax.error = nullptr;
        sax.warning = nullptr;
    }
    virtual ~xmlStreamObj()
    {
        if (ctxt) {
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            xmlFreeParserCtxt(ctxt);
        }
    }
    virtual bool wanted(const char* name) = 0;
    virtual bool took(const xmlElem& piece) = 0;
    virtual bool measure(bool start) = 0;

    // The next bytes of the document; false once it cannot be read on.
    bool feed(const char* p, size_t n)
    {
        while (!failed && n) {
            int k = n > (1u << 20) ? 1 << 20 : (int)n;
            if (!ctxt) {
                ctxt = xmlCreatePushParserCtxt(&sax, nullptr, p, k, nullptr);
                if (!ctxt) {
                    failed = true;
                    break;
                }
                ctxt->_private = this;
                xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            } else if (xmlParseChunk(ctxt, p, k, 0)) {
                failed = true;
            }
            p += k;
            n -= (size_t)k;
        }
        return !failed && !stopped;
    }
    // The end of the document: true when it was whole and well formed, its
    // root a score and the part read.
    bool finish()
    {
        if (!failed && ctxt && !stopped && xmlParseChunk(ctxt, nullptr, 0, 1))
            failed = true;
        return ctxt && !failed && !stopped && ctxt->wellFormed && rootOk && parts > 0;
    }
    unsigned parts = 0;     // the score's parts

private:
    static xmlStreamObj* of(void* ctx) { return static_cast<xmlStreamObj*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
    void stop()
    {
        stopped = true;
        xmlStopParser(ctxt);
    }
    static void startElement(void* ctx, const xmlChar* local, const xmlChar*, const xmlChar*, int, const xmlChar**,
                             int nAttrs, int, const xmlChar** attrs)
    {
        xmlStreamObj& s = *of(ctx);
        if (s.stopped)
            return;
        const char* name = (const char*)local;
        int d = ++s.depth;
        if (s.open >= 0) {
            s.open = s.keep.add(name, s.open);
        } else if (d == 1) {
            s.rootOk = !std::strcmp(name, "score-partwise");
            if (!s.rootOk)
                s.stop();
        } else if (d == 2) {
            s.inPart = !std::strcmp(name, "part") && !s.parts++;
            if (!std::strcmp(name, "identification") || !std::strcmp(name, "part-list")) {
                s.keep.clear();
                s.open = s.keep.add(name, -1);
                s.pieceDepth = d;
            }
        } else if (d == 3 && s.inPart) {
            s.inMeasure = !std::strcmp(name, "measure");
            if (s.inMeasure && !s.measure(true))
                s.stop();
        } else if (d == 4 && s.inMeasure && s.wanted(name)) {
            s.keep.clear();
            s.open = s.keep.add(name, -1);
            s.pieceDepth = d;
        }
        if (s.open >= 0) {
            auto& n = s.keep.nodes[(size_t)s.open];
            // Each attribute: local name, prefix, URI, value, its end.
            for (int i = 0; i < nAttrs; i++, attrs += 5)
                n.attrs.emplace_back((const char*)attrs[0],
                                     std::string((const char*)attrs[3], (size_t)(attrs[4] - attrs[3])));
        }
    }
    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        xmlStreamObj& s = *of(ctx);
        if (s.stopped)
            return;
        int d = s.depth--;
        if (s.open >= 0) {
            if (d > s.pieceDepth) {
                s.open = s.keep.nodes[(size_t)s.open].parent;
                return;
            }
            s.open = -1;
            if (!s.took(xmlElem(&s.keep, 0)))
                s.stop();
        } else if (d == 3 && s.inMeasure) {
            s.inMeasure = false;
            if (!s.measure(false))
                s.stop();
        } else if (d == 2) {
            s.inPart = false;
        }
    }
    static void text(void* ctx, const xmlChar* t, int n)
    {
        xmlStreamObj& s = *of(ctx);
        if (s.open >= 0 && !s.stopped)
            s.keep.nodes[(size_t)s.open].text.append((const char*)t, (size_t)n);
    }

    xmlSAXHandler sax;
    xmlParserCtxtPtr ctxt = nullptr;
    bool failed = false, stopped = false, rootOk = false;
    int depth = 0;
    bool inPart = false, inMeasure = false;
    xmlPieceObj keep;
    int open = -1;          // the element of the piece now open, -1 outside one
    int pieceDepth = 0;
};

// The stream's callbacks, as the reading's functions.
template <class W, class T, class M> class xmlCallbacksObj : public xmlStreamObj {
public:
    xmlCallbacksObj(W& w, T& t, M& m) : w(w), t(t), m(m) {}
    bool wanted(const char* name) override { return w(name); }
    bool took(const xmlElem& piece) override { return t(piece); }
    bool measure(bool start) override { return m(start); }

private:
    W& w;
    T& t;
    M& m;
};

// The melody of the document that source feeds to the stream it is given.
int readScore(const std::function<bool(xmlStreamObj&)>& source, importResultObj& r)
{
    melodyBuildObj b;
    // A time signature that the writer marked as only implied (the 4/4 of a
    // melody that states none) is shown, not part of the melody.
    bool impliedTime = false;

    double divisions = 1;
    unsigned nwb = 4;
    std::string voice;
    heldNote held;
    bool barDue = false;  // the measure before ended: a plain bar line unless one is given
    // Tuplets: the brackets open, and the ratio of the group in hand when it
    // has none (a time modification alone makes a group of its own).
    int tupletDepth = 0;
    unsigned looseN = 0, looseM = 0;
    std::string verse;          // the number of the lyric verse read
    std::string harmony;        // a chord symbol waiting for its note
    bool hasHarmony = false;
    auto flush = [&]() {
        if (!held.on)
            return;
        if (held.tupStart) {
            b.tuplet(held.tupN, held.tupM);
            looseN = 0;
        } else if (held.tuplet && !held.bracketed) {
            // A group with no bracket: it ends once its values make n of
            // its base, or where the ratio changes.
            if (!b.inTuplet() || looseN != held.tupN || looseM != held.tupM) {
                b.tuplet(held.tupN, held.tupM, held.tupBase);
                looseN = held.tupN;
                looseM = held.tupM;
            }
        } else if (!held.tuplet && b.inTuplet() && !held.bracketed) {
            b.tupletEnd();
        }
        if (held.tupNested)
            b.tupletNested();
        if (held.hasChord)
            b.chord(held.chord);
        if (held.hasLyric)
            b.lyric(held.lyric, held.lyricFlags);
        // A value of a group that a bar line has ended is rounded as a
        // tuplet value.
        b.value(held.isRest, held.len, held.letter, held.octave, held.alter, held.shown, held.tie,
                held.tuplet && !b.inTuplet());
        if (held.tupEnd)
            b.tupletEnd();
        held.on = false;
    };
    auto dueBar = [&]() {
        if (barDue)
            b.bar(0);
        barDue = false;
    };

    // Time within the measure, in units: where the next element stands
    // (backup and forward move it), where the melody's line has got to, and
    // the furthest any voice reached.  A note of the line that starts after
    // the line's end follows a rest; one that starts before it lies under
    // the line (another layer of the voice) and is left out.
    const double perDivision = unitsPerWhole / 4.0;
    auto units = [&](const xmlElem& n) {
        long dur = attrInt(n, "duration", -1);
        if (dur < 0)
            return -1.0;
        return std::fmin((double)dur * perDivision / divisions, (double)maxValueUnits * 2);
    };
    double pos = 0, lineAt = 0, measureEnd = 0, noteAt = 0;
    // Lengths that differ by less than this are the same (divisions that are
    // no power of two give lengths that are not whole units).
    const double slack = 1e-6;
    auto restTo = [&](double at) {
        if (at > lineAt + slack) {
            flush();
            dueBar();
            b.rest(at - lineAt);
        }
        if (at > lineAt)
            lineAt = at;
    };

    // One element of a measure: false for one the melody cannot be read
    // from.  closed says whether a bar line that ends the measure has come
    // after its last note or forward.
    bool closed = false;
    bool openEnd = false;   // the bar line that ends it is of style none
    auto element = [&](const xmlElem& c) -> bool {
        const char* name = c.name();
        if (!std::strcmp(name, "note")) {
            closed = openEnd = false;
            // One look at each of the note's elements.
            xmlElem pitch, voiceNode, typeNode, duration, timeMod, notations;
            bool grace = false, cue = false, chord = false, shown = false, tuplet = false, tie = false;
            long dots = 0;
            std::vector<xmlElem> lyrics;
            for (xmlElem x = c.firstChild(); x; x = x.next()) {
                const char* k = x.name();
                if (!std::strcmp(k, "pitch"))
                    pitch = x;
                else if (!std::strcmp(k, "duration"))
                    duration = x;
                else if (!std::strcmp(k, "voice"))
                    voiceNode = x;
                else if (!std::strcmp(k, "type"))
                    typeNode = x;
                else if (!std::strcmp(k, "dot"))
                    dots++;
                else if (!std::strcmp(k, "chord"))
                    chord = true;
                else if (!std::strcmp(k, "grace"))
                    grace = true;
                else if (!std::strcmp(k, "cue"))
                    cue = true;
                else if (!std::strcmp(k, "accidental"))
                    shown = true;
                else if (!std::strcmp(k, "time-modification"))
                    tuplet = true, timeMod = x;
                else if (!std::strcmp(k, "lyric"))
                    lyrics.push_back(x);
                else if (!std::strcmp(k, "tie"))
                    tie = tie || !std::strcmp(x.attr("type"), "start");
                else if (!std::strcmp(k, "notations")) {
                    notations = x;
                    for (xmlElem t = x.child("tied"); t; t = t.next("tied"))
                        tie = tie || !std::strcmp(t.attr("type"), "start");
                }
            }
            if (grace) {
                b.counts.graces++;
                return true;
            }
            // The length is the duration's; the type only stands in where a
            // note has none.
            double len = duration ? units(c) : -1;
            if (len < 0) {
                int te = typeNode ? typeIndex(typeNode.text()) : -1;
                if (te < 0 || dots > 7)
                    return false;
                len = valueUnits((unsigned)te, (unsigned)dots);
            }
            // A chord note starts with the note before it.
            double at = chord ? noteAt : pos;
            if (!chord) {
                noteAt = pos;
                pos += len;
                measureEnd = std::fmax(measureEnd, pos);
            }
            if (cue) {
                // It takes its time, silent.
                b.counts.cues++;
                return true;
            }
            const char* v = voiceNode ? voiceNode.text() : "1";
            if (voice.empty())
                voice = v;
            if (voice != v || (!chord && at < lineAt - slack)) {
                b.counts.voices++;
                return true;
            }
            heldNote n;
            n.on = true;
            n.isRest = !pitch;
            n.tie = tie;
            n.len = len;
            n.tuplet = tuplet;
            if (!chord) {
                // The tuplet brackets it opens and closes; the ratio of its
                // time modification (of the brackets' where they say one).
                if (tuplet) {
                    long an = attrInt(timeMod, "actual-notes", 0), nn = attrInt(timeMod, "normal-notes", 0);
                    n.tupN = an > 0 && an < 256 ? (unsigned)an : 0;
                    n.tupM = nn > 0 && nn < 256 ? (unsigned)nn : 0;
                    xmlElem nt = timeMod.child("normal-type");
                    n.tupBase = nt ? typeIndex(nt.text()) : typeNode ? typeIndex(typeNode.text()) : -1;
                    if (n.tupBase >= 0 && timeMod.child("normal-dot"))
                        n.tupBase = -1;
                }
                for (xmlElem t = notations.child("tuplet"); t; t = t.next("tuplet")) {
                    if (!std::strcmp(t.attr("type"), "start")) {
                        if (tupletDepth++ == 0) {
                            n.tupStart = true;
                            xmlElem ta = t.child("tuplet-actual"), tn = t.child("tuplet-normal");
                            long a = attrInt(ta, "tuplet-number", 0), m = attrInt(tn, "tuplet-number", 0);
                            if (a > 0 && a < 256 && m > 0 && m < 256 && !n.tupN) {
                                n.tupN = (unsigned)a;
                                n.tupM = (unsigned)m;
                            }
                        } else {
                            n.tupNested = true;
                        }
                    }
                }
                for (xmlElem t = notations.child("tuplet"); t; t = t.next("tuplet"))
                    if (!std::strcmp(t.attr("type"), "stop") && tupletDepth > 0 && --tupletDepth == 0)
                        n.tupEnd = true;
                n.bracketed = tupletDepth > 0 || n.tupEnd;
                if (n.tupStart && !tuplet)
                    n.tupStart = n.tupEnd = false;  // a bracket of no time modification: plain values
                if (hasHarmony) {
                    n.hasChord = true;
                    n.chord = harmony;
                    hasHarmony = false;
                }
            }
            // The first verse's syllable; the others are counted.
            for (const xmlElem& l : lyrics) {
                std::string number = l.has("number") ? l.attr("number") : "1";
                if (verse.empty())
                    verse = number;
                if (number != verse || n.hasLyric) {
                    b.counts.verses++;
                    continue;
                }
                std::string text;
                for (xmlElem t = l.child("text"); t; t = t.next("text"))
                    text += t.text();
                if (text.empty())
                    continue;
                std::string syl = l.childText("syllabic");
                n.hasLyric = true;
                n.lyric = text;
                n.lyricFlags = (syl == "begin" || syl == "middle" ? LFhyphen : 0);
                if (xmlElem x = l.child("extend"))
                    if (std::strcmp(x.attr("type"), "stop") && std::strcmp(x.attr("type"), "continue"))
                        n.lyricFlags |= LFextender;
            }
            if (pitch) {
                const char* step = pitch.childText("step");
                const char* l = std::strchr("CDEFGAB", step[0]);
                if (!step[0] || !l || step[1])
                    return false;
                n.letter = pitchEnum(l - "CDEFGAB" + 1);
                long oct = attrInt(pitch, "octave", -1);
                if (oct < 0 || oct > 9)
                    return false;
                n.octave = (unsigned)oct;
                long alt = attrInt(pitch, "alter", 0);
                if (alt < -2 || alt > 2)
                    return false;
                n.alter = accEnum(alt + 2);
                n.shown = shown;
            }
            if (chord) {
                b.counts.chordNotes++;
                if (held.on && !held.isRest && !n.isRest && n.key() > held.key()) {
                    // The top note, with the place, tuplet and marks of the
                    // chord's first (a syllable of its own where that has none).
                    heldNote top = held;
                    top.letter = n.letter;
                    top.octave = n.octave;
                    top.alter = n.alter;
                    top.shown = n.shown;
                    top.tie = n.tie;
                    if (!top.hasLyric && n.hasLyric) {
                        top.hasLyric = true;
                        top.lyric = n.lyric;
                        top.lyricFlags = n.lyricFlags;
                    }
                    held = top;
                } else if (held.on && !held.hasLyric && n.hasLyric) {
                    held.hasLyric = true;
                    held.lyric = n.lyric;
                    held.lyricFlags = n.lyricFlags;
                }
                return true;
            }
            restTo(at);
            flush();
            dueBar();
            impliedTime = false;
            if (n.len > 0)
                held = n;
            lineAt = at + len;
        } else if (!std::strcmp(name, "backup") || !std::strcmp(name, "forward")) {
            bool back = !std::strcmp(name, "backup");
            if (!back)
                closed = openEnd = false;
            double len = units(c);
            if (len > 0) {
                pos = back ? std::fmax(0.0, pos - len) : pos + len;
                measureEnd = std::fmax(measureEnd, pos);
            }
        } else if (!std::strcmp(name, "attributes")) {
            restTo(pos);
            flush();
            dueBar();
            long d = attrInt(c, "divisions", 0);
            if (d > 0)
                divisions = (double)d;
            if (xmlElem k = c.child("key")) {
                if (k.child("fifths")) {
                    // The mode: minor (or aeolian) is kept; another mode is
                    // written as its signature's major key, and counted.
                    std::string mode = k.childText("mode");
                    bool minor = mode == "minor" || mode == "aeolian";
                    if (!minor && !mode.empty() && mode != "major" && mode != "ionian" && mode != "none")
                        b.counts.modes++;
                    b.key((int)attrInt(k, "fifths", 0), minor);
                }
            }
            if (xmlElem t = c.child("time")) {
                long beats = 0;
                // "3+2" counts as 5.
                for (const char* s = t.childText("beats"); *s;) {
                    char* end;
                    long v = std::strtol(s, &end, 10);
                    if (end == s)
                        break;
                    beats += v;
                    s = *end == '+' ? end + 1 : end;
                    if (beats > 255)
                        break;
                }
                long type = attrInt(t, "beat-type", 0);
                if (impliedTime && beats == 4 && type == 4) {
                    // The 4/4 a melody with no time signature is barred in.
                } else if (beats > 0 && beats <= 255 && type > 0 && type <= 255) {
                    b.time((unsigned)beats, (unsigned)type);
                    nwb = (unsigned)type;
                }
                impliedTime = false;
            }
        } else if (!std::strcmp(name, "barline")) {
            const char* where = c.attr("location");
            bool left = !std::strcmp(where, "left");
            bool middle = !std::strcmp(where, "middle");
            // A bar line of style none: none stands here, and a measure it
            // ends stays open (the melody ends without a bar line).
            bool none = !std::strcmp(c.childText("bar-style"), "none");
            if (!left && !middle) {
                closed = !none;
                openEnd = none;
            }
            unsigned t = barThick(c.childText("bar-style"));
            xmlElem ending = c.child("ending");
            const char* endingType = ending.attr("type");
            bool endingStops = ending && (!std::strcmp(endingType, "stop") || !std::strcmp(endingType, "discontinue"));
            // Repeats: the heavy line of a repeat sign is the sign's own (its
            // marks draw it).  One of more times than two plays twice,
            // counted, unless its endings name the times.
            unsigned marks = 0;
            for (xmlElem x = c.child("repeat"); x; x = x.next("repeat")) {
                bool forward = !std::strcmp(x.attr("direction"), "forward");
                marks |= forward ? BMstartRepeat : BMendRepeat;
                if (t == (forward ? barThick("heavy-light") : barThick("light-heavy")))
                    t = 0;
                if (!forward && x.has("times") && std::strtol(x.attr("times"), nullptr, 10) > 2 && !endingStops)
                    b.counts.repeats++;
            }
            if (middle && marks) {
                b.counts.repeats++;     // a repeat inside a measure: no bar line holds it
                marks = 0;
            }
            if (none && !marks) {
                // No bar line.
            } else if (left) {
                flush();
                // It stands for the plain bar line the measure before ended
                // with; a plain one at the head adds nothing.
                if (barDue || t || marks)
                    b.bar(t, marks);
                barDue = false;
            } else {
                // One in the middle stands where the time has got to.
                if (middle)
                    restTo(pos);
                flush();
                dueBar();
                b.bar(t, marks);
            }
            if (endingStops) {
                flush();
                b.endingStop();
            }
            if (ending && !std::strcmp(endingType, "start")) {
                flush();
                dueBar();
                b.ending(endingPasses(ending.attr("number")));
            }
        } else if (!std::strcmp(name, "harmony")) {
            // The chord symbol of the next note; a second before it is
            // counted as left out.
            std::string h = harmonyText(c);
            if (hasHarmony || h.empty())
                b.counts.chords++;
            if (!h.empty() && !hasHarmony) {
                harmony = h;
                hasHarmony = true;
            }
        } else if (!std::strcmp(name, "direction") || !std::strcmp(name, "sound")) {
            xmlElem s = !std::strcmp(name, "sound") ? c : c.child("sound");
            if (s && s.has("tempo") && !r.tempo) {
                double q = std::strtod(s.attr("tempo"), nullptr);
                double t = q * nwb / 4;
                if (std::isfinite(t) && t >= 0.5 && t < 9999.5)
                    r.tempo = (unsigned)std::lround(t);
            }
        }
        return true;
    };

    // Only what the reading looks at is kept.
    auto wanted = [](const char* name) {
        static const char* const read[] = {"note",      "backup",    "forward", "attributes",
                                           "barline",   "direction", "sound",   "harmony"};
        for (const char* n : read)
            if (!std::strcmp(name, n))
                return true;
        return false;
    };
    auto took = [&](const xmlElem& c) -> bool {
        if (!std::strcmp(c.name(), "part-list")) {
            // the program of the first part's first instrument, 1 to 128
            xmlElem m = c.child("score-part").child("midi-instrument");
            char* end = nullptr;
            long p = std::strtol(m.childText("midi-program"), &end, 10);
            if (m.child("midi-program") && end && !*end && p >= 1 && p <= 128)
                r.program = int(p - 1);
            return true;
        }
        if (std::strcmp(c.name(), "identification"))
            return element(c);
        for (xmlElem f = c.child("miscellaneous").child("miscellaneous-field"); f; f = f.next("miscellaneous-field"))
            if (!std::strcmp(f.attr("name"), impliedTimeField) && !std::strcmp(f.text(), "yes"))
                impliedTime = true;
        return true;
    };
    auto measure = [&](bool start) -> bool {
        if (start) {
            pos = lineAt = measureEnd = 0;
            closed = openEnd = false;
            return true;
        }
        // The line lasts as long as the measure: where another voice goes on
        // after it, a rest.
        restTo(measureEnd);
        flush();
        // The measure ends here; the last one closes with no bar line of its
        // own unless it says so.
        if (!closed)
            barDue = true;
        b.openEnd = openEnd;
        return true;
    };
    xmlCallbacksObj<decltype(wanted), decltype(took), decltype(measure)> in(wanted, took, measure);
    if (!source(in) || !in.finish())
        return 1;
    // The first part is the melody; the others are counted, left out.
    b.counts.parts += in.parts - 1;
    flush();
    if (hasHarmony)
        b.counts.chords++;
    r.first = b.finish();
    r.counts = b.counts;
    return r.first ? 0 : 1;
}

} // namespace

int readMusicXml(std::string& bytes, importResultObj& r)
{
    return readScore([&](xmlStreamObj& in) { return in.feed(bytes.data(), bytes.size()); }, r);
}

int readMusicXmlStream(const std::function<long(char* buf, size_t cap)>& next, importResultObj& r)
{
    return readScore(
        [&](xmlStreamObj& in) {
            char buf[65536];
            long n;
            while ((n = next(buf, sizeof buf)) > 0)
                if (!in.feed(buf, (size_t)n))
                    return false;
            return n == 0;
        },
        r);
}

int readMusicXmlFile(std::FILE* f, importResultObj& r)
{
    return readMusicXmlStream(
        [&](char* buf, size_t cap) -> long {
            size_t n = std::fread(buf, 1, cap, f);
            return n ? (long)n : std::ferror(f) ? -1 : 0;
        },
        r);
}
