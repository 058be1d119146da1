// SPDX-License-Identifier: GPL-3.0-or-later
// LilyPond 2.24 input: one staff with the melody in absolute pitches, its
// bar lines and repeats as they stand, a tempo mark, the chord symbols
// above it and the lyrics under it, and a MIDI block.
#include <cctype>
#include <cstring>
#include <numeric>

#include "interchange/build.h"
#include "interchange/written.h"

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

// A pitch's name without an octave mark.
std::string noteName(pitchEnum l, accEnum a) { return pitchName(l, a, 3); }

std::string keyName(int sharps, bool minor)
{
    pitchEnum l;
    accEnum a;
    keyTonic(sharps, minor, l, a);
    return noteName(l, a);
}

// The length of a short bar for \partial: a single value where it is one,
// else a fraction of a whole note.  len counts as playedScaled does.
std::string partialText(unsigned long len)
{
    for (unsigned te = 0; te < 8; te++)
        for (unsigned d = 0; d < 8; d++)
            if (valueUnits(te, d) * tupletScale == len)
                return duration(te, d);
    unsigned long whole = unitsPerWhole * tupletScale, g = std::gcd(len, whole);
    return "1*" + std::to_string(len / g) + "/" + std::to_string(whole / g);
}

// Chord symbols in chord mode: the modifiers of each quality.
const struct {
    const char* quality;
    const char* modifiers;
} chordModes[] = {
    {"", ""},          {"m", ":m"},         {"7", ":7"},         {"m7", ":m7"},     {"maj7", ":maj7"},
    {"M7", ":maj7"},   {"mMaj7", ":m7+"},   {"6", ":6"},         {"m6", ":m6"},     {"69", ":6.9"},
    {"9", ":9"},       {"m9", ":m9"},       {"maj9", ":maj9"},   {"add9", ":5.9"},  {"madd9", ":m5.9"},
    {"11", ":11"},     {"m11", ":m11"},     {"13", ":13"},       {"m13", ":m13"},   {"maj13", ":maj13"},
    {"dim", ":dim"},   {"dim7", ":dim7"},   {"o", ":dim"},       {"o7", ":dim7"},   {"m7b5", ":m7.5-"},
    {"aug", ":aug"},   {"+", ":aug"},       {"aug7", ":aug7"},   {"+7", ":aug7"},   {"7#5", ":7.5+"},
    {"7b5", ":7.5-"},  {"7b9", ":7.9-"},    {"7#9", ":7.9+"},    {"7#11", ":7.11+"}, {"7b13", ":7.13-"},
    {"7alt", ":7.5+.9+"}, {"sus", ":sus4"}, {"sus2", ":sus2"},   {"sus4", ":sus4"}, {"7sus4", ":7sus4"},
    {"9sus4", ":9sus4"}, {"5", ":1.5"},
};

// A chord symbol lasting len: root, length, modifiers and bass; a text that
// is no known chord stands in the chord line as it is written.
std::string chordName(const char* text, const std::string& len)
{
    chordReadObj c;
    if (parseChord(text, c))
        for (auto& q : chordModes)
            if (!std::strcmp(q.quality, c.quality)) {
                std::string s = noteName(c.root, c.rootAcc);
                s += len;
                s += q.modifiers;
                if (c.hasBass) {
                    s += '/';
                    s += noteName(c.bass, c.bassAcc);
                }
                return s;
            }
    std::string s = "\\once \\override ChordName.text = \\markup ";
    s += quoted(text);
    s += " c";
    s += len;
    return s;
}

} // namespace

int writeLilyPond(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    writtenObj w;
    readWritten(first, w);
    std::vector<readEventObj>& ev = w.ev;
    const size_t n = ev.size();
    auto isValue = [&](size_t i) { return ev[i].kind == RKnote || ev[i].kind == RKrest; };

    // The staff keeps LilyPond's own measures when no bar between two bar
    // lines is longer than its time signature says and every time signature
    // stands at the start of a bar; a shorter bar (a pickup, the last one,
    // one that ends before a repeat) starts with \partial.  Otherwise the
    // melody is written as a cadenza with its bar lines where they stand.
    // Lengths are counted as playedScaled counts them.
    bool regular = true;
    std::vector<unsigned long> partialAt(n + 1, 0);  // a short bar starts at this event
    {
        unsigned long fill = 0, m = unitsPerWhole * tupletScale;
        size_t barStart = 0;
        bool inBar = false;
        auto endBar = [&]() {
            if (fill > m)
                regular = false;
            else if (fill && fill < m)
                partialAt[barStart] = fill;
            fill = 0;
            inBar = false;
        };
        for (size_t i = 0; i < n; i++) {
            readEventObj& e = ev[i];
            if (e.kind == RKtime) {
                if (fill)
                    regular = false;
                m = e.nwb ? e.bpm * unitsPerWhole * tupletScale / e.nwb : 0;
                if (nearestPowerOfTwo(e.nwb) != e.nwb || !e.bpm)
                    regular = false;
            } else if (isValue(i)) {
                if (!inBar)
                    barStart = i;
                inBar = true;
                fill += playedScaled(e);
            } else if (e.kind == RKbar) {
                endBar();
            }
        }
        endBar();
    }

    // Repeats as \repeat volta, with the endings after it (and the one
    // before its end-repeat bar line) as its alternatives, where they are
    // what LilyPond can nest: passes 1, 2, ... in order, each alternative
    // but the last ending in an end-repeat bar line.  Other repeat signs and
    // endings are written as signs alone.
    std::vector<std::string> pre(n + 1), post(n + 1);
    std::vector<unsigned char> drawn(n, 0);   // the repeat marks of a bar line that the structure draws
    std::vector<char> inStructure(n + 1, 0);  // an ending that is an alternative
    std::vector<char> signOnly(n, 0);         // an end-repeat bar line that repeats nothing more
    bool unfold = false;
    {
        size_t start = 0;
        for (size_t i = 0; i < n; i++) {
            readEventObj& e = ev[i];
            if (e.kind != RKbar)
                continue;
            if (e.marks & BMendRepeat) {
                std::vector<size_t> alts;
                bool fits = true;
                for (size_t j = start; j < i; j++)
                    if (w.ending[j]) {
                        if (!alts.empty() || endingClose(w, j) != i)
                            fits = false;
                        alts.push_back(j);
                    }
                size_t k = i + 1;
                while (k < n && w.ending[k]) {
                    alts.push_back(k);
                    k = endingClose(w, k) + 1;
                }
                unsigned seen = 0, volta = 2;
                size_t last = i;
                for (size_t a = 0; a < alts.size() && fits; a++) {
                    unsigned p = w.ending[alts[a]]->passes;
                    // passes in order, none taken twice
                    if ((p & seen) || (seen && (p & (~p + 1)) <= seen))
                        fits = false;
                    seen |= p;
                    last = endingClose(w, alts[a]);
                    if (last == n && a + 1 < alts.size())
                        fits = false;
                    // every alternative but the last goes back; the last may
                    // end in a repeat sign too, which repeats nothing more
                    bool back = last < n && (ev[last].marks & BMendRepeat);
                    if (!back && a + 1 < alts.size())
                        fits = false;
                }
                // the first alternative is the one that ends the repeat
                if (!alts.empty() && alts[0] >= i)
                    fits = false;
                if (!alts.empty()) {
                    volta = 0;
                    while (volta < 8 && (seen >> volta & 1u))
                        volta++;
                    if (seen != (1u << volta) - 1 || volta < 2)
                        fits = false;
                }
                if (fits) {
                    pre[start] += "\\repeat volta " + std::to_string(volta) + " { ";
                    for (size_t a = 0; a < alts.size(); a++) {
                        size_t at = alts[a];
                        if (!a)
                            pre[at] += "\\alternative { ";
                        pre[at] += "\\volta " + passList(w.ending[at], ",") + " { ";
                        post[endingClose(w, at)] += "} ";
                        inStructure[at] = 1;
                        size_t c = endingClose(w, at);
                        if (c < n && a + 1 < alts.size())
                            drawn[c] |= ev[c].marks & BMendRepeat;
                        else if (c < n)
                            signOnly[c] = 1;
                    }
                    post[last] += alts.empty() ? "} " : "} } ";
                    drawn[i] |= BMendRepeat;
                    if (start > 0 && ev[start - 1].kind == RKbar)
                        drawn[start - 1] |= ev[start - 1].marks & BMstartRepeat;
                    unfold = true;
                    // the music after the last alternative (after a bar line
                    // that starts the next repeat, too) is the next repeat's
                    i = last;
                    start = last + 1;
                    continue;
                }
                start = i + 1;
            }
            if (e.marks & BMstartRepeat)
                start = i + 1;
        }
    }

    // Chord symbols go on a line of their own above the staff, and lyric
    // syllables under it, each in step with the melody.
    bool anyChord = false, anyLyric = false;
    for (auto& e : ev) {
        anyChord = anyChord || e.chord;
        anyLyric = anyLyric || e.lyric;
    }

    out += "\\version \"2.24.0\"\n";
    out += "\\header {\n";
    if (!o.title.empty())
        out += "  title = " + quoted(o.title) + "\n";
    out += "  tagline = ##f\n}\n\n";
    out += "melody = {\n  \\clef " + std::string(o.bassClef ? "bass" : "treble") + "\n";
    unsigned nwb = 4;
    bool tempoDone = false;
    std::string line = "  ", chords, words;
    auto tempo = [&](unsigned nb) {
        line += "\\tempo " + std::to_string(nearestPowerOfTwo(nb)) + " = " + std::to_string(o.tempo) + " ";
        tempoDone = true;
    };
    if (!regular)
        line += "\\cadenzaOn ";
    size_t bars = 0;
    unsigned signRepeats = 0, signEndings = 0, lyricsLeft = 0;
    for (size_t i = 0; i < n; i++) {
        readEventObj& e = ev[i];
        if (w.ending[i] && !inStructure[i]) {
            // an ending LilyPond cannot nest: its bracket alone
            line += "\\set Score.repeatCommands = #'((volta \"" + passList(w.ending[i], ", ") + ".\")) ";
            post[endingClose(w, i)] += "\\set Score.repeatCommands = #'((volta #f)) ";
            signEndings++;
        }
        line += pre[i];
        if (regular && partialAt[i])
            line += "\\partial " + partialText(partialAt[i]) + " ";
        switch (e.kind) {
        case RKkey:
            line += "\\key " + keyName(e.sharps, e.minor) + (e.minor ? " \\minor " : " \\major ");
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
        case RKbar: {
            unsigned marks = e.marks & (BMstartRepeat | BMendRepeat) & ~drawn[i];
            if (!marks) {
                if (drawn[i] && !regular)
                    ;  // the repeat's own bar line stands here
                else if (e.thick || !regular)
                    line += std::string("\\bar \"") + barName(e.thick) + "\" ";
                else
                    line += "| ";
            } else {
                // a repeat LilyPond cannot nest: its bar line alone
                line += std::string("\\bar \"") +
                        (marks == (BMstartRepeat | BMendRepeat) ? ":..:" : marks == BMstartRepeat ? ".|:" : ":|.") +
                        "\" ";
                signRepeats += (marks & BMendRepeat) && !signOnly[i] ? 1 : 0;
            }
            if (++bars % 4 == 0) {
                out += line + post[i] + "\n";
                line = "  ";
                continue;
            }
            break;
        }
        case RKrest:
        case RKnote: {
            if (!tempoDone)
                tempo(nwb);
            std::string len = duration(e.timeExp, e.dots);
            if (e.tupletN && e.tupletFirst)
                line += "\\tuplet " + std::to_string(e.tupletN) + "/" + std::to_string(e.tupletM) + " { ";
            if (e.kind == RKrest) {
                line += "r" + len;
            } else {
                line += pitchName(e.letter, e.alter, e.octave > 12 ? 12 : e.octave);
                if (e.hasShown && !e.tiedFrom)
                    line += "!";
                line += len;
                if (e.tieNext)
                    line += "~";
            }
            line += " ";
            if (e.tupletN && e.tupletLast)
                line += "} ";
            // The chord line lasts as the melody does: a skip where no
            // chord symbol starts.
            std::string scaled = len;
            if (e.tupletN) {
                scaled += '*';
                scaled += std::to_string(e.tupletM);
                scaled += '/';
                scaled += std::to_string(e.tupletN);
            }
            if (anyChord) {
                if (e.chord) {
                    chords += chordName(e.chord->text, scaled);
                } else {
                    chords += 's';
                    chords += scaled;
                }
                chords += ' ';
            }
            // One syllable for every note a syllable can fall on: LilyPond
            // sets none on rests or on the notes a tie continues.
            if (anyLyric) {
                if (e.lyric && (e.kind == RKrest || e.tiedFrom))
                    lyricsLeft++;
                if (e.kind == RKnote && !e.tiedFrom) {
                    if (e.lyric) {
                        words += quoted(e.lyric->text);
                        if (e.lyric->flags & LFhyphen)
                            words += " --";
                        if (e.lyric->flags & LFextender)
                            words += " __";
                    } else {
                        words += "_";
                    }
                    words += " ";
                }
            }
            break;
        }
        }
        line += post[i];
    }
    line += post[n];
    if (line.size() > 2)
        out += line + "\n";
    out += "}\n";
    if (anyChord)
        out += "\nchordLine = \\chordmode {\n  " + chords + "\n}\n";
    if (anyLyric)
        out += "\nwords = \\lyricmode {\n  " + words + "\n}\n";
    out += "\n";
    std::string staff = "\\new Staff \\with { midiInstrument = \"" + std::string(midiInstrumentName(o.program)) +
                        "\" } \\melody";
    std::string layout = staff + (anyLyric ? " \\addlyrics \\words" : "");
    if (anyChord)
        layout = "<<\n    \\new ChordNames \\chordLine\n    " + layout + "\n  >>";
    if (!unfold && !anyChord) {
        out += "\\score {\n  " + layout + "\n  \\layout { }\n  \\midi { }\n}\n";
    } else {
        // The MIDI plays the repeats as the melody does, the melody alone.
        out += "\\score {\n  " + layout + "\n  \\layout { }\n}\n";
        // Its lyrics are those of the music as written: with the repeats
        // unfolded they are left out of it.
        std::string played = unfold ? "\\unfoldRepeats " + staff : staff + (anyLyric ? " \\addlyrics \\words" : "");
        out += "\\score {\n  " + played + "\n  \\midi { }\n}\n";
    }
    if (signRepeats)
        notes += std::to_string(signRepeats) + (signRepeats == 1 ? " repeat" : " repeats") +
                 " LilyPond cannot nest written as bar lines alone (its MIDI plays the music once)\n";
    if (w.endingsLeft)
        notes += std::to_string(w.endingsLeft) + (w.endingsLeft == 1 ? " ending" : " endings") +
                 " with no bar of its own left out\n";
    if (signEndings)
        notes += std::to_string(signEndings) + (signEndings == 1 ? " ending" : " endings") +
                 " LilyPond cannot nest written as brackets alone\n";
    if (lyricsLeft)
        notes += std::to_string(lyricsLeft) + (lyricsLeft == 1 ? " lyric syllable" : " lyric syllables") +
                 " of a rest or a tied note left out (LilyPond sets none there)\n";
    return 0;
}
