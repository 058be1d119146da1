// ABC 2.1: written as one tune with its header fields and bar-line styles;
// read as the first tune, its first voice, the top note of every chord.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

#include "interchange/build.h"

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
    case 0: case 4: return "|";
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

std::string tempoText(unsigned tempo, unsigned nwb)
{
    return "1/" + std::to_string(nearestPowerOfTwo(nwb)) + "=" + std::to_string(tempo);
}

} // namespace

int writeAbc(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    std::vector<readEventObj> ev;
    readAll(first, ev);
    size_t i = 0;
    int sharps = 0;
    unsigned bpm = 4, nwb = 4;
    bool haveKey = false, haveTime = false;
    for (; i < ev.size(); i++) {
        if (ev[i].kind == RKkey && !haveKey) {
            sharps = ev[i].sharps;
            haveKey = true;
        } else if (ev[i].kind == RKtime && !haveTime) {
            bpm = ev[i].bpm;
            nwb = ev[i].nwb;
            haveTime = true;
        } else {
            break;
        }
    }
    auto timeText = [&](unsigned b, unsigned n) {
        unsigned p = nearestPowerOfTwo(n);
        unsigned bb = b ? b : 1;
        if (p != n || bb != b)
            notes += "time " + std::to_string(b) + "/" + std::to_string(n) + " written as " + std::to_string(bb) +
                     "/" + std::to_string(p) + "\n";
        return std::to_string(bb) + "/" + std::to_string(p);
    };
    out += "X:1\n";
    std::string title = o.title.empty() ? "Untitled" : o.title;
    for (char& c : title)
        if (c == '\n' || c == '\r')
            c = ' ';
    out += "T:" + title + "\n";
    out += "M:" + timeText(bpm, nwb) + "\n";
    out += "L:1/8\n";
    out += "Q:" + tempoText(o.tempo, nwb) + "\n";
    out += "K:" + majorKeyName(sharps) + (o.bassClef ? " clef=bass" : "") + "\n";

    // Accidentals as ABC reads them: per letter and octave, to the bar line.
    std::map<int, accEnum> barAcc;
    keyChangeObj key((char)sharps);
    accEnum keyAcc[7];
    key.setAccSet(keyAcc);
    unsigned bars = 0;
    unsigned inexact = 0;
    std::string line;
    bool endsWithBar = false;
    auto flushLine = [&]() {
        if (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty())
            out += line + "\n";
        line.clear();
    };
    for (; i < ev.size(); i++) {
        readEventObj& e = ev[i];
        endsWithBar = false;
        switch (e.kind) {
        case RKkey: {
            line += "[K:" + majorKeyName(e.sharps) + "] ";
            keyChangeObj k((char)e.sharps);
            k.setAccSet(keyAcc);
            barAcc.clear();
            break;
        }
        case RKtime:
            line += "[M:" + timeText(e.bpm, e.nwb) + "] ";
            if (nearestPowerOfTwo(e.nwb) != nearestPowerOfTwo(nwb))
                line += "[Q:" + tempoText(o.tempo, e.nwb) + "] ";
            nwb = e.nwb;
            break;
        case RKbar: {
            bool exact = true;
            bool last = i + 1 == ev.size();
            const char* b = last && e.thick == 0 ? "|]" : barText(e.thick, exact);
            if (!exact)
                inexact++;
            line += b;
            line += ' ';
            barAcc.clear();
            endsWithBar = true;
            if (++bars % 4 == 0)
                flushLine();
            break;
        }
        case RKrest:
            for (auto& pc : abcPieces(e.timeExp, e.dots)) {
                line += 'z';
                line += lengthText(valueUnits(pc.first, pc.second), abcUnit);
                line += ' ';
            }
            break;
        case RKnote: {
            int at = (int)e.letter * 16 + (int)e.octave;
            auto it = barAcc.find(at);
            accEnum implied = it != barAcc.end() ? it->second : keyAcc[e.letter - 1];
            if (e.alter != implied || (e.hasShown && !e.tiedFrom)) {
                line += accText(e.alter);
                barAcc[at] = e.alter;
            }
            auto pcs = abcPieces(e.timeExp, e.dots);
            for (size_t k = 0; k < pcs.size(); k++) {
                line += noteText(e.letter, e.octave > 15 ? 15 : e.octave);
                line += lengthText(valueUnits(pcs[k].first, pcs[k].second), abcUnit);
                if (e.tieNext || k + 1 < pcs.size())
                    line += '-';
                line += ' ';
            }
            break;
        }
        }
    }
    if (!endsWithBar)
        line += "|]";
    else if (!line.empty() && line.back() == ' ')
        line.pop_back();
    flushLine();
    if (inexact)
        notes += std::to_string(inexact) + " bar lines of a style ABC lacks written as the nearest\n";
    return 0;
}

namespace {

// Sharps of a key field: tonic, accidental and mode.
bool keySharps(const std::string& f, int& sharps)
{
    size_t i = 0;
    while (i < f.size() && f[i] == ' ')
        i++;
    if (f.compare(i, 4, "none") == 0 || f.compare(i, 2, "HP") == 0 || f.compare(i, 2, "Hp") == 0 ||
        i >= f.size()) {
        sharps = 0;
        return true;
    }
    static const int base[7] = {0, 2, 4, -1, 1, 3, 5}; // C D E F G A B
    const char* l = std::strchr("CDEFGAB", std::toupper((unsigned char)f[i]));
    if (!l || !f[i])
        return false;
    int s = base[l - "CDEFGAB"];
    i++;
    if (i < f.size() && f[i] == '#') {
        s += 7;
        i++;
    } else if (i < f.size() && f[i] == 'b') {
        s -= 7;
        i++;
    }
    while (i < f.size() && f[i] == ' ')
        i++;
    std::string mode;
    while (i < f.size() && std::isalpha((unsigned char)f[i]) && mode.size() < 3)
        mode.push_back((char)std::tolower((unsigned char)f[i++]));
    static const struct { const char* m; int d; } modes[] = {
        {"m", -3}, {"min", -3}, {"aeo", -3}, {"dor", -2}, {"phr", -4}, {"lyd", 1}, {"mix", -1}, {"loc", -5},
    };
    for (auto& m : modes)
        if (mode == m.m || (mode.size() >= 3 && mode == m.m))
            s += m.d;
    sharps = s < -7 ? -7 : (s > 7 ? 7 : s);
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
    int key() const { return keyNumber(letter, octave, alter); }
};

class abcReader {
public:
    abcReader(const std::string& t, importResultObj& res) : text(t), r(res) {}
    int run();

private:
    bool header();
    void body();
    void field(char name, const std::string& value, bool inHeader);
    void musicLine(const std::string& s);
    bool parseNote(const std::string& s, size_t& i, abcNote& n);
    double parseLength(const std::string& s, size_t& i);
    void flush();
    void hold(abcNote n);
    std::string nextLine();
    void barLine(unsigned thick);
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
    int sharps = 0;
    accEnum keyAcc[7];
    std::map<int, accEnum> barAcc;
    abcNote held;
    double nextFactor = 1;    // broken rhythm on the next note
    int tupletLeft = 0;
    double tupletFactor = 1;
    std::string firstVoice;
    bool inFirstVoice = true;
    bool carry = false;       // the held note's tie carries its sound
    abcNote carried;
    std::string tempoField;
};

void abcReader::field(char name, const std::string& v, bool inHeader)
{
    switch (name) {
    case 'M': {
        std::string m = v;
        while (!m.empty() && m[0] == ' ')
            m.erase(0, 1);
        unsigned long n, d;
        if (m.compare(0, 2, "C|") == 0) {
            bpm = 2, nwb = 2, haveMeter = true;
        } else if (m.compare(0, 1, "C") == 0) {
            bpm = 4, nwb = 4, haveMeter = true;
        } else if (fraction(m, n, d) && n <= 255 && d <= 255) {
            bpm = (unsigned)n, nwb = (unsigned)d, haveMeter = true;
        } else {
            return;
        }
        if (!inHeader) {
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
        int s;
        if (!keySharps(v, s))
            return;
        sharps = s;
        keyChangeObj k((char)s);
        k.setAccSet(keyAcc);
        barAcc.clear();
        if (!inHeader) {
            flush();
            b.key(s);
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
        }
        break;
    }
    default:
        break;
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
            x = p;
            break;
        }
        p = e + 1;
    }
    pos = x == std::string::npos ? 0 : x;
    while (pos < text.size()) {
        std::string l = nextLine();
        if (l.size() >= 2 && std::isalpha((unsigned char)l[0]) && l[1] == ':') {
            field(l[0], l.substr(2), true);
            if (l[0] == 'K')
                return true;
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
        n.octave = (unsigned)(oct < 0 ? 0 : (oct > 9 ? 9 : oct));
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
    b.quiet = n.tuplet;
    if (n.isRest)
        b.rest(len);
    else
        b.note(len, n.letter, n.octave, n.alter, n.shown, n.tie);
    b.quiet = false;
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

// Keeps a note or rest just read as the held one, written out at the next
// flush, with the broken rhythm and the tuplet in force applied to it.
void abcReader::hold(abcNote n)
{
    n.len *= nextFactor;
    nextFactor = 1;
    if (tupletLeft > 0) {
        n.len *= tupletFactor;
        n.tuplet = true;
        tupletLeft--;
        b.counts.tuplets++;
    }
    carry = false;
    held = n;
}

void abcReader::barLine(unsigned thick)
{
    flush();
    b.bar(thick);
    barAcc.clear();
}

void abcReader::musicLine(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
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
            size_t e = s.find('"', i + 1);
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (c == '!' || c == '+') {
            size_t e = s.find(c, i + 1);
            i = e == std::string::npos ? s.size() : e + 1;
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
            if (!q)
                q = (p == 3 || p == 6) ? 2 : (p == 2 || p == 4 || p == 8) ? 3 : 2;
            if (!rr)
                rr = p;
            tupletFactor = (double)q / p;
            tupletLeft = rr;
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
            // The melody plays once: repeat signs and endings are left out.
            if (i > ending)
                b.counts.repeats++;
            if (bar == "[") {
                continue; // a variant ending [1
            }
            if (bar.size() > 1 && bar.front() == ':')
                b.counts.repeats++;
            if (bar.size() > 1 && bar.back() == ':')
                b.counts.repeats++;
            unsigned t = 0;
            if (bar == "||")
                t = 2;
            else if (bar == "|]")
                t = 6;
            else if (bar == "[|")
                t = 3;
            else if (bar == "::" || bar == ":|:" || bar == ":||:")
                t = 2;
            else if (bar.find(':') != std::string::npos)
                t = bar[0] == ':' ? 6 : 3;
            if (bar == ":" )
                continue;
            barLine(t);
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
            // A chord: its top note.
            i++;
            abcNote top;
            int count = 0;
            while (i < s.size() && s[i] != ']') {
                abcNote n;
                size_t before = i;
                if (parseNote(s, i, n) && !n.isRest) {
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
            top.len *= f;
            flush();
            hold(top);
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
            flush();
            hold(n);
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
        if (l[0] == '%')
            continue;
        musicLine(l);
    }
    flush();
}

int abcReader::run()
{
    keyChangeObj k(0);
    k.setAccSet(keyAcc);
    if (!header())
        return 1;
    if (!unit)
        unit = haveMeter && (double)bpm / nwb < 0.75 ? unitsPerWhole / 16 : unitsPerWhole / 8;
    b.key(sharps);
    if (haveMeter)
        b.time(bpm, nwb);
    {
        keyChangeObj kk((char)sharps);
        kk.setAccSet(keyAcc);
    }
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
