// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/melody_text.h"
#include "score/notation.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

// Turns melody text into a chain of musicItem objects and back, and checks the links of such a
// chain. itemOf picks the item by a token's first characters and chainOf joins the items through
// Pnext; tokenOf and textOf go the other way by type(). Both directions share this string: a
// letter's index is its timeExpEnum value, so the order must match that enum.
static const char valueLetters[] = "whqestxo";

static void bad(const std::string& tok)
{
    std::fprintf(stderr, "melody text: cannot read \"%s\"\n", tok.c_str());
    std::abort();
}

// Reads one value letter and its dots from i, and succeeds only if they reach the end of the
// token: "q.." gives index 2 and two dots, "q.x" fails.
static bool readValue(const std::string& tok, size_t& i, timeExpEnum& te, unsigned& dots)
{
    if (i >= tok.size())
        return false;
    const char* p = std::strchr(valueLetters, tok[i]);
    // strchr also finds the closing zero of valueLetters, so a zero character in the token has to
    // be refused by itself.
    if (!p || !*p)
        return false;
    te = timeExpEnum(p - valueLetters);
    ++i;
    dots = 0;
    while (i < tok.size() && tok[i] == '.') {
        ++dots;
        ++i;
    }
    return i == tok.size();
}

// Reads a letter from A to G and an octave below 16, leaving i just past the digits: "C4q" ends
// with i at 2, where readValue takes over.
static bool readHeight(const std::string& tok, size_t& i, pitchEnum& p, unsigned& oct)
{
    if (i >= tok.size() || tok[i] < 'A' || tok[i] > 'G')
        return false;
    static const pitchEnum byLetter[7] = {A, B, C, D, E, F, G};
    p = byLetter[tok[i] - 'A'];
    ++i;
    if (i >= tok.size() || !std::isdigit((unsigned char)tok[i]))
        return false;
    oct = 0;
    while (i < tok.size() && std::isdigit((unsigned char)tok[i]))
        oct = oct * 10 + unsigned(tok[i++] - '0');
    return oct < 16;
}

// Returns a new item that the caller owns. The order of the tests matters, as tokens share letters
// and signs: a chord symbol, a lyric or an ending may hold a slash, so each is tried before the
// time signature, and an ending comes before the notes, which also use E.
musicItem* itemOf(const std::string& tok)
{
    if (tok.empty())
        bad(tok);
    size_t i = 0;
    timeExpEnum te;
    unsigned dots, oct;
    pitchEnum p;
    if (tok == "~")
        return new tieObj();
    if (tok[0] == '|') {
        // atoi stops at the first character that is no digit: "|6]" gives style 6, and "|[" gives
        // 0.
        unsigned style = tok.size() > 1 ? unsigned(std::atoi(tok.c_str() + 1)) : 0;
        unsigned marks = 0;
        for (size_t j = 1; j < tok.size(); ++j) {
            if (tok[j] == '[') marks |= BMstartRepeat;
            else if (tok[j] == ']') marks |= BMendRepeat;
            else if (tok[j] == 'p') marks |= BMpickup;
            else if (!std::isdigit((unsigned char)tok[j])) bad(tok);
        }
        return new barLineObj((unsigned char)style, (unsigned char)marks);
    }
    if (tok[0] == '"') {
        if (tok.size() < 3 || tok.back() != '"')
            bad(tok);
        return new chordSymbolObj(tok.substr(1, tok.size() - 2).c_str());
    }
    if (tok[0] == 'L' && tok.size() > 1 && (tok[1] == ':' || tok[1] == '-' || tok[1] == '_')) {
        size_t colon = tok.find(':');
        if (colon == std::string::npos)
            bad(tok);
        unsigned flags = 0;
        for (size_t j = 1; j < colon; ++j)
            flags |= tok[j] == '-' ? LFhyphen : tok[j] == '_' ? LFextender : 0;
        return new lyricObj(tok.substr(colon + 1).c_str(), (unsigned char)flags);
    }
    if (tok[0] == 'E' && tok.find('/') != std::string::npos) {
        size_t slash = tok.find('/');
        unsigned passes = 0;
        // Pass 1 is bit 0: "E12/2" sets bits 0 and 1, which makes passes 3, and covers 2 bars.
        for (size_t j = 1; j < slash; ++j)
            passes |= 1u << (tok[j] - '1');
        return new endingObj((unsigned char)passes, (unsigned char)std::atoi(tok.c_str() + slash + 1));
    }
    if (tok[0] == 'T' && tok.size() == 5 && tok[2] == ':') {
        const char* v = std::strchr(valueLetters, tok[4]);
        if (!v || !*v)
            bad(tok);
        return new tupletObj((unsigned char)(tok[1] - '0'), (unsigned char)(tok[3] - '0'), timeExpEnum(v - valueLetters));
    }
    if (tok.find('/') != std::string::npos) {
        unsigned b = 0, n = 0;
        if (std::sscanf(tok.c_str(), "%u/%u", &b, &n) != 2)
            bad(tok);
        return new timeChangeObj(b, n);
    }
    if (tok[0] == 'k') {
        // atoi stops before a final m, so "k-3m" gives -3 and the minor flag is read apart.
        keyChangeObj* k = new keyChangeObj((char)std::atoi(tok.c_str() + 1));
        k->minor = tok.back() == 'm';
        return k;
    }
    if (tok[0] == 'R') {
        i = 1;
        if (!readValue(tok, i, te, dots))
            bad(tok);
        return new restObj(te, (unsigned char)dots);
    }
    if (tok[0] >= 'A' && tok[0] <= 'G') {
        if (!readHeight(tok, i, p, oct))
            bad(tok);
        // the height ends at the value letter
        if (!readValue(tok, i, te, dots))
            bad(tok);
        return new noteObj(p, te, dots, oct);
    }
    accEnum a;
    // The double flat has to be tried before the flat, or the second b of "bbA3" would be read as
    // a height and refused.
    if (tok.rfind("bb", 0) == 0) { a = doubleFlat; i = 2; }
    else if (tok[0] == 'b') { a = flat; i = 1; }
    else if (tok[0] == 'n') { a = natural; i = 1; }
    else if (tok[0] == '#') { a = sharp; i = 1; }
    else if (tok[0] == 'x') { a = doubleSharp; i = 1; }
    else { bad(tok); return nullptr; }
    // An accidental has no value, so the token must end with the octave.
    if (!readHeight(tok, i, p, oct) || i != tok.size())
        bad(tok);
    return new accidentalObj(a, p, (unsigned char)oct);
}

// Tokens are split at white space, so a chord symbol or syllable cannot contain a space here. The
// caller owns the chain.
musicItem* chainOf(const std::string& text)
{
    std::istringstream in(text);
    std::string tok;
    musicItem* head = nullptr;
    musicItem* tail = nullptr;
    while (in >> tok) {
        musicItem* it = itemOf(tok);
        if (tail)
            tail->Pnext = it;
        else
            head = it;
        tail = it;
    }
    if (head)
        head->remapBars();
    return head;
}

// Indexed by pitch: 1 prints as C and 7 as B, while 0 gives the question mark.
static const char* const letterOf = "?CDEFGAB";

static std::string heightText(unsigned p, unsigned oct)
{
    std::string s;
    s += p < 8 ? letterOf[p] : '?';
    s += std::to_string(oct);
    return s;
}

static std::string valueText(unsigned te, unsigned dots)
{
    std::string s;
    s += te < 8 ? valueLetters[te] : '?';
    s.append(dots, '.');
    return s;
}

// Branches on type() before each cast. A type without a case gives "?", which itemOf cannot read
// back.
std::string tokenOf(musicItem* p)
{
    std::string out;
    switch (p->type()) {
    case Trest: {
        restObj* r = static_cast<restObj*>(p);
        out += 'R';
        out += valueText(r->time_exp, r->dots);
        break;
    }
    case Tnote: {
        noteObj* n = static_cast<noteObj*>(p);
        out += heightText(n->pitch, n->octave);
        out += valueText(n->time_exp, n->dots);
        break;
    }
    case Ttime: {
        timeChangeObj* t = static_cast<timeChangeObj*>(p);
        out += std::to_string(t->bpm);
        out += '/';
        out += std::to_string(t->nwb);
        break;
    }
    case Tkey:
        out += 'k';
        out += std::to_string((int)static_cast<keyChangeObj*>(p)->sharps);
        if (static_cast<keyChangeObj*>(p)->minor)
            out += 'm';
        break;
    case Tacc: {
        accidentalObj* a = static_cast<accidentalObj*>(p);
        static const char* const accText[5] = {"bb", "b", "n", "#", "x"};
        out += a->acc < 5 ? accText[a->acc] : "?";
        out += heightText(a->pitch, a->octave);
        break;
    }
    case Tbar: {
        unsigned t = static_cast<barLineObj*>(p)->thick;
        unsigned m = static_cast<barLineObj*>(p)->marks;
        out += '|';
        // Style 0 is left out, so a plain bar line comes back as "|"; the marks follow in a fixed
        // order, so "|][" is written as "|[]".
        if (t)
            out += std::to_string(t);
        if (m & BMstartRepeat)
            out += '[';
        if (m & BMendRepeat)
            out += ']';
        if (m & BMpickup)
            out += 'p';
        break;
    }
    case Ttie:
        out += "~";
        break;
    case Tending: {
        endingObj* e = static_cast<endingObj*>(p);
        out += 'E';
        for (unsigned i = 1; i <= 8; ++i)
            if (e->takes(i))
                out += char('0' + i);
        out += '/';
        out += std::to_string(e->bars);
        break;
    }
    case Ttuplet: {
        tupletObj* t = static_cast<tupletObj*>(p);
        out += 'T';
        out += std::to_string(t->n) + ":" + std::to_string(t->m);
        out += t->base < 8 ? valueLetters[t->base] : '?';
        break;
    }
    case Tchord:
        out += '"';
        out += static_cast<chordSymbolObj*>(p)->text;
        out += '"';
        break;
    case Tlyric: {
        lyricObj* l = static_cast<lyricObj*>(p);
        out += 'L';
        if (l->flags & LFhyphen)
            out += '-';
        if (l->flags & LFextender)
            out += '_';
        out += ':';
        out += l->text;
        break;
    }
    default:
        out += "?";
    }
    return out;
}

std::string textOf(musicItem* first)
{
    std::string out;
    for (musicItem* p = first; p; p = p->next()) {
        if (!out.empty())
            out += ' ';
        out += tokenOf(p);
    }
    return out;
}

// last starts as the head, which gives the first bar line its expected link. The walk needs a
// chain that ends; chainFault tests for circles first.
bool barsLinked(musicItem* first)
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

// Reports the first fault found. Circles are looked for first, because the later loops run until
// null.
std::string chainFault(musicItem* first, const unsigned* numNotes)
{
    // a cycle (the two walkers meet)
    for (musicItem *slow = first, *fast = first; fast && fast->next();) {
        slow = slow->next();
        fast = fast->next()->next();
        if (slow == fast)
            return "the chain runs in a circle";
    }
    unsigned n = 0;
    musicItem* lastBar = first;
    musicItem* before = nullptr;
    // n numbers the items from 0 in the messages and ends as their count; before trails p by one.
    for (musicItem* p = first; p; before = p, p = p->next(), ++n) {
        classType t = p->type();
        if (t == Tbar) {
            barLineObj* b = static_cast<barLineObj*>(p);
            if (b->prev != lastBar)
                return "bar line " + std::to_string(n) + " has a wrong back link";
            lastBar = p;
        } else if (t == Ttie) {
            auto pastMarks = [](musicItem* q) {
                while (q && isNotationMark(q->type()))
                    q = q->next();
                return q;
            };
            // A tie reaches across notation marks and at most one bar line, so in "C4q ~ | C4q" y
            // is the second note. After two bar lines in a row y is still a bar line, and the tie
            // is refused.
            musicItem* y = pastMarks(p->next());
            if (y && y->type() == Tbar)
                y = pastMarks(y->next());
            bool ok = before && y;
            if (ok) {
                classType xt = before->type(), yt = y->type();
                // Rests join rests, and notes join notes of the same pitch and octave; their
                // values may differ.
                if (xt == Trest)
                    ok = yt == Trest;
                else if (xt == Tnote)
                    ok = yt == Tnote && static_cast<noteObj*>(before)->pitch == static_cast<noteObj*>(y)->pitch &&
                         static_cast<noteObj*>(before)->octave == static_cast<noteObj*>(y)->octave;
                else
                    ok = false;
            }
            if (!ok)
                return "tie " + std::to_string(n) + " joins nothing";
        }
    }
    if (numNotes && *numNotes != n)
        return "count " + std::to_string(*numNotes) + " but " + std::to_string(n) + " items";
    return "";
}
