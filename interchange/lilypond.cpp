// SPDX-License-Identifier: GPL-3.0-or-later
// LilyPond 2.24 input: one staff with the melody in absolute pitches, its
// bar lines as they stand, a tempo mark, and a MIDI block.
#include <cctype>

#include "interchange/build.h"

namespace {

// LilyPond's name for the General MIDI program of the melody's instrument:
// those of the list, the speaker's square wave for any other.
const char* midiInstrumentName(int program)
{
    switch (program) {
    case 0: return "acoustic grand";
    case 10: return "music box";
    case 19: return "church organ";
    case 21: return "accordion";
    case 24: return "acoustic guitar (nylon)";
    case 40: return "violin";
    case 42: return "cello";
    case 46: return "orchestral harp";
    case 53: return "voice oohs";
    case 56: return "trumpet";
    case 68: return "oboe";
    case 71: return "clarinet";
    case 73: return "flute";
    case 74: return "recorder";
    case 78: return "whistle";
    default: return "lead 1 (square)";
    }
}

std::string quoted(const std::string& s)
{
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        if (c == '\n' || c == '\r')
            c = ' ';
        q += c;
    }
    return q + "\"";
}

std::string pitchName(pitchEnum l, accEnum a, unsigned octave)
{
    static const char* const accs[5] = {"eses", "es", "", "is", "isis"};
    std::string s(1, (char)std::tolower("?CDEFGAB"[l]));
    std::string acc = accs[a <= doubleSharp ? a : natural];
    // Dutch names: "es" after a and e is "s".
    if ((l == A || l == E) && (a == flat || a == doubleFlat))
        acc = a == flat ? "s" : "ses";
    s += acc;
    int marks = (int)octave - 3;
    if (marks > 0)
        s.append((size_t)marks, '\'');
    else
        s.append((size_t)-marks, ',');
    return s;
}

std::string duration(unsigned te, unsigned dots)
{
    std::string s = std::to_string(1u << (te > 7 ? 7 : te));
    s.append(dots, '.');
    return s;
}

const char* barName(unsigned thick)
{
    switch (thick) {
    case 1: case 5: return ".";
    case 2: return "||";
    case 3: return ".|";
    case 6: return "|.";
    case 7: return "..";
    default: return "|";
    }
}

std::string keyName(int sharps)
{
    static const char* const names[15] = {"ces", "ges", "des", "aes", "ees", "bes", "f", "c",
                                          "g",   "d",   "a",   "e",   "b",   "fis", "cis"};
    return names[(sharps < -7 ? -7 : sharps > 7 ? 7 : sharps) + 7];
}

} // namespace

int writeLilyPond(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    std::vector<readEventObj> ev;
    readAll(first, ev);

    // The staff keeps LilyPond's own measures when every bar between two bar
    // lines is as long as its time signature says; otherwise the melody is
    // written as a cadenza with its bar lines where they stand.
    bool regular = true;
    {
        // Only the last bar may fall short.
        unsigned long fill = 0, m = 256 * 64;
        bool short_ = false;
        for (auto& e : ev) {
            if (e.kind == RKtime) {
                if (fill)
                    regular = false;
                m = e.nwb ? e.bpm * 256ul * 64 / e.nwb : 0;
                if (nearestPowerOfTwo(e.nwb) != e.nwb || !e.bpm)
                    regular = false;
            } else if (e.kind == RKnote || e.kind == RKrest) {
                if (short_)
                    regular = false;
                fill += valueUnits(e.timeExp, e.dots);
            } else if (e.kind == RKbar) {
                if (fill > m || short_)
                    regular = false;
                short_ = fill != m && fill != 0;
                fill = 0;
            }
        }
        if (fill > m)
            regular = false;
    }

    out += "\\version \"2.24.0\"\n";
    out += "\\header {\n";
    if (!o.title.empty())
        out += "  title = " + quoted(o.title) + "\n";
    out += "  tagline = ##f\n}\n\n";
    out += "melody = {\n  \\clef " + std::string(o.bassClef ? "bass" : "treble") + "\n";
    unsigned nwb = 4;
    bool tempoDone = false;
    std::string line = "  ";
    auto tempo = [&](unsigned n) {
        line += "\\tempo " + std::to_string(nearestPowerOfTwo(n)) + " = " + std::to_string(o.tempo) + " ";
        tempoDone = true;
    };
    if (!regular)
        line += "\\cadenzaOn ";
    size_t bars = 0;
    for (size_t i = 0; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        switch (e.kind) {
        case RKkey:
            line += "\\key " + keyName(e.sharps) + " \\major ";
            break;
        case RKtime: {
            unsigned p = nearestPowerOfTwo(e.nwb), bpm = e.bpm ? e.bpm : 1;
            if (p != e.nwb || bpm != e.bpm)
                notes += "time " + std::to_string(e.bpm) + "/" + std::to_string(e.nwb) + " written as " +
                         std::to_string(bpm) + "/" + std::to_string(p) + "\n";
            line += "\\time " + std::to_string(bpm) + "/" + std::to_string(p) + " ";
            if (!tempoDone || p != nearestPowerOfTwo(nwb))
                tempo(e.nwb);
            nwb = e.nwb;
            break;
        }
        case RKbar:
            if (e.thick || !regular)
                line += std::string("\\bar \"") + barName(e.thick) + "\" ";
            else
                line += "| ";
            if (++bars % 4 == 0) {
                out += line + "\n";
                line = "  ";
            }
            break;
        case RKrest:
        case RKnote:
            if (!tempoDone)
                tempo(nwb);
            if (e.kind == RKrest) {
                line += "r" + duration(e.timeExp, e.dots);
            } else {
                line += pitchName(e.letter, e.alter, e.octave > 12 ? 12 : e.octave);
                if (e.hasShown && !e.tiedFrom)
                    line += "!";
                line += duration(e.timeExp, e.dots);
                if (e.tieNext)
                    line += "~";
            }
            line += " ";
            break;
        }
    }
    if (line.size() > 2)
        out += line + "\n";
    out += "}\n\n";
    out += "\\score {\n  \\new Staff \\with { midiInstrument = \"" + std::string(midiInstrumentName(o.program)) +
           "\" } \\melody\n  \\layout { }\n  \\midi { }\n}\n";
    return 0;
}
