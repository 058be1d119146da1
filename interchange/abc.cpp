// SPDX-License-Identifier: GPL-3.0-or-later
// ABC 2.1: written as one tune with its header fields and bar-line styles;
// read as the first tune, its first voice, the top note of every chord, with
// the file's own bar lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "interchange/build.h"
#include "interchange/written.h"

namespace {

// The unit note length written: an eighth, 2048 units.
const unsigned long abcUnit = unitsPerWhole / 8;

std::string lengthText(unsigned long units, unsigned long unit)
{
    unsigned long g = std::gcd(units, unit);
    unsigned long n = units / g, d = unit / g;
    if (n == d)
        return "";
    if (d == 1)
        return std::to_string(n);
    if (n == 1 && d == 2)
        return "/";
    return (n == 1 ? "" : std::to_string(n)) + "/" + std::to_string(d);
}

std::string noteText(pitchEnum l, unsigned octave)
{
    std::string s;
    if (octave >= 5) {
        s.push_back((char)std::tolower("?CDEFGAB"[l]));
        s.append(octave - 5, '\'');
    } else {
        s.push_back("?CDEFGAB"[l]);
        s.append(4 - octave, ',');
    }
    return s;
}

const char* accText(accEnum a)
{
    static const char* const t[5] = {"__", "_", "=", "^", "^^"};
    return a <= doubleSharp ? t[a] : "=";
}

const char* barText(unsigned thick, bool& exact)
{
    exact = true;
    switch (thick) {
    case 0: return "|";
    case 2: return "||";
    case 3: return "[|";
    case 6: return "|]";
    default: exact = false; return thick == 7 ? "||" : "|";
    }
}

// ABC readers take at most three dots: a value with more is written as
// tied pieces of at most three dots each.
std::vector<std::pair<unsigned, unsigned>> abcPieces(unsigned te, unsigned dots)
{
    std::vector<std::pair<unsigned, unsigned>> p;
    while (dots > 3 && te + 4 <= 7) {
        p.push_back({te, 3});
        te += 4;
        dots -= 4;
    }
    p.push_back({te, dots});
    return p;
}

// A key's name in a K: field: "D", "Bb", and for a minor key "Bm", "F#m".
std::string keyText(int sharps, bool minor)
{
    if (!minor)
        return majorKeyName(sharps);
    pitchEnum l;
    accEnum a;
    keyTonic(sharps, true, l, a);
    std::string s(1, "?CDEFGAB"[l]);
    if (a == flat)
        s += 'b';
    else if (a == sharp)
        s += '#';
    return s + "m";
}

// A repeat sign, on a bar line of repeat marks: start, end or both.
const char* repeatText(unsigned marks)
{
    bool start = marks & BMstartRepeat, end = marks & BMendRepeat;
    return start && end ? "::" : start ? "|:" : end ? ":|" : nullptr;
}

// A lyric syllable as a word of a w: line: the signs that line reads as
// its own (hyphen, hold, skip, space, bar, comment) escaped.
std::string lyricWord(const char* t)
{
    std::string s;
    for (; *t; ++t) {
        if (std::strchr("-_*~|%\\", *t))
            s += '\\';
        s += *t;
    }
    return s;
}

// The chords that abc2midi, which plays chord symbols, does not know by
// name: their notes in semitones above the root, for a %%MIDI chordname line.
const struct {
    const char* quality;
    const char* semitones;
} abcChordNames[] = {
    {"mMaj7", "0 3 7 11"},      {"69", "0 4 7 9 14"},        {"add9", "0 4 7 14"},     {"madd9", "0 3 7 14"},
    {"m11", "0 3 7 10 14 17"},  {"13", "0 4 7 10 14 21"},    {"m13", "0 3 7 10 14 21"}, {"maj13", "0 4 7 11 14 21"},
    {"o", "0 3 6"},             {"o7", "0 3 6 9"},           {"+7", "0 4 8 10"},       {"7#5", "0 4 8 10"},
    {"7b5", "0 4 6 10"},        {"7b9", "0 4 7 10 13"},      {"7#9", "0 4 7 10 15"},   {"7#11", "0 4 7 10 18"},
    {"7b13", "0 4 7 10 20"},    {"7alt", "0 4 8 10 15"},     {"9sus4", "0 5 7 10 14"},
};

std::string tempoText(unsigned tempo, unsigned nwb)
{
    return "1/" + std::to_string(nearestPowerOfTwo(nwb)) + "=" + std::to_string(tempo);
}

} // namespace

// What ABC cannot state exactly (a time signature of an odd beat, a bar line
// of a style ABC lacks, a value of more than three dots, an accidental item
// that stands apart from its note) is written as ABC programs read it and
// stated exactly on a directive line of its own before it, which other
// programs pass over and which gives the melody back as it was.
const char directive[] = "%%melodeck ";

int writeAbc(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    writtenObj w;
    readWritten(first, w);
    std::vector<readEventObj>& ev = w.ev;
    size_t i = 0;
    int sharps = 0;
    bool minor = false;
    unsigned bpm = 4, nwb = 4;
    bool haveKey = false, haveTime = false;
    // The key and time the melody states at its head go into the header, in
    // the order the header gives them (a key, then a time); whatever else the
    // melody starts with is written where it stands.  Without them the
    // header says K:none and has no M: field, as the melody says nothing.
    if (i < ev.size() && ev[i].kind == RKkey && ev[i].index == 0) {
        sharps = ev[i].sharps;
        minor = ev[i].minor;
        haveKey = true;
        i++;
    }
    if (i < ev.size() && ev[i].kind == RKtime && ev[i].index == i) {
        bpm = ev[i].bpm;
        nwb = ev[i].nwb;
        haveTime = true;
        i++;
    }
    // The time as ABC programs read it, and the exact one on a directive line
    // where that differs.
    auto timeText = [&](unsigned b, unsigned n, std::string& exact) {
        unsigned p = nearestPowerOfTwo(n);
        unsigned bb = b ? b : 1;
        exact.clear();
        if (p != n || bb != b) {
            notes += "time " + std::to_string(b) + "/" + std::to_string(n) + " written as " + std::to_string(bb) +
                     "/" + std::to_string(p) + "\n";
            exact = std::string(directive) + "time " + std::to_string(b) + "/" + std::to_string(n) + "\n";
        }
        return std::to_string(bb) + "/" + std::to_string(p);
    };
    out += "X:1\n";
    std::string title = o.title.empty() ? "Untitled" : o.title;
    for (char& c : title)
        if (c == '\n' || c == '\r')
            c = ' ';
    out += "T:" + title + "\n";
    if (haveTime) {
        std::string exact;
        std::string t = timeText(bpm, nwb, exact);
        out += exact + "M:" + t + "\n";
    }
    out += "L:1/8\n";
    out += "Q:" + tempoText(o.tempo, nwb) + "\n";
    out += "K:" + (haveKey ? keyText(sharps, minor) : std::string("none")) + (o.bassClef ? " clef=bass" : "") + "\n";
    if (o.program >= 0 && o.program <= 127)
        out += "%%MIDI program " + std::to_string(o.program) + "\n";
    for (auto& n : abcChordNames) {
        bool used = false;
        chordReadObj c;
        for (auto& e : ev)
            used = used || (e.chord && parseChord(e.chord->text, c) && !std::strcmp(c.quality, n.quality));
        if (used)
            out += std::string("%%MIDI chordname ") + n.quality + " " + n.semitones + "\n";
    }

    // Accidentals as ABC reads them: per letter and octave, to the bar line;
    // and as the melody holds them: per letter.
    std::map<int, accEnum> barAcc;
    accEnum keyAcc[7], melodyAcc[7];
    {
        keyChangeObj key((char)sharps);
        key.setAccSet(keyAcc);
        key.setAccSet(melodyAcc);
    }
    // Notes of one beat group are joined, so that ABC programs beam them:
    // the beat of the time, three of them in a compound time.
    // (Times are counted as playedScaled counts them, tuplets whole.)
    auto groupOf = [](unsigned b, unsigned n) {
        unsigned p = nearestPowerOfTwo(n);
        unsigned long g = unitsPerWhole / p * tupletScale;
        return p >= 8 && b % 3 == 0 ? 3 * g : g;
    };
    unsigned long group = groupOf(bpm, nwb), inBar = 0;
    unsigned bars = 0;
    unsigned inexact = 0;
    std::string line;
    bool open = false; // the last note leaves its beat group open
    // The words of the line's notes for its w: line, one a note: a
    // syllable, "_" where an extender holds the one before, "*" for none.
    std::vector<std::string> words;
    bool anyWord = false, holding = false;
    unsigned lyricsLeft = 0, chordsLeft = 0;
    auto flushLine = [&]() {
        if (!line.empty())
            out += line + "\n";
        if (anyWord) {
            while (!words.empty() && words.back() == "*")
                words.pop_back();
            std::string wl = "w:";
            for (size_t k = 0; k < words.size(); k++) {
                // a hyphen joins the syllables of a word
                if (k && wl.back() != '-')
                    wl += ' ';
                wl += words[k];
            }
            out += wl + "\n";
        }
        words.clear();
        anyWord = false;
        line.clear();
        open = false;
    };
    auto say = [&](const std::string& d) {
        flushLine();
        out += directive + d + "\n";
    };
    auto put = [&](const std::string& tok, bool note) {
        if (!line.empty() && !(note && open))
            line += ' ';
        line += tok;
        open = false;
    };
    musicItem* prev = nullptr;
    endingObj* endingDue = nullptr;
    for (size_t k = 0; k < i; k++) {
        prev = ev[k].item;
        if (w.ending[k])
            endingDue = w.ending[k];
    }
    for (; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        if (w.ending[i])
            endingDue = w.ending[i];
        // An ending starts after the bar line before it (or at the head).
        if (endingDue && e.kind != RKbar) {
            put("[" + passList(endingDue, ","), false);
            endingDue = nullptr;
        }
        // The accidental items before the event: the one directly before a
        // note of its letter and octave is the note's sign, as long as the
        // reader makes it again of the sign alone; any other stands apart.
        std::vector<accidentalObj*> gap;
        for (musicItem* p = prev ? prev->Pnext : first; p && p != e.item; p = p->Pnext)
            if (p->type() == Tacc)
                gap.push_back(static_cast<accidentalObj*>(p));
        prev = e.item;
        int at = (int)e.letter * 16 + (int)e.octave;
        accEnum implied = natural;
        if (e.kind == RKnote) {
            auto it = barAcc.find(at);
            implied = it != barAcc.end() ? it->second : keyAcc[e.letter - 1];
        }
        bool signed_ = false;
        for (size_t g = 0; g < gap.size(); g++) {
            accidentalObj* a = gap[g];
            if (a->pitch < C || a->pitch > B || a->acc > doubleSharp)
                continue;
            if (g + 1 == gap.size() && e.kind == RKnote && e.hasShown && a->pitch == e.letter &&
                (e.alter == implied || e.alter != melodyAcc[a->pitch - 1])) {
                signed_ = true;
            } else {
                say("sign " + std::string(accText(a->acc)) + noteText(a->pitch, a->octave > 15 ? 15 : a->octave));
            }
            melodyAcc[a->pitch - 1] = a->acc;
        }
        switch (e.kind) {
        case RKkey: {
            put("[K:" + keyText(e.sharps, e.minor) + "]", false);
            keyChangeObj kc((char)e.sharps);
            kc.setAccSet(keyAcc);
            kc.setAccSet(melodyAcc);
            barAcc.clear();
            break;
        }
        case RKtime: {
            std::string exact;
            std::string t = timeText(e.bpm, e.nwb, exact);
            if (!exact.empty()) {
                flushLine();
                out += exact;
            }
            put("[M:" + t + "]", false);
            if (nearestPowerOfTwo(e.nwb) != nearestPowerOfTwo(nwb))
                put("[Q:" + tempoText(o.tempo, e.nwb) + "]", false);
            nwb = e.nwb;
            group = groupOf(e.bpm, e.nwb);
            inBar = 0;
            break;
        }
        case RKbar: {
            bool exact = true;
            const char* b = barText(e.thick, exact);
            // A repeat sign stands for a bar line of the plain style; one of
            // another style is stated exactly on the line before.
            if (const char* r = repeatText(e.marks)) {
                exact = e.thick == 0;
                b = r;
            }
            // A short first bar reads as a pickup: one whose bar line is not
            // marked so is stated exactly.
            bool notPickup = !bars && inBar > 0 && !(e.marks & BMpickup) && e.nwb &&
                             inBar < unitsPerWhole * tupletScale * e.bpm / e.nwb;
            if (!exact)
                inexact++;
            if (!exact || notPickup)
                say("bar " + std::to_string(e.thick));
            put(b, false);
            barAcc.clear();
            keyChangeObj kc((char)e.sharps);
            kc.setAccSet(melodyAcc);
            inBar = 0;
            if (++bars % 4 == 0)
                flushLine();
            break;
        }
        case RKrest:
        case RKnote: {
            auto pcs = abcPieces(e.timeExp, e.dots);
            if (pcs.size() > 1)
                say("pieces " + std::to_string(pcs.size()));
            // A tuplet: n in the time of m for the notes of its group.
            std::string before;
            if (e.tupletN && e.tupletFirst) {
                size_t count = 0;
                for (size_t k = i; k < ev.size(); k++) {
                    if (ev[k].kind == RKnote || ev[k].kind == RKrest)
                        count += abcPieces(ev[k].timeExp, ev[k].dots).size();
                    if (ev[k].tupletLast || !ev[k].tupletN)
                        break;
                }
                if (e.tupletN == 3 && e.tupletM == 2 && count == 3)
                    before = "(3";
                else
                    before = "(" + std::to_string(e.tupletN) + ":" + std::to_string(e.tupletM) + ":" +
                             std::to_string(count);
            }
            // A chord symbol is a quoted text before its note; a text that is
            // no chord is written above the staff as an annotation, which
            // ABC players do not try to sound.  ABC quotes no quote.
            if (e.chord) {
                const char* t = e.chord->text;
                chordReadObj c;
                if (std::strchr(t, '"'))
                    chordsLeft++;
                else
                    before += (parseChord(t, c) ? "\"" : "\"^") + std::string(t) + "\"";
            }
            if (e.kind == RKrest && e.lyric)
                lyricsLeft++;
            std::string sign;
            if (e.kind == RKnote && (e.alter != implied || signed_)) {
                sign = accText(e.alter);
                barAcc[at] = e.alter;
            }
            for (size_t k = 0; k < pcs.size(); k++) {
                unsigned long len = valueUnits(pcs[k].first, pcs[k].second);
                std::string t;
                if (e.kind == RKrest) {
                    t = "z";
                } else {
                    t = k ? std::string() : sign;
                    t += noteText(e.letter, e.octave > 15 ? 15 : e.octave);
                }
                t += lengthText(len, abcUnit);
                if (e.kind == RKnote && (e.tieNext || k + 1 < pcs.size()))
                    t += '-';
                if (!k)
                    t = before + t;
                put(t, e.kind == RKnote);
                inBar += e.tupletN ? len * tupletScale * e.tupletM / e.tupletN : len * tupletScale;
                open = e.kind == RKnote && inBar % group != 0;
                if (e.kind != RKnote)
                    continue;
                // Every note, tied pieces too, takes a word of the w: line.
                if (!k && e.lyric) {
                    std::string word = lyricWord(e.lyric->text);
                    if (e.lyric->flags & LFhyphen)
                        word += '-';
                    words.push_back(word);
                    anyWord = true;
                    holding = e.lyric->flags & LFextender;
                } else {
                    words.push_back(holding ? "_" : "*");
                }
            }
            if (line.size() > 200 && !open)
                flushLine();
            break;
        }
        }
    }
    flushLine();
    if (inexact)
        notes += std::to_string(inexact) + " bar lines of a style ABC lacks written as the nearest\n";
    if (lyricsLeft)
        notes += std::to_string(lyricsLeft) + (lyricsLeft == 1 ? " lyric syllable" : " lyric syllables") +
                 " of a rest left out (ABC sets words to notes only)\n";
    if (chordsLeft)
        notes += std::to_string(chordsLeft) + (chordsLeft == 1 ? " chord symbol" : " chord symbols") +
                 " with a quote left out\n";
    unsigned endingsLeft = w.endingsLeft + (endingDue ? 1 : 0);
    if (endingsLeft)
        notes += std::to_string(endingsLeft) + (endingsLeft == 1 ? " ending" : " endings") +
                 " with no bar of its own left out\n";
    return 0;
}

namespace {

// The clefs a K: or V: field may name, alone or after "clef=".
bool clefName(const std::string& w, int& clef)
{
    static const char* const names[] = {"treble", "bass", "alto", "tenor", "baritone", "perc", "none"};
    std::string l;
    for (char c : w)
        l.push_back((char)std::tolower((unsigned char)c));
    if (l.compare(0, 5, "clef=") == 0)
        l.erase(0, 5);
    for (const char* n : names) {
        size_t k = std::strlen(n);
        if (l.compare(0, k, n) != 0)
            continue;
        // bass3, treble+8, alto1: a line or an octave after the name
        if (l.size() > k && (!l[k] || !std::strchr("0123456789+-", l[k])))
            continue;
        clef = l.compare(0, 4, "bass") == 0 ? importResultObj::clefBass
                                              : (n[0] == 't' && n[1] == 'r' ? importResultObj::clefTreble
                                                                            : importResultObj::clefUnstated);
        return true;
    }
    return false;
}

// A key field: its tonic and mode, the accidentals it adds to them (or,
// after "exp", the only ones it has) and its clef.  A field of a clef alone
// states no key.
struct abcKey {
    bool hasKey = false;
    bool none = false;        // K:none, no key signature
    accEnum acc[7] = {natural, natural, natural, natural, natural, natural, natural};
    int sharps = 0;           // the melody's key nearest to acc
    bool fits = true;         // that key is acc
    int clef = importResultObj::clefUnstated;
    bool clefStated = false;
    bool minor = false;       // minor or aeolian
    bool otherMode = false;   // a mode neither major nor minor
};

bool keyField(const std::string& f, abcKey& k)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < f.size();) {
        while (i < f.size() && (f[i] == ' ' || f[i] == '\t'))
            i++;
        size_t st = i;
        while (i < f.size() && f[i] != ' ' && f[i] != '\t')
            i++;
        if (i > st)
            words.push_back(f.substr(st, i - st));
    }
    size_t w = 0;
    int s = 0;
    if (w < words.size() && clefName(words[w], k.clef)) {
        k.clefStated = true;
        w++;
    } else if (w < words.size() && (words[w] == "none" || words[w] == "HP")) {
        k.hasKey = true;
        k.none = words[w] == "none";
        w++;
    } else if (w < words.size() && words[w] == "Hp") {
        k.hasKey = true;
        s = 2; // F and C sharp, G natural
        w++;
    } else if (w < words.size()) {
        static const int base[7] = {0, 2, 4, -1, 1, 3, 5}; // C D E F G A B
        const std::string& t = words[w];
        const char* l = t[0] ? std::strchr("CDEFGAB", std::toupper((unsigned char)t[0])) : nullptr;
        if (!l)
            return false;
        s = base[l - "CDEFGAB"];
        size_t i = 1;
        if (i < t.size() && t[i] == '#')
            s += 7, i++;
        else if (i < t.size() && t[i] == 'b')
            s -= 7, i++;
        std::string mode = t.substr(i);
        w++;
        static const struct {
            const char* m;
            int d;
        } modes[] = {
            {"maj", 0}, {"ion", 0}, {"min", -3}, {"aeo", -3}, {"dor", -2},
            {"phr", -4}, {"lyd", 1}, {"mix", -1}, {"loc", -5},
        };
        auto modeOf = [&](const std::string& m, int& d) {
            std::string l;
            for (char c : m)
                l.push_back((char)std::tolower((unsigned char)c));
            if (l == "m") {
                d = -3;
                return true;
            }
            for (auto& x : modes)
                if (l.size() >= 3 && l.compare(0, 3, x.m) == 0) {
                    d = x.d;
                    return true;
                }
            return false;
        };
        int d = 0;
        if (!mode.empty())
            modeOf(mode, d);
        else if (w < words.size() && modeOf(words[w], d))
            w++;
        s += d;
        k.minor = d == -3;
        k.otherMode = d != 0 && d != -3;
        k.hasKey = true;
    } else {
        k.hasKey = true; // an empty field: C major
    }
    s = s < -7 ? -7 : (s > 7 ? 7 : s);
    if (k.hasKey && !k.none) {
        keyChangeObj kc((char)s);
        kc.setAccSet(k.acc);
    }
    // The accidentals and the clef after the key.
    for (; w < words.size(); w++) {
        const std::string& t = words[w];
        if (t == "exp" || t == "explicit") {
            for (auto& a : k.acc)
                a = natural;
            continue;
        }
        if (clefName(t, k.clef)) {
            k.clefStated = true;
            continue;
        }
        size_t i = 0;
        int alt = 0;
        while (i < t.size() && (t[i] == '^' || t[i] == '_' || t[i] == '='))
            alt += t[i] == '^' ? 1 : (t[i] == '_' ? -1 : 0), i++;
        const char* l = i && i < t.size() && t[i] ? std::strchr("CDEFGAB", std::toupper((unsigned char)t[i])) : nullptr;
        if (!l || !k.hasKey)
            continue;
        alt = alt < -2 ? -2 : (alt > 2 ? 2 : alt);
        k.acc[l - "CDEFGAB"] = accEnum(alt + 2);
    }
    // The melody's key that gives the most letters as the field does.
    int best = -1, bestS = s;
    for (int t = -7; t <= 7 && k.hasKey; t++) {
        accEnum a[7];
        keyChangeObj kc((char)t);
        kc.setAccSet(a);
        int same = 0;
        for (int l = 0; l < 7; l++)
            same += a[l] == k.acc[l];
        if (same > best || (same == best && t == s)) {
            best = same;
            bestS = t;
        }
    }
    k.sharps = bestS;
    k.fits = !k.hasKey || best == 7;
    return true;
}

bool fraction(const std::string& f, unsigned long& n, unsigned long& d)
{
    char* end;
    n = std::strtoul(f.c_str(), &end, 10);
    if (*end != '/')
        return false;
    d = std::strtoul(end + 1, nullptr, 10);
    return n > 0 && d > 0 && n < 1000 && d < 100000;
}

struct abcNote {
    bool on = false;
    bool isRest = false;
    double len = 0;       // units
    pitchEnum letter = C;
    unsigned octave = 4;
    accEnum alter = natural;
    bool shown = false;
    bool tie = false;
    bool tuplet = false;
    // The tuplet it starts (n in the time of m) or ends, and whether one
    // starts inside another's group here.
    unsigned tupN = 0, tupM = 0;
    bool tupStart = false, tupEnd = false, tupNested = false;
    // Its chord symbol and syllable.
    bool hasChord = false, hasLyric = false;
    std::string chord, lyric;
    unsigned lyricFlags = 0;
    int key() const { return keyNumber(letter, octave, alter); }
};

// One piece of a w: line: a syllable (with a hyphen to the next), a note
// passed over (*, or a hyphen standing alone), a syllable held on (_), or
// the move to the next bar (|).
struct abcSyllable {
    enum { Ssyl, Sskip, Shold, Sbar } kind;
    std::string text;
    bool hyphen = false;
};

// The pieces of the words of a w: line, in order.
std::vector<abcSyllable> syllablesOf(const std::string& w)
{
    std::vector<abcSyllable> out;
    std::string cur;
    bool have = false;
    auto end = [&](bool hyphen) {
        if (have)
            out.push_back({abcSyllable::Ssyl, cur, hyphen});
        else if (hyphen)
            out.push_back({abcSyllable::Sskip, "", false});
        cur.clear();
        have = false;
    };
    for (size_t i = 0; i < w.size(); i++) {
        char c = w[i];
        if (c == '%')
            break;
        if (c == '\\' && i + 1 < w.size()) {
            // \- and the other signs stand for themselves
            cur += w[i + 1];
            have = true;
            i++;
        } else if (c == ' ' || c == '\t') {
            end(false);
        } else if (c == '-') {
            end(true);
        } else if (c == '_' || c == '*' || c == '|') {
            end(false);
            out.push_back({c == '_' ? abcSyllable::Shold : c == '*' ? abcSyllable::Sskip : abcSyllable::Sbar, "",
                           false});
        } else {
            cur += c == '~' ? ' ' : c;
            have = true;
        }
    }
    end(false);
    return out;
}

// The passes an ending names ("1", "1,2", "1-3"): a bit mask, 0 for none or
// for a pass after the eighth.
unsigned abcPasses(const std::string& d)
{
    unsigned mask = 0;
    long from = -1;
    for (size_t i = 0; i < d.size();) {
        if (!std::isdigit((unsigned char)d[i])) {
            if (d[i] == '-' && from < 0)
                return 0;
            i++;
            continue;
        }
        long v = 0;
        while (i < d.size() && std::isdigit((unsigned char)d[i]) && v < 100)
            v = v * 10 + (d[i++] - '0');
        if (v < 1 || v > 8)
            return 0;
        for (long k = from > 0 && from <= v ? from : v; k <= v; k++)
            mask |= 1u << (k - 1);
        from = -1;
        if (i < d.size() && d[i] == '-') {
            from = v;
            i++;
        }
    }
    return mask;
}

class abcReader {
public:
    abcReader(const std::string& t, importResultObj& res) : text(t), r(res) {}
    int run();

private:
    bool header();
    void body();
    void field(char name, const std::string& value, bool inHeader);
    bool textBlock(const std::string& l);
    void directiveLine(const std::string& l);
    void musicLine(const std::string& s);
    void overlayLine(const std::string& s, size_t& i);
    bool parseNote(const std::string& s, size_t& i, abcNote& n);
    double parseLength(const std::string& s, size_t& i);
    void flush();
    void take(const abcNote& n);
    void hold(abcNote n);
    std::string nextLine();
    void barLine(unsigned thick, unsigned marks = 0);
    // The words of the w: lines after the music line that starts at pos.
    void lookAheadForWords();
    // The syllable of the note just read, if the words give it one.
    void giveSyllable(abcNote& n);
    void emit(const abcNote& n);
    // The note whose tie the next note continues, if any.
    const abcNote* tiedFrom() const
    {
        if (held.on && held.tie && !held.isRest)
            return &held;
        return carry ? &carried : nullptr;
    }

    const std::string& text;
    importResultObj& r;
    size_t pos = 0;
    melodyBuildObj b;
    unsigned long unit = 0;   // L: in units, 0 until stated
    unsigned bpm = 4, nwb = 4;
    bool haveMeter = false;
    abcKey headerKey;
    accEnum keyAcc[7];
    std::map<int, accEnum> barAcc;
    abcNote held;
    double nextFactor = 1;    // broken rhythm on the next note
    int tupletLeft = 0;
    double tupletFactor = 1;
    unsigned tupletN = 0, tupletM = 0;
    bool tupletFirst = false; // the next value starts the group
    int outerLeft = 0;        // a group with another inside: its values left
    double outerFactor = 1;
    bool nestNext = false;    // the next value starts a group inside another
    // The chord symbol waiting for the next value.
    bool hasChord = false;
    std::string chord;
    // The words for the music line being read: the first verse's pieces,
    // the next one to give, and the bars passed in the music and in them.
    std::vector<abcSyllable> words;
    size_t wordAt = 0;
    unsigned musicBars = 0, wordBars = 0;
    std::string firstVoice;
    bool inFirstVoice = true;
    bool overlay = false;     // in a voice overlay, to the next bar line
    bool carry = false;       // the held note's tie carries its sound
    abcNote carried;
    std::string tempoField;
    // What a directive line of ours states for what follows.
    bool exactTime = false;
    unsigned exactBpm = 4, exactNwb = 4;
    int exactBar = -1;
    unsigned exactMarks = 0;
    unsigned joinLeft = 0;    // pieces still to join to the held value
    bool joinNext = false;    // the next value starts a joined one
};

void abcReader::field(char name, const std::string& v, bool inHeader)
{
    switch (name) {
    case 'M': {
        std::string m = v;
        while (!m.empty() && m[0] == ' ')
            m.erase(0, 1);
        unsigned long n, d;
        unsigned nb, nn;
        if (m.compare(0, 2, "C|") == 0) {
            nb = 2, nn = 2;
        } else if (m.compare(0, 1, "C") == 0) {
            nb = 4, nn = 4;
        } else if (fraction(m, n, d) && n <= 255 && d <= 255) {
            nb = (unsigned)n, nn = (unsigned)d;
        } else {
            return;
        }
        if (exactTime) {
            nb = exactBpm, nn = exactNwb;
            exactTime = false;
        }
        // A time that stands between tied notes and changes nothing leaves
        // the tie as it is.
        bool same = haveMeter && nb == bpm && nn == nwb;
        bpm = nb, nwb = nn, haveMeter = true;
        if (!inHeader && !(same && tiedFrom())) {
            flush();
            b.time(bpm, nwb);
        }
        break;
    }
    case 'L': {
        unsigned long n, d;
        std::string m = v;
        while (!m.empty() && m[0] == ' ')
            m.erase(0, 1);
        if (fraction(m, n, d) && unitsPerWhole * n % d == 0)
            unit = unitsPerWhole * n / d;
        break;
    }
    case 'Q':
        if (tempoField.empty())
            tempoField = v;
        break;
    case 'K': {
        abcKey k;
        if (!keyField(v, k))
            return;
        if (k.clefStated && inFirstVoice)
            r.clef = k.clef;
        if (!k.hasKey)
            return; // a clef alone: the key stays
        if (!k.fits)
            b.counts.keySigns++;
        if (k.otherMode)
            b.counts.modes++;
        bool same = std::equal(k.acc, k.acc + 7, keyAcc) && k.sharps == b.sharps() && k.minor == b.minor();
        std::copy(k.acc, k.acc + 7, keyAcc);
        barAcc.clear();
        if (inHeader) {
            headerKey = k;
        } else if (!(same && tiedFrom())) {
            flush();
            b.key(k.sharps, k.minor);
        }
        break;
    }
    case 'V': {
        std::string id;
        size_t i = 0;
        while (i < v.size() && v[i] == ' ')
            i++;
        while (i < v.size() && v[i] != ' ' && v[i] != ']')
            id.push_back(v[i++]);
        if (firstVoice.empty())
            firstVoice = id;
        if (!inHeader) {
            flush();
            inFirstVoice = id == firstVoice;
            overlay = false;
        }
        // The first voice's clef, as "clef=bass" among its words.
        if (id == firstVoice) {
            for (size_t c = v.find("clef="); c != std::string::npos; c = v.find("clef=", c + 1)) {
                size_t e = v.find_first_of(" \t]", c);
                int clef;
                if (clefName(v.substr(c, e == std::string::npos ? std::string::npos : e - c), clef))
                    r.clef = clef;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Free text from %%begintext to %%endtext: skipped, and its lines counted.
// True when l starts such a block.
bool abcReader::textBlock(const std::string& l)
{
    if (l.compare(0, 11, "%%begintext") != 0)
        return false;
    while (pos < text.size()) {
        std::string t = nextLine();
        if (t.compare(0, 9, "%%endtext") == 0)
            break;
        b.counts.textLines++;
    }
    return true;
}

// A directive line of ours: what the next time, bar line or value is
// exactly, or an accidental item of its own.
void abcReader::directiveLine(const std::string& l)
{
    // the instrument: "%%MIDI program N" or "%%MIDI program CHANNEL N", N from 0
    if (l.compare(0, 15, "%%MIDI program ") == 0 && r.program < 0) {
        const char* p = l.c_str() + 15;
        char* end = nullptr;
        long a = std::strtol(p, &end, 10);
        if (end != p) {
            char* end2 = nullptr;
            long b = std::strtol(end, &end2, 10);
            long prog = end2 != end ? b : a;
            if (prog >= 0 && prog <= 127)
                r.program = int(prog);
        }
        return;
    }
    size_t n = std::strlen(directive);
    if (l.compare(0, n, directive) != 0)
        return;
    std::string d = l.substr(n);
    if (d.compare(0, 5, "time ") == 0) {
        char* end;
        unsigned long bb = std::strtoul(d.c_str() + 5, &end, 10);
        if (*end != '/')
            return;
        unsigned long nn = std::strtoul(end + 1, nullptr, 10);
        if (bb <= 255 && nn >= 1 && nn <= 255) {
            exactTime = true;
            exactBpm = (unsigned)bb;
            exactNwb = (unsigned)nn;
        }
    } else if (d.compare(0, 4, "bar ") == 0) {
        char* end;
        unsigned long t = std::strtoul(d.c_str() + 4, &end, 10);
        if (t <= 7) {
            exactBar = (int)t;
            exactMarks = std::strstr(end, "pickup") ? BMpickup : 0;
        }
    } else if (d.compare(0, 7, "pieces ") == 0) {
        unsigned long k = std::strtoul(d.c_str() + 7, nullptr, 10);
        if (k >= 2 && k <= 8) {
            joinNext = true;
            joinLeft = (unsigned)k - 1;
        }
    } else if (d.compare(0, 5, "sign ") == 0) {
        std::string t = d.substr(5);
        size_t i = 0;
        int alt = 0;
        while (i < t.size() && (t[i] == '^' || t[i] == '_' || t[i] == '='))
            alt += t[i] == '^' ? 1 : (t[i] == '_' ? -1 : 0), i++;
        const char* l = i && i < t.size() && t[i] ? std::strchr("CDEFGABcdefgab", t[i]) : nullptr;
        if (!l)
            return;
        int idx = (int)(l - "CDEFGABcdefgab");
        int oct = idx >= 7 ? 5 : 4;
        for (i++; i < t.size() && (t[i] == '\'' || t[i] == ','); i++)
            oct += t[i] == '\'' ? 1 : -1;
        alt = alt < -2 ? -2 : (alt > 2 ? 2 : alt);
        flush();
        b.accidental(accEnum(alt + 2), pitchEnum(idx % 7 + 1), (unsigned)(oct < 0 ? 0 : (oct > 15 ? 15 : oct)));
    }
}

bool abcReader::header()
{
    // The first tune: from its X: line to its K: line.
    size_t x = std::string::npos;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            e = text.size();
        if (text.compare(p, 2, "X:") == 0) {
            // The tunes after the first are left out.
            if (x == std::string::npos)
                x = p;
            else
                b.counts.tunes++;
        }
        p = e + 1;
    }
    pos = x == std::string::npos ? 0 : x;
    while (pos < text.size()) {
        std::string l = nextLine();
        if (textBlock(l))
            continue;
        if (l.size() >= 2 && std::isalpha((unsigned char)l[0]) && l[1] == ':') {
            field(l[0], l.substr(2), true);
            if (l[0] == 'K')
                return true;
        } else if (l.compare(0, 2, "%%") == 0) {
            directiveLine(l);
        } else if (l.empty() && x != std::string::npos && pos > x + 2) {
            return false; // the tune ended before its key
        }
    }
    return false;
}

double abcReader::parseLength(const std::string& s, size_t& i)
{
    double num = 1, den = 1;
    bool digits = false;
    unsigned long n = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i]) && n < 100000) {
        n = n * 10 + (unsigned long)(s[i++] - '0');
        digits = true;
    }
    if (digits)
        num = (double)n;
    while (i < s.size() && s[i] == '/') {
        i++;
        unsigned long d = 0;
        bool dd = false;
        while (i < s.size() && std::isdigit((unsigned char)s[i]) && d < 100000) {
            d = d * 10 + (unsigned long)(s[i++] - '0');
            dd = true;
        }
        den *= dd && d ? (double)d : 2;
        if (den > 1e6)
            break;
    }
    return num / den;
}

bool abcReader::parseNote(const std::string& s, size_t& i, abcNote& n)
{
    size_t start = i;
    int alt = 99;
    while (i < s.size() && (s[i] == '^' || s[i] == '_' || s[i] == '=')) {
        int d = s[i] == '^' ? 1 : (s[i] == '_' ? -1 : 0);
        alt = alt == 99 || d == 0 ? d : alt + d;
        i++;
    }
    if (i >= s.size())
        return false;
    char c = s[i];
    n = abcNote{};
    n.on = true;
    if (c == 'z' || c == 'x') {
        if (alt != 99) {
            i = start + 1;
            return false;
        }
        i++;
        n.isRest = true;
    } else {
        const char* l = std::strchr("CDEFGABcdefgab", c);
        if (!c || !l) {
            i = start + (i == start ? 1 : i - start);
            return false;
        }
        i++;
        int idx = (int)(l - "CDEFGABcdefgab");
        n.letter = pitchEnum(idx % 7 + 1);
        int oct = idx >= 7 ? 5 : 4;
        while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
            oct += s[i] == '\'' ? 1 : -1;
            i++;
        }
        n.octave = (unsigned)(oct < 0 ? 0 : (oct > 15 ? 15 : oct));
        int at = (int)n.letter * 16 + (int)n.octave;
        if (alt != 99) {
            if (alt < -2)
                alt = -2;
            if (alt > 2)
                alt = 2;
            n.alter = accEnum(alt + 2);
            auto it = barAcc.find(at);
            accEnum implied = it != barAcc.end() ? it->second : keyAcc[n.letter - 1];
            // A sign ABC does not need is one the writer chose to show.
            n.shown = n.alter == implied;
            barAcc[at] = n.alter;
        } else if (const abcNote* t = tiedFrom(); t && t->letter == n.letter && t->octave == n.octave) {
            n.alter = t->alter; // the tie carries the sound
        } else {
            auto it = barAcc.find(at);
            n.alter = it != barAcc.end() ? it->second : keyAcc[n.letter - 1];
        }
    }
    n.len = parseLength(s, i) * (double)(unit ? unit : abcUnit);
    return true;
}

void abcReader::emit(const abcNote& n)
{
    double len = n.len;
    if (len > (double)maxValueUnits * 2)
        len = (double)maxValueUnits * 2;
    if (n.tupStart)
        b.tuplet(n.tupN, n.tupM);
    if (n.tupNested)
        b.tupletNested();
    if (n.hasChord)
        b.chord(n.chord);
    if (n.hasLyric)
        b.lyric(n.lyric, n.lyricFlags);
    // A value of a group that a bar line has ended is rounded as a tuplet
    // value.
    b.value(n.isRest, len, n.letter, n.octave, n.alter, n.shown, n.tie, n.tuplet && !b.inTuplet());
    if (n.tupEnd)
        b.tupletEnd();
}

void abcReader::flush()
{
    if (!held.on)
        return;
    carry = held.tie && !held.isRest;
    carried = held;
    emit(held);
    held.on = false;
}

// A value just read: the next piece of a value written in pieces joins the
// held one; any other is held in its place.
void abcReader::take(const abcNote& n)
{
    if (joinNext) {
        joinNext = false;
    } else if (joinLeft > 0) {
        joinLeft--;
        if (held.on && held.isRest == n.isRest &&
            (n.isRest || (held.letter == n.letter && held.octave == n.octave))) {
            held.len += n.len;
            held.tie = false;
            return;
        }
        joinLeft = 0;
    }
    flush();
    abcNote m = n;
    giveSyllable(m);
    hold(m);
}

void abcReader::giveSyllable(abcNote& n)
{
    if (n.isRest)
        return;
    // A | of the words waits for the bar line of the music.
    while (wordAt < words.size() && words[wordAt].kind == abcSyllable::Sbar && wordBars < musicBars) {
        wordAt++;
        wordBars++;
    }
    if (wordAt >= words.size() || words[wordAt].kind == abcSyllable::Sbar)
        return;
    const abcSyllable& w = words[wordAt++];
    if (w.kind != abcSyllable::Ssyl)
        return;
    n.hasLyric = true;
    n.lyric = w.text;
    n.lyricFlags = (w.hyphen ? LFhyphen : 0) |
                   (wordAt < words.size() && words[wordAt].kind == abcSyllable::Shold ? LFextender : 0);
}

void abcReader::lookAheadForWords()
{
    words.clear();
    wordAt = 0;
    musicBars = wordBars = 0;
    // The w: lines directly after it (comments may stand between): the
    // first is the melody's verse, the others are counted.
    bool first = true, inWords = false;
    for (size_t p = pos; p < text.size();) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            e = text.size();
        std::string l = text.substr(p, e - p);
        p = e + 1;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        bool more = l.compare(0, 2, "+:") == 0 && inWords;
        if (l.compare(0, 2, "w:") == 0 || more) {
            std::vector<abcSyllable> w = syllablesOf(l.substr(2));
            if (first || (more && words.size())) {
                if (more && !first)
                    words.insert(words.end(), w.begin(), w.end());
                else
                    words = w;
            } else {
                for (const abcSyllable& x : w)
                    b.counts.verses += x.kind == abcSyllable::Ssyl;
            }
            if (!more)
                first = false;
            inWords = true;
            continue;
        }
        if (!l.empty() && l[0] == '%' && l.compare(0, 2, "%%") != 0)
            continue;
        break;
    }
}

// Keeps a note or rest just read as the held one, written out at the next
// flush, with the broken rhythm and the tuplet in force applied to it.
void abcReader::hold(abcNote n)
{
    n.len *= nextFactor;
    nextFactor = 1;
    if (nestNext) {
        n.tupNested = true;
        nestNext = false;
    }
    bool inGroup = outerLeft > 0 || tupletLeft > 0;
    if (outerLeft > 0) {
        // Inside a group that holds another: both ratios.
        n.len *= outerFactor;
        outerLeft--;
    }
    if (tupletLeft > 0) {
        n.len *= tupletFactor;
        n.tuplet = true;
        if (tupletFirst) {
            n.tupStart = true;
            n.tupN = tupletN;
            n.tupM = tupletM;
            tupletFirst = false;
        }
        tupletLeft--;
    }
    if (inGroup && tupletLeft == 0 && outerLeft == 0)
        n.tupEnd = true;
    if (hasChord) {
        n.hasChord = true;
        n.chord = chord;
        hasChord = false;
    }
    carry = false;
    held = n;
}

void abcReader::barLine(unsigned thick, unsigned marks)
{
    musicBars++;
    flush();
    // A bar line stated exactly is as stated: never the end of a pickup the
    // directive does not name.
    bool stated = exactBar >= 0;
    if (stated) {
        thick = (unsigned)exactBar;
        marks |= exactMarks;
    }
    exactBar = -1;
    exactMarks = 0;
    b.bar(thick, marks, stated);
    barAcc.clear();
}

// A voice overlay: everything to the next bar line is another voice, whose
// values are counted and dropped; it leaves the first voice's accidentals,
// ties, tuplets and broken rhythm as they were.
void abcReader::overlayLine(const std::string& s, size_t& i)
{
    while (i < s.size()) {
        char c = s[i];
        if (c == '%')
            return;
        if (c == '|' || c == ':' || (c == '[' && i + 1 < s.size() && s[i + 1] == '|')) {
            overlay = false;
            return;
        }
        if (c == '"' || c == '!' || c == '+' || c == '{') {
            size_t e = s.find(c == '{' ? '}' : c, i + 1);
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (c == '[') {
            size_t e = s.find(']', i);
            if (!(i + 2 < s.size() && std::isalpha((unsigned char)s[i + 1]) && s[i + 2] == ':'))
                b.counts.overlays++;
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (c && std::strchr("CDEFGABcdefgabzx", c)) {
            b.counts.overlays++;
            i++;
        } else {
            i++;
        }
    }
}

void abcReader::musicLine(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        if (overlay && inFirstVoice) {
            overlayLine(s, i);
            if (i >= s.size())
                return;
        }
        char c = s[i];
        if (c == '%')
            return;
        if (!inFirstVoice) {
            // Another voice: only a change of voice matters.
            if (c == '[' && s.compare(i, 3, "[V:") == 0) {
                size_t e = s.find(']', i);
                if (e == std::string::npos)
                    return;
                field('V', s.substr(i + 3, e - i - 3), false);
                i = e + 1;
                continue;
            }
            if (std::strchr("CDEFGABcdefgabz", c))
                b.counts.voices++;
            i++;
            continue;
        }
        if (c == '"') {
            // A chord symbol of the next value; an annotation (placed with
            // ^ _ < > or @) is passed over.
            size_t e = s.find('"', i + 1);
            std::string t = s.substr(i + 1, (e == std::string::npos ? s.size() : e) - i - 1);
            i = e == std::string::npos ? s.size() : e + 1;
            if (!t.empty() && !std::strchr("^_<>@", t[0])) {
                if (hasChord)
                    b.counts.chords++;
                else
                    chord = t, hasChord = true;
            }
        } else if (c == '!' || c == '+') {
            size_t e = s.find(c, i + 1);
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (c == '&') {
            // A voice overlay to the next bar line.
            flush();
            overlay = true;
            i++;
        } else if (c == '{') {
            size_t e = s.find('}', i + 1);
            std::string g = s.substr(i + 1, (e == std::string::npos ? s.size() : e) - i - 1);
            for (char x : g)
                if (std::strchr("CDEFGABcdefgab", x))
                    b.counts.graces++;
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (c == '(' && i + 1 < s.size() && std::isdigit((unsigned char)s[i + 1])) {
            i++;
            int p = 0, q = 0, rr = 0;
            while (i < s.size() && std::isdigit((unsigned char)s[i]) && p < 100)
                p = p * 10 + (s[i++] - '0');
            if (i < s.size() && s[i] == ':') {
                i++;
                while (i < s.size() && std::isdigit((unsigned char)s[i]) && q < 100)
                    q = q * 10 + (s[i++] - '0');
                if (i < s.size() && s[i] == ':') {
                    i++;
                    while (i < s.size() && std::isdigit((unsigned char)s[i]) && rr < 100)
                        rr = rr * 10 + (s[i++] - '0');
                }
            }
            if (p < 2)
                continue;
            // The time of q: three for 2, 4 and 8, two for 3 and 6, and for
            // the others two in a simple time and three in a compound one.
            bool compound = haveMeter && bpm % 3 == 0 && bpm > 3;
            if (!q)
                q = (p == 3 || p == 6) ? 2 : (p == 2 || p == 4 || p == 8) ? 3 : compound ? 3 : 2;
            if (!rr)
                rr = p;
            if (tupletLeft > 0 || outerLeft > 0) {
                // A group inside the one in hand: the whole is rounded,
                // counted once.  Its values count in both groups.
                if (outerLeft == 0) {
                    outerLeft = tupletLeft;
                    outerFactor = tupletFactor;
                }
                nestNext = true;
            } else {
                tupletFirst = true;
            }
            tupletFactor = (double)q / p;
            tupletLeft = rr;
            tupletN = (unsigned)p;
            tupletM = (unsigned)q;
        } else if (c == '[' && i + 2 < s.size() && std::isalpha((unsigned char)s[i + 1]) && s[i + 2] == ':') {
            size_t e = s.find(']', i);
            if (e == std::string::npos)
                return;
            field(s[i + 1], s.substr(i + 3, e - i - 3), false);
            i = e + 1;
        } else if (c == '|' || c == ':' || (c == '[' && i + 1 < s.size() && (s[i + 1] == '|' || std::isdigit((unsigned char)s[i + 1])))) {
            size_t st = i;
            if (s[i] == '[')
                i++;
            while (i < s.size() && (s[i] == '|' || s[i] == ':'))
                i++;
            if (i < s.size() && s[i] == ']' && s[i - 1] == '|')
                i++;
            std::string bar = s.substr(st, i - st);
            size_t ending = i;
            while (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == ',' || s[i] == '-'))
                i++;
            std::string passes = s.substr(ending, i - ending);
            if (bar == "[") {
                // A variant ending [1 of its own.
                if (!passes.empty()) {
                    flush();
                    b.ending(abcPasses(passes));
                }
                continue;
            }
            if (bar == ":")
                continue;
            // Colons before the bar end a repeat, after it start one; more
            // than one (three times through or more) plays twice, counted.
            size_t lead = bar.find_first_not_of(':');
            size_t trail = lead == std::string::npos ? 0 : bar.size() - 1 - bar.find_last_not_of(':');
            unsigned marks = 0;
            if (lead == std::string::npos) {
                marks = BMstartRepeat | BMendRepeat;   // ::
                if (bar.size() > 2)
                    b.counts.repeats++;
            } else {
                marks = (lead ? BMendRepeat : 0) | (trail ? BMstartRepeat : 0);
                b.counts.repeats += (lead > 1 ? 1 : 0) + (trail > 1 ? 1 : 0);
            }
            std::string core = lead == std::string::npos ? "" : bar.substr(lead, bar.size() - lead - trail);
            unsigned t = 0;
            if (core == "||")
                t = 2;
            else if (core == "|]")
                t = 6;
            else if (core == "[|")
                t = 3;
            barLine(t, marks);
            // An ending stops at a bar line with a repeat or a style, and
            // where the next starts.
            if (marks || t)
                b.endingStop();
            if (!passes.empty())
                b.ending(abcPasses(passes));
        } else if (c == '-') {
            if (held.on)
                held.tie = true;
            i++;
        } else if (c == '>' || c == '<') {
            int k = 0;
            while (i < s.size() && s[i] == c && k < 3) {
                k++;
                i++;
            }
            double part = std::pow(0.5, k);
            if (held.on) {
                held.len *= c == '>' ? 2 - part : part;
                nextFactor = c == '>' ? part : 2 - part;
            }
        } else if (c == '[') {
            // A chord: its top note, as long as its first note.
            i++;
            abcNote top;
            double len = 0;
            int count = 0;
            while (i < s.size() && s[i] != ']') {
                if (s[i] == '"' || s[i] == '!' || s[i] == '+') {
                    // a decoration or an annotation inside the chord
                    size_t e = s.find(s[i], i + 1);
                    i = e == std::string::npos ? s.size() : e + 1;
                    continue;
                }
                abcNote n;
                size_t before = i;
                if (parseNote(s, i, n) && !n.isRest) {
                    if (!count)
                        len = n.len;
                    if (!top.on || n.key() > top.key())
                        top = n;
                    count++;
                } else if (i == before) {
                    i++;
                }
                if (i < s.size() && s[i] == '-')
                    top.tie = true, i++;
            }
            if (i < s.size())
                i++;
            double f = parseLength(s, i);
            if (!top.on)
                continue;
            b.counts.chordNotes += count > 1 ? count - 1 : 0;
            top.len = len * f;
            take(top);
        } else if (c == 'Z' || c == 'X') {
            i++;
            unsigned long n = 0;
            while (i < s.size() && std::isdigit((unsigned char)s[i]) && n < 1000)
                n = n * 10 + (unsigned long)(s[i++] - '0');
            flush();
            unsigned long bar = unitsPerWhole * bpm / nwb;
            for (unsigned long k = 0; k < (n ? n : 1); k++) {
                b.rest(bar);
                if (k + 1 < (n ? n : 1))
                    barLine(0);
            }
        } else if (std::strchr("^_=CDEFGABcdefgabzx", c)) {
            abcNote n;
            if (!parseNote(s, i, n))
                continue;
            take(n);
        } else {
            i++;
        }
    }
}

// The line at pos, without its line end; pos moves to the next one.
std::string abcReader::nextLine()
{
    size_t e = text.find('\n', pos);
    if (e == std::string::npos)
        e = text.size();
    std::string l = text.substr(pos, e - pos);
    pos = e + 1;
    if (!l.empty() && l.back() == '\r')
        l.pop_back();
    return l;
}

void abcReader::body()
{
    while (pos < text.size()) {
        std::string l = nextLine();
        size_t k = 0;
        while (k < l.size() && (l[k] == ' ' || l[k] == '\t'))
            k++;
        if (k == l.size())
            break; // a blank line ends the tune
        if (l.size() >= 2 && std::isalpha((unsigned char)l[0]) && l[1] == ':') {
            if (l[0] == 'X')
                break;
            field(l[0], l.substr(2), false);
            continue;
        }
        if (textBlock(l))
            continue;
        if (l.compare(0, 2, "%%") == 0) {
            directiveLine(l);
            continue;
        }
        if (l[0] == '%')
            continue;
        if (l.compare(0, 2, "+:") == 0)
            continue;   // more of the field before, words read with it
        lookAheadForWords();
        musicLine(l);
        // Words left over had no note to go under.
        for (size_t k = wordAt; k < words.size(); k++)
            b.counts.syllables += words[k].kind == abcSyllable::Ssyl;
        words.clear();
    }
    flush();
}

int abcReader::run()
{
    b.ownBars = true;
    keyChangeObj k(0);
    k.setAccSet(keyAcc);
    if (!header())
        return 1;
    if (!unit)
        unit = haveMeter && (double)bpm / nwb < 0.75 ? unitsPerWhole / 16 : unitsPerWhole / 8;
    // K:none states no key, and a header without M: no time: the melody
    // starts without them, as the file does.
    if (headerKey.hasKey && !headerKey.none)
        b.key(headerKey.sharps, headerKey.minor);
    if (haveMeter)
        b.time(bpm, nwb);
    if (!tempoField.empty()) {
        // "1/4=120", "C=120", "120" (in the unit length), text around it.
        std::string q = tempoField;
        size_t eq = q.find('=');
        double beat = (double)unit / unitsPerWhole;
        std::string per = q;
        if (eq != std::string::npos) {
            per = q.substr(eq + 1);
            std::string left = q.substr(0, eq);
            size_t sl = left.rfind('/');
            if (sl != std::string::npos) {
                size_t st = sl;
                while (st > 0 && std::isdigit((unsigned char)left[st - 1]))
                    st--;
                double n = std::atof(left.substr(st, sl - st).c_str());
                double d = std::atof(left.substr(sl + 1).c_str());
                if (n > 0 && d > 0)
                    beat = n / d;
            }
        }
        size_t d0 = per.find_first_of("0123456789");
        if (d0 != std::string::npos) {
            double t = std::atof(per.c_str() + d0) * beat * nwb;
            if (t >= 0.5 && t < 9999.5)
                r.tempo = (unsigned)std::lround(t);
        }
    }
    body();
    // The file's own bar lines stand, as ABC programs show them.
    r.first = b.finish();
    r.counts = b.counts;
    return r.first ? 0 : 1;
}

} // namespace

int readAbc(std::string& bytes, importResultObj& r)
{
    abcReader a(bytes, r);
    return a.run();
}
