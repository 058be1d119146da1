// Test helpers: melodies written as short token strings, and the staff set
// up on the headless screen.
//
// Tokens, separated by spaces:
//   K3, K-2      key change (sharps, negative for flats)
//   T3/4         time change
//   qC4, h.G5    note: value w h q e s t x (whole .. sixty-fourth), dots as
//                '.', letter, octave
//   rq, rw.      rest of a value, with dots
//   #F5 &B4 =F5 ##C5 &&E4   accidental: sharp, flat, natural, double sharp,
//                double flat, then letter and octave
//   |  |2        bar line of style 0, or of the given style
//   ~            tie
#ifndef TESTS_STAFF_MELODY_H
#define TESTS_STAFF_MELODY_H

#include <sstream>
#include <string>

#include "score/items.h"

namespace melody {

inline int valueOf(char c)
{
    const char* v = "whqestx";
    for (int i = 0; v[i]; i++)
        if (v[i] == c)
            return i;
    return -1;
}

inline pitchEnum letterOf(char c)
{
    const char* l = "CDEFGAB";
    for (int i = 0; l[i]; i++)
        if (l[i] == c)
            return pitchEnum(i + 1);
    return rest;
}

inline musicItem* item(const std::string& t)
{
    if (t[0] == 'K')
        return new keyChangeObj((char)std::stoi(t.substr(1)));
    if (t[0] == 'T') {
        auto slash = t.find('/');
        return new timeChangeObj(std::stoi(t.substr(1, slash - 1)), std::stoi(t.substr(slash + 1)));
    }
    if (t[0] == '|')
        return new barLineObj(t.size() > 1 ? (unsigned char)std::stoi(t.substr(1)) : 0);
    if (t == "~")
        return new tieObj();
    if (t[0] == 'r') {
        unsigned dots = 0;
        for (size_t i = 2; i < t.size(); i++)
            dots += t[i] == '.';
        return new restObj(timeExpEnum(valueOf(t[1])), (unsigned char)dots);
    }
    if (t[0] == '#' || t[0] == '&' || t[0] == '=') {
        accEnum a;
        size_t i = 1;
        if (t[0] == '=') {
            a = natural;
        } else if (t[1] == t[0]) {
            a = t[0] == '#' ? doubleSharp : doubleFlat;
            i = 2;
        } else {
            a = t[0] == '#' ? sharp : flat;
        }
        return new accidentalObj(a, letterOf(t[i]), (unsigned char)std::stoi(t.substr(i + 1)));
    }
    int v = valueOf(t[0]);
    if (v < 0)
        return nullptr;
    unsigned dots = 0;
    size_t i = 1;
    while (i < t.size() && t[i] == '.') {
        dots++;
        i++;
    }
    return new noteObj(letterOf(t[i]), timeExpEnum(v), dots, (unsigned)std::stoi(t.substr(i + 1)));
}

// A new chain from the tokens; null for an empty string.
inline musicItem* make(const std::string& s)
{
    std::istringstream in(s);
    std::string t;
    musicItem* head = nullptr;
    musicItem* last = nullptr;
    while (in >> t) {
        musicItem* m = item(t);
        if (!m)
            continue;
        if (last)
            last->insAfter(m);
        else
            head = m;
        last = m;
    }
    if (head)
        head->remapBars();
    return head;
}

inline std::string token(musicItem* m)
{
    static const char* values = "whqestxo";
    static const char* letters = "?CDEFGAB";
    std::string s;
    switch (m->type()) {
    case Tkey:
        s.push_back('K');
        s += std::to_string(static_cast<keyChangeObj*>(m)->sharps);
        return s;
    case Ttime: {
        auto* t = static_cast<timeChangeObj*>(m);
        s.push_back('T');
        s += std::to_string(t->bpm);
        s += '/';
        s += std::to_string(t->nwb);
        return s;
    }
    case Tbar: {
        auto* b = static_cast<barLineObj*>(m);
        s.push_back('|');
        if (b->thick)
            s += std::to_string(b->thick);
        return s;
    }
    case Ttie:
        return "~";
    case Trest: {
        auto* r = static_cast<restObj*>(m);
        s.push_back('r');
        s += values[r->time_exp & 7];
        s.append(r->dots, '.');
        return s;
    }
    case Tnote: {
        auto* n = static_cast<noteObj*>(m);
        s += values[n->time_exp & 7];
        s.append(n->dots, '.');
        s += letters[n->pitch & 7];
        s += std::to_string(n->octave);
        return s;
    }
    case Tacc: {
        auto* a = static_cast<accidentalObj*>(m);
        static const char* signs[5] = {"&&", "&", "=", "#", "##"};
        s.append(a->acc <= 4 ? signs[a->acc] : "?");
        s += letters[a->pitch & 7];
        s += std::to_string(a->octave);
        return s;
    }
    default:
        return "?";
    }
}

// The tokens of a chain, in the notation of make().
inline std::string text(musicItem* m)
{
    std::string s;
    for (; m; m = m->next()) {
        if (!s.empty())
            s += ' ';
        s += token(m);
    }
    return s;
}

// True when every bar line links back to the bar line before it, or to the
// head for the first one (the head itself when it is a bar line).
inline bool barsLinked(musicItem* first)
{
    musicItem* last = first;
    for (musicItem* m = first; m; m = m->next()) {
        if (m->type() == Tbar) {
            if (static_cast<barLineObj*>(m)->prev != last)
                return false;
            last = m;
        }
    }
    return true;
}

} // namespace melody

#endif
