// MusicXML 4.0 partwise, one part: written from the melody's reading, and
// read as the first voice of the first part.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>

#include <pugixml.hpp>

#include "interchange/build.h"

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

} // namespace

int writeMusicXml(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    std::vector<readEventObj> ev;
    readAll(first, ev);

    // The divisions of a quarter: the fewest in which every value is whole.
    unsigned long g = unitsPerWhole / 4;
    for (auto& e : ev)
        if (e.kind == RKnote || e.kind == RKrest)
            g = std::gcd(g, valueUnits(e.timeExp, e.dots));
    unsigned long divisions = unitsPerWhole / 4 / g;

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
    // The part plays as the speaker does: a square wave.
    x.open("part-list");
    x.open("score-part", " id=\"P1\"");
    x.text("part-name", "Melody");
    x.open("score-instrument", " id=\"P1-I1\"");
    x.text("instrument-name", "Melody");
    x.close();
    x.open("midi-instrument", " id=\"P1-I1\"");
    x.text("midi-channel", 1);
    x.text("midi-program", 81);
    x.close();
    x.close();
    x.close();
    x.open("part", " id=\"P1\"");

    const size_t partDepth = x.depth();
    unsigned measureNo = 0;
    bool inMeasure = false;
    bool inAttrs = false;
    int attrStage = 0;  // 1 key, 2 time, 3 clef written in the open attributes
    bool firstAttrs = true;
    bool tempoDue = true;
    unsigned nwb = 4;
    auto newMeasure = [&]() {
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
    // For every event, whether the next bar line or value after it is a bar
    // line; and where the last value stands.
    std::vector<bool> barNext(ev.size(), false);
    size_t lastValue = 0;
    bool anyValue = false;
    for (size_t j = ev.size(); j-- > 0;) {
        if (j + 1 < ev.size()) {
            readKindEnum k = ev[j + 1].kind;
            barNext[j] = k == RKbar ? true : (k == RKnote || k == RKrest) ? false : barNext[j + 1];
        }
        if (!anyValue && (ev[j].kind == RKnote || ev[j].kind == RKrest)) {
            lastValue = j;
            anyValue = true;
        }
    }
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

    for (size_t i = 0; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        switch (e.kind) {
        case RKkey:
            openAttrs(1);
            x.open("key");
            x.text("fifths", e.sharps);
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
            if (!closes) {
                x.open("barline", " location=\"middle\"");
                x.text("bar-style", barStyle(e.thick));
                x.close();
                break;
            }
            if (e.thick || lastItem) {
                x.open("barline", " location=\"right\"");
                x.text("bar-style", barStyle(e.thick));
                x.close();
            }
            x.close();
            inMeasure = false;
            holdsValues = false;
            break;
        }
        case RKnote:
        case RKrest: {
            start();
            holdsValues = true;
            if (tempoDue)
                tempoHere();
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
            x.text("duration", (long)(valueUnits(e.timeExp, e.dots) / g));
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
            if (tie && (e.tiedFrom || e.tieNext)) {
                x.open("notations");
                if (e.tiedFrom)
                    x.empty("tied", " type=\"stop\"");
                if (e.tieNext)
                    x.empty("tied", " type=\"start\"");
                x.close();
            }
            x.close();
            break;
        }
        }
    }
    if (inMeasure || !measureNo) {
        start();
        if (tempoDue)
            tempoHere();
    }
    while (x.depth() > partDepth)
        x.close();
    x.close();
    x.close();
    return 0;
}

namespace {

long attrInt(const pugi::xml_node& n, const char* child, long def)
{
    pugi::xml_node c = n.child(child);
    if (!c)
        return def;
    const char* t = c.child_value();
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

// A note waiting for the chord notes that may follow it.
struct heldNote {
    bool on = false;
    bool isRest = false;
    bool tuplet = false;
    double len = 0;
    pitchEnum letter = C;
    unsigned octave = 4;
    accEnum alter = natural;
    bool shown = false;
    bool tie = false;
    int key() const { return keyNumber(letter, octave, alter); }
};

} // namespace

int readMusicXml(std::string& bytes, importResultObj& r)
{
    pugi::xml_document doc;
    pugi::xml_parse_result pr = doc.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default);
    if (!pr)
        return 1;
    pugi::xml_node score = doc.child("score-partwise");
    if (!score)
        return 1;
    pugi::xml_node part = score.child("part");
    if (!part)
        return 1;
    melodyBuildObj b;
    for (pugi::xml_node p = part.next_sibling("part"); p; p = p.next_sibling("part"))
        b.counts.other++;
    // A time signature that the writer marked as only implied (the 4/4 of a
    // melody that states none) is shown, not part of the melody.
    bool impliedTime = false;
    for (pugi::xml_node f = score.child("identification").child("miscellaneous").child("miscellaneous-field"); f;
         f = f.next_sibling("miscellaneous-field"))
        if (!std::strcmp(f.attribute("name").value(), impliedTimeField) && !std::strcmp(f.child_value(), "yes"))
            impliedTime = true;

    double divisions = 1;
    unsigned nwb = 4;
    std::string voice;
    heldNote held;
    bool barDue = false;  // the measure before ended: a plain bar line unless one is given
    auto flush = [&]() {
        if (!held.on)
            return;
        b.quiet = held.tuplet;
        if (held.isRest)
            b.rest(held.len);
        else
            b.note(held.len, held.letter, held.octave, held.alter, held.shown, held.tie);
        b.quiet = false;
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
    auto units = [&](const pugi::xml_node& n) {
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

    for (pugi::xml_node m = part.child("measure"); m; m = m.next_sibling("measure")) {
        pos = lineAt = measureEnd = 0;
        for (pugi::xml_node c = m.first_child(); c; c = c.next_sibling()) {
            const char* name = c.name();
            if (!std::strcmp(name, "note")) {
                // One look at each of the note's elements.
                pugi::xml_node pitch, voiceNode, typeNode, duration;
                bool grace = false, cue = false, chord = false, shown = false, tuplet = false, tie = false;
                long dots = 0;
                for (pugi::xml_node x = c.first_child(); x; x = x.next_sibling()) {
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
                        tuplet = true;
                    else if (!std::strcmp(k, "tie"))
                        tie = tie || !std::strcmp(x.attribute("type").value(), "start");
                    else if (!std::strcmp(k, "notations"))
                        for (pugi::xml_node t = x.child("tied"); t; t = t.next_sibling("tied"))
                            tie = tie || !std::strcmp(t.attribute("type").value(), "start");
                }
                if (grace) {
                    b.counts.graces++;
                    continue;
                }
                // The length is the duration's; the type only stands in
                // where a note has none.
                double len = duration ? units(c) : -1;
                if (len < 0) {
                    int te = typeNode ? typeIndex(typeNode.child_value()) : -1;
                    if (te < 0 || dots > 7)
                        return 1;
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
                    b.counts.other++;
                    continue;
                }
                std::string v = voiceNode ? voiceNode.child_value() : "1";
                if (voice.empty())
                    voice = v;
                if (v != voice || (!chord && at < lineAt - slack)) {
                    b.counts.voices++;
                    continue;
                }
                heldNote n;
                n.on = true;
                n.isRest = !pitch;
                n.tie = tie;
                n.len = len;
                n.tuplet = tuplet;
                if (pitch) {
                    const char* step = pitch.child_value("step");
                    const char* l = std::strchr("CDEFGAB", step[0]);
                    if (!step[0] || !l || step[1])
                        return 1;
                    n.letter = pitchEnum(l - "CDEFGAB" + 1);
                    long oct = attrInt(pitch, "octave", -1);
                    if (oct < 0 || oct > 9)
                        return 1;
                    n.octave = (unsigned)oct;
                    long alt = attrInt(pitch, "alter", 0);
                    if (alt < -2 || alt > 2)
                        return 1;
                    n.alter = accEnum(alt + 2);
                    n.shown = shown;
                }
                if (tuplet && !chord)
                    b.counts.tuplets++;
                if (chord) {
                    b.counts.chordNotes++;
                    if (held.on && !held.isRest && !n.isRest && n.key() > held.key()) {
                        n.len = held.len;
                        n.tuplet = held.tuplet;
                        held = n;
                    }
                    continue;
                }
                restTo(at);
                flush();
                dueBar();
                impliedTime = false;
                if (n.len > 0)
                    held = n;
                lineAt = at + len;
            } else if (!std::strcmp(name, "backup") || !std::strcmp(name, "forward")) {
                double len = units(c);
                if (len > 0) {
                    pos = !std::strcmp(name, "backup") ? std::fmax(0.0, pos - len) : pos + len;
                    measureEnd = std::fmax(measureEnd, pos);
                }
            } else if (!std::strcmp(name, "attributes")) {
                restTo(pos);
                flush();
                dueBar();
                long d = attrInt(c, "divisions", 0);
                if (d > 0)
                    divisions = (double)d;
                if (pugi::xml_node k = c.child("key")) {
                    if (k.child("fifths"))
                        b.key((int)attrInt(k, "fifths", 0));
                }
                if (pugi::xml_node t = c.child("time")) {
                    long beats = 0;
                    // "3+2" counts as 5.
                    for (const char* s = t.child_value("beats"); *s;) {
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
                const char* where = c.attribute("location").value();
                bool left = !std::strcmp(where, "left");
                unsigned t = barThick(c.child_value("bar-style"));
                // The melody is played once: repeats and endings are left out.
                for (pugi::xml_node x = c.first_child(); x; x = x.next_sibling())
                    if (!std::strcmp(x.name(), "repeat") ||
                        (!std::strcmp(x.name(), "ending") && !std::strcmp(x.attribute("type").value(), "start")))
                        b.counts.repeats++;
                if (left) {
                    flush();
                    // It stands for the plain bar line the measure before
                    // ended with; a plain one at the head adds nothing.
                    if (barDue || t)
                        b.bar(t);
                    barDue = false;
                } else {
                    // One in the middle stands where the time has got to.
                    if (!std::strcmp(where, "middle"))
                        restTo(pos);
                    flush();
                    dueBar();
                    b.bar(t);
                }
            } else if (!std::strcmp(name, "direction") || !std::strcmp(name, "sound")) {
                pugi::xml_node s = !std::strcmp(name, "sound") ? c : c.child("sound");
                if (s && s.attribute("tempo") && !r.tempo) {
                    double q = s.attribute("tempo").as_double();
                    double t = q * nwb / 4;
                    if (std::isfinite(t) && t >= 0.5 && t < 9999.5)
                        r.tempo = (unsigned)std::lround(t);
                }
            }
        }
        // The line lasts as long as the measure: where another voice goes on
        // after it, a rest.
        restTo(measureEnd);
        flush();
        // The measure ends here; the last one closes with no bar line of its
        // own unless it says so.
        bool closed = false;
        for (pugi::xml_node c = m.last_child(); c; c = c.previous_sibling()) {
            const char* where = c.attribute("location").value();
            if (!std::strcmp(c.name(), "barline") && std::strcmp(where, "left") && std::strcmp(where, "middle")) {
                closed = true;
                break;
            }
            if (!std::strcmp(c.name(), "note") || !std::strcmp(c.name(), "forward"))
                break;
        }
        if (!closed)
            barDue = true;
    }
    flush();
    r.first = b.finish();
    r.counts = b.counts;
    return r.first ? 0 : 1;
}
