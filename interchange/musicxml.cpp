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

std::string num(double v)
{
    std::ostringstream o;
    o << v;
    return o.str();
}

struct stringWriter : pugi::xml_writer {
    std::string& s;
    explicit stringWriter(std::string& to) : s(to) {}
    void write(const void* data, size_t size) override { s.append((const char*)data, size); }
};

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

    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto score = doc.append_child("score-partwise");
    score.append_attribute("version") = "4.0";
    if (!o.title.empty())
        score.append_child("work").append_child("work-title").text() = o.title.c_str();
    auto ident = score.append_child("identification").append_child("encoding");
    ident.append_child("software").text() = "Melodeck";
    auto sp = score.append_child("part-list").append_child("score-part");
    sp.append_attribute("id") = "P1";
    sp.append_child("part-name").text() = "Melody";
    auto part = score.append_child("part");
    part.append_attribute("id") = "P1";

    unsigned measureNo = 0;
    pugi::xml_node measure;
    pugi::xml_node attrs;
    int attrStage = 0;  // 1 key, 2 time written in the open attributes
    bool clefDue = true;
    bool tempoDue = true;
    unsigned nwb = 4;
    auto newMeasure = [&]() {
        measure = part.append_child("measure");
        measure.append_attribute("number") = ++measureNo;
        attrs = pugi::xml_node();
    };
    auto closeAttrs = [&]() {
        if (attrs && clefDue) {
            auto clef = attrs.append_child("clef");
            clef.append_child("sign").text() = o.bassClef ? "F" : "G";
            clef.append_child("line").text() = o.bassClef ? 4 : 2;
            clefDue = false;
        }
        attrs = pugi::xml_node();
    };
    auto openAttrs = [&](int stage) {
        if (!measure)
            newMeasure();
        if (attrs && attrStage >= stage)
            closeAttrs();
        if (!attrs) {
            attrs = measure.append_child("attributes");
            if (clefDue)
                attrs.append_child("divisions").text() = (unsigned long long)divisions;
            attrStage = 0;
        }
        attrStage = stage;
    };
    auto tempoHere = [&]() {
        closeAttrs();
        auto dir = measure.append_child("direction");
        dir.append_attribute("placement") = "above";
        auto met = dir.append_child("direction-type").append_child("metronome");
        met.append_child("beat-unit").text() = beatUnit(nwb);
        met.append_child("per-minute").text() = o.tempo;
        dir.append_child("sound").append_attribute("tempo") =
            num(o.tempo * 4.0 / nearestPowerOfTwo(nwb)).c_str();
        tempoDue = false;
    };
    auto beforeValue = [&]() {
        if (!measure)
            newMeasure();
        if (clefDue)
            openAttrs(3);
        closeAttrs();
        if (tempoDue)
            tempoHere();
    };

    for (size_t i = 0; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        switch (e.kind) {
        case RKkey:
            openAttrs(1);
            attrs.append_child("key").append_child("fifths").text() = e.sharps;
            break;
        case RKtime: {
            openAttrs(2);
            unsigned beats = e.bpm ? e.bpm : 1;
            unsigned type = nearestPowerOfTwo(e.nwb);
            if (type != e.nwb || beats != e.bpm)
                notes += "time " + std::to_string(e.bpm) + "/" + std::to_string(e.nwb) + " written as " +
                         std::to_string(beats) + "/" + std::to_string(type) + "\n";
            auto t = attrs.append_child("time");
            t.append_child("beats").text() = beats;
            t.append_child("beat-type").text() = type;
            if (nearestPowerOfTwo(e.nwb) != nearestPowerOfTwo(nwb))
                tempoDue = true;
            nwb = e.nwb;
            break;
        }
        case RKbar: {
            if (!measure)
                newMeasure();
            if (clefDue)
                openAttrs(3);
            closeAttrs();
            bool lastItem = i + 1 == ev.size();
            if (e.thick || lastItem) {
                auto b = measure.append_child("barline");
                b.append_attribute("location") = "right";
                b.append_child("bar-style").text() = barStyle(e.thick);
            }
            measure = pugi::xml_node();
            break;
        }
        case RKnote:
        case RKrest: {
            beforeValue();
            auto n = measure.append_child("note");
            if (e.kind == RKrest) {
                n.append_child("rest");
            } else {
                auto p = n.append_child("pitch");
                p.append_child("step").text() = std::string(1, "?CDEFGAB"[e.letter]).c_str();
                if (e.alter != natural)
                    p.append_child("alter").text() = (int)e.alter - 2;
                unsigned oct = e.octave > 9 ? 9 : e.octave;
                p.append_child("octave").text() = oct;
            }
            n.append_child("duration").text() = (unsigned long long)(valueUnits(e.timeExp, e.dots) / g);
            bool tie = e.kind == RKnote;
            if (tie && e.tiedFrom)
                n.append_child("tie").append_attribute("type") = "stop";
            if (tie && e.tieNext)
                n.append_child("tie").append_attribute("type") = "start";
            n.append_child("voice").text() = "1";
            n.append_child("type").text() = typeNames[e.timeExp > 7 ? 7 : e.timeExp];
            for (unsigned d = 0; d < e.dots; d++)
                n.append_child("dot");
            if (e.kind == RKnote && e.hasShown)
                n.append_child("accidental").text() = accName(e.shown);
            if (tie && (e.tiedFrom || e.tieNext)) {
                auto nt = n.append_child("notations");
                if (e.tiedFrom)
                    nt.append_child("tied").append_attribute("type") = "stop";
                if (e.tieNext)
                    nt.append_child("tied").append_attribute("type") = "start";
            }
            break;
        }
        }
    }
    if (!measure && !measureNo)
        newMeasure();
    if (measure) {
        if (clefDue)
            openAttrs(3);
        closeAttrs();
        if (tempoDue)
            tempoHere();
    }
    stringWriter w(out);
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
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

int readMusicXml(const std::string& bytes, importResultObj& r)
{
    pugi::xml_document doc;
    pugi::xml_parse_result pr = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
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

    for (pugi::xml_node m = part.child("measure"); m; m = m.next_sibling("measure")) {
        for (pugi::xml_node c = m.first_child(); c; c = c.next_sibling()) {
            const char* name = c.name();
            if (!std::strcmp(name, "note")) {
                if (c.child("grace")) {
                    b.counts.graces++;
                    continue;
                }
                if (c.child("cue")) {
                    b.counts.other++;
                    continue;
                }
                std::string v = c.child("voice") ? c.child_value("voice") : "1";
                if (voice.empty())
                    voice = v;
                if (v != voice) {
                    b.counts.voices++;
                    continue;
                }
                bool chord = c.child("chord");
                pugi::xml_node pitch = c.child("pitch");
                heldNote n;
                n.on = true;
                n.isRest = !pitch;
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
                    n.shown = c.child("accidental");
                }
                for (pugi::xml_node t = c.child("tie"); t; t = t.next_sibling("tie"))
                    if (!std::strcmp(t.attribute("type").value(), "start"))
                        n.tie = true;
                for (pugi::xml_node nt = c.child("notations"); nt; nt = nt.next_sibling("notations"))
                    for (pugi::xml_node t = nt.child("tied"); t; t = t.next_sibling("tied"))
                        if (!std::strcmp(t.attribute("type").value(), "start"))
                            n.tie = true;
                bool tuplet = c.child("time-modification");
                int te = typeIndex(c.child_value("type"));
                long dots = 0;
                for (pugi::xml_node d = c.child("dot"); d; d = d.next_sibling("dot"))
                    dots++;
                if (te >= 0 && !tuplet && dots <= 7) {
                    n.len = valueUnits((unsigned)te, (unsigned)dots);
                } else {
                    long dur = attrInt(c, "duration", -1);
                    if (dur < 0)
                        return 1;
                    double u = (double)dur * (unitsPerWhole / 4) / divisions;
                    if (u > (double)maxValueUnits * 2)
                        u = (double)maxValueUnits * 2;
                    n.len = u;
                    n.tuplet = tuplet;
                    if (tuplet)
                        b.counts.tuplets++;
                }
                if (chord) {
                    b.counts.chordNotes++;
                    if (held.on && !held.isRest && !n.isRest && n.key() > held.key()) {
                        n.len = held.len;
                        held = n;
                    }
                    continue;
                }
                flush();
                dueBar();
                if (n.len > 0)
                    held = n;
            } else if (!std::strcmp(name, "attributes")) {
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
                    if (beats > 0 && beats <= 255 && type > 0 && type <= 255) {
                        b.time((unsigned)beats, (unsigned)type);
                        nwb = (unsigned)type;
                    }
                }
            } else if (!std::strcmp(name, "barline")) {
                flush();
                bool left = !std::strcmp(c.attribute("location").value(), "left");
                unsigned t = barThick(c.child_value("bar-style"));
                if (left) {
                    // It stands for the plain bar line the measure before
                    // ended with; a plain one at the head adds nothing.
                    if (barDue || t)
                        b.bar(t);
                    barDue = false;
                } else {
                    dueBar();
                    b.bar(t);
                }
            } else if (!std::strcmp(name, "direction") || !std::strcmp(name, "sound")) {
                pugi::xml_node s = !std::strcmp(name, "sound") ? c : c.child("sound");
                if (s && s.attribute("tempo") && !r.tempo) {
                    double q = s.attribute("tempo").as_double();
                    double t = q * nwb / 4;
                    if (std::isfinite(t) && t >= 0.5 && t < 10000)
                        r.tempo = (unsigned)std::lround(t);
                }
            } else if (!std::strcmp(name, "forward")) {
                pugi::xml_node v = c.child("voice");
                if (!v || voice.empty() || voice == v.child_value()) {
                    flush();
                    dueBar();
                    long dur = attrInt(c, "duration", 0);
                    if (dur > 0)
                        b.rest(std::fmin((double)dur * (unitsPerWhole / 4) / divisions, (double)maxValueUnits * 2));
                }
            }
        }
        flush();
        // The measure ends here; the last one closes with no bar line of its
        // own unless it says so.
        bool closed = false;
        for (pugi::xml_node c = m.last_child(); c; c = c.previous_sibling()) {
            if (!std::strcmp(c.name(), "barline") && std::strcmp(c.attribute("location").value(), "left")) {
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
