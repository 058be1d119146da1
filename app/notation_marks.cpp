// SPDX-License-Identifier: GPL-3.0-or-later
// The edits of the marks of notation in the staff's melody.
//
// A value's marks stand directly before it: its tuplet first (when it
// starts a group), then its chord symbol and lyric syllable, then its
// accidentals, which must stand right before the note.  An ending stands
// right after the bar line that opens its bar, or at the melody's head.
#include "app/notation_marks.h"

#include <cstring>

#include "score/items.h"
#include "score/melody_reader.h"
#include "staff/staff_view.h"

const char chordTextMessage[] = "A chord symbol is 1 to 15 characters, without spaces.";
const char lyricTextMessage[] = "A syllable is 1 to 14 characters, without spaces.";
const char tupletTextMessage[] = "Unable to read the tuplet: n:m (2 to 9), as 3:2.";
const char endingTextMessage[] = "Unable to read the ending: passes/bars, as 1,2/2.";
const char tupletFitMessage[] = "Unable to fit the notes into the tuplet.";

namespace {

bool isValue(musicItem* it)
{
    return it && (it->type() == Tnote || it->type() == Trest);
}

// Where the walks to an edit begin.  An edit lies in the window or after
// it, so the walks start at the bar line (or the head) that opens the bar of
// the window start, and the bars are measured from there (or from a time
// change after it, before the window start) in the time in force at the
// window start: what an edit costs does not grow with the melody before the
// window.  An item that the window's bar does not reach is looked for from
// the head, in 4/4 as the head starts.
struct walkObj {
    musicItem* bar = nullptr;   // the bar line or head the walks begin at
    musicItem* from = nullptr;  // where the bars are measured from: bar, or a time change after it
    unsigned bpm = 4, nwb = 4;  // the time in force at from
};

walkObj headWalk()
{
    walkObj w;
    w.bar = w.from = staff.first;
    return w;
}

walkObj windowWalk()
{
    musicItem* cur = staff.cur;
    if (!cur || cur == staff.first)
        return headWalk();
    musicItem* s = cur;
    if (cur->type() != Tbar) {
        barLineObj* nb = cur->nextBar();
        if (!nb || !nb->prev)
            return headWalk();   // the window starts inside the last bar
        s = nb->prev;
    }
    walkObj w;
    w.bar = w.from = s;
    for (musicItem* m = s; m != cur; m = m->next()) {
        if (!m)
            return headWalk();   // a stale back link
        if (m->type() == Ttime)
            w.from = m;
    }
    w.bpm = staff.stTime.bpm;
    w.nwb = staff.stTime.nwb;
    return w;
}

// A walk that meets item target (null: the melody's end).
walkObj walkTo(musicItem* target)
{
    walkObj w = windowWalk();
    if (!target || w.bar == staff.first)
        return w;
    for (musicItem* m = w.bar; m; m = m->next())
        if (m == target)
            return w;
    return headWalk();
}

// Item it from start (at or before the window start): its predecessor (null
// at the head) and whether it stands before the window start.
bool locateFrom(musicItem* start, musicItem* it, musicItem*& pred, bool& beforeCur)
{
    pred = nullptr;
    bool seenCur = false;
    for (musicItem* m = start; m; pred = m, m = m->next()) {
        if (m == staff.cur)
            seenCur = true;
        if (m == it) {
            beforeCur = !seenCur;
            return start == staff.first || m != start;
        }
    }
    return false;
}

// The item before it in the melody and whether it stands before the
// window start; false when it is not in the melody.
bool locate(musicItem* it, musicItem*& pred, bool& beforeCur)
{
    beforeCur = false;
    musicItem* start = walkTo(it).bar;
    if (locateFrom(start, it, pred, beforeCur))
        return true;
    // a bar line the walk begins at: from the bar line before it
    if (start == it && it->type() == Tbar && static_cast<barLineObj*>(it)->prev &&
        locateFrom(static_cast<barLineObj*>(it)->prev, it, pred, beforeCur))
        return true;
    return start != staff.first && locateFrom(staff.first, it, pred, beforeCur);
}

bool beforeWindow(musicItem* it)
{
    musicItem* pred;
    bool before = false;
    locate(it, pred, before);
    return before;
}

// The back links of the bar lines after a new head: remapBars from there
// changes no more than the first bar line's.
void relinkHead()
{
    musicItem* h = staff.first;
    if (!h)
        return;
    if (h->type() == Tbar)
        static_cast<barLineObj*>(h)->prev = h;
    if (barLineObj* b = h->nextBar())
        b->prev = h;
}

// Links item in after pred (null: at the melody's head), keeping the
// window start on the item it was on.
void linkAfter(musicItem* pred, musicItem* item)
{
    if (!pred) {
        item->Pnext = staff.first;
        if (staff.cur == staff.first)
            staff.cur = item;
        else
            staff.curNote++;
        staff.first = item;
        relinkHead();
    } else {
        if (staff.cur && pred != staff.cur && beforeWindow(pred))
            staff.curNote++;
        pred->insAfter(item);
        if (item->type() == Tbar)
            static_cast<barLineObj*>(item)->insAdj(staff.first);
    }
    if (!staff.cur)
        staff.cur = staff.first;
    staff.numNotes++;
}

// Unlinks and destroys the item after pred (null: the melody's head).
void eraseAfter(musicItem* pred)
{
    musicItem* gone = pred ? pred->next() : staff.first;
    if (!gone)
        return;
    if (staff.placed == gone)
        staff.placed = nullptr;
    if (!pred) {
        staff.first = gone->next();
        if (staff.cur == gone)
            staff.cur = staff.first;
        else if (staff.curNote)
            staff.curNote--;
        gone->Pnext = nullptr;
        delete gone;
        relinkHead();
    } else {
        if (staff.cur == gone) {
            if (gone->next()) {
                staff.cur = gone->next();
            } else {
                staff.cur = pred;
                staff.curNote--;
            }
        } else if (beforeWindow(gone)) {
            staff.curNote--;
        }
        if (gone->type() == Tbar)
            static_cast<barLineObj*>(gone)->delAdj();
        pred->delAfter();
    }
    if (!staff.first) {
        staff.cur = nullptr;
        staff.curNote = 0;
    }
    staff.numNotes--;
}

} // namespace

void takeOut(musicItem* it)
{
    musicItem* pred;
    bool before;
    if (locate(it, pred, before))
        eraseAfter(pred);
}

namespace {

void eraseItem(musicItem* it)
{
    takeOut(it);
}

// The marks and accidentals that stand directly before value v, and the
// item before them (null at the head).
struct runObj {
    std::vector<musicItem*> items;
    musicItem* pred = nullptr;
};

runObj runBefore(musicItem* v)
{
    runObj r;
    musicItem* last = nullptr;
    // the walk begins at a bar line or the head, which no run reaches back over
    for (musicItem* m = walkTo(v).bar; m && m != v; last = m, m = m->next()) {
        classType t = m->type();
        if (t == Tacc || t == Ttuplet || t == Tchord || t == Tlyric) {
            if (r.items.empty())
                r.pred = last;
            r.items.push_back(m);
        } else {
            r.items.clear();
        }
    }
    if (r.items.empty())
        r.pred = last;
    return r;
}

// Where a chord symbol or syllable goes in the run: before its accidentals.
musicItem* textPlace(const runObj& r)
{
    musicItem* pred = r.pred;
    for (musicItem* m : r.items) {
        if (m->type() == Tacc)
            break;
        pred = m;
    }
    return pred;
}

int setText(musicItem* v, classType kind, const char* text, unsigned char flags)
{
    unsigned max = kind == Tchord ? chordTextMax : lyricTextMax;
    musicItem* old = markOf(v, kind);
    if (!*text) {
        if (!old)
            return 0;
        eraseItem(old);
        return 1;
    }
    if (!textFits(text, max))
        return -1;
    if (old) {
        char* have = kind == Tchord ? static_cast<chordSymbolObj*>(old)->text : static_cast<lyricObj*>(old)->text;
        if (kind == Tlyric && static_cast<lyricObj*>(old)->flags != flags) {
            static_cast<lyricObj*>(old)->flags = flags;
        } else if (!std::strcmp(have, text)) {
            return 0;
        }
        std::strcpy(have, text);
        return 1;
    }
    musicItem* item;
    if (kind == Tchord)
        item = new chordSymbolObj(text);
    else
        item = new lyricObj(text, flags);
    linkAfter(textPlace(runBefore(v)), item);
    return 1;
}

// The last bar line before item at, or null.
musicItem* barBefore(musicItem* at)
{
    musicItem* start = walkTo(at).bar;
    musicItem* bar = start && start != staff.first && start->type() == Tbar ? start : nullptr;
    for (musicItem* m = start; m && m != at; m = m->next())
        if (m->type() == Tbar)
            bar = m;
    return bar;
}

bool autoBars()
{
    return staff.getAutoBar() != 0;
}

// No room left in the bar for the whole group of t (being entered at the
// melody's end): automatic barring would have to put it across a bar line.
bool noRoomFor(tupletObj* t)
{
    walkObj w = walkTo(t);
    melodyReadObj r(w.from, 0, 0, w.bpm, w.nwb);
    readEventObj e;
    unsigned long barStart = 0, end = 0;
    unsigned bpm = w.bpm, nwb = w.nwb;
    unsigned long at = 0;
    bool found = false;
    while (r.next(e)) {
        if (e.kind == RKbar || e.kind == RKtime)
            barStart = e.atUnits;
        bpm = e.bpm;
        nwb = e.nwb;
        if ((e.kind == RKnote || e.kind == RKrest) && e.tuplet == t && e.tupletFirst) {
            at = e.atUnits;
            found = true;
            break;
        }
        if (e.kind == RKnote || e.kind == RKrest)
            end = e.atUnits + e.units;
    }
    if (!found)
        at = end;
    timeChangeObj tm(bpm, nwb);
    unsigned long bar = (unsigned long)tm.m256() * unitsPer256;
    unsigned long fill = at - barStart + t->unitsOf(t->spanF256());
    return fill > bar && fill - bar >= 4 * unitsPer256;
}

// The first group across a bar line from the window's bar to the end of the
// bar that holds item to (null: to the melody's end).
tupletObj* overBarNear(musicItem* to)
{
    walkObj w = walkTo(to);
    return w.from ? tupletOverBar(w.from, w.bpm, w.nwb, autoBars(), to) : nullptr;
}

} // namespace

bool isMark(musicItem* it)
{
    return it && isNotationMark(it->type());
}

musicItem* markOf(musicItem* v, classType kind)
{
    for (musicItem* m : runBefore(v).items)
        if (m->type() == kind)
            return m;
    return nullptr;
}

int setChordSymbol(musicItem* v, const char* text)
{
    return setText(v, Tchord, text, 0);
}

int setLyric(musicItem* v, const char* text, unsigned char flags)
{
    return setText(v, Tlyric, text, flags);
}

musicItem* nextSyllableNote(musicItem* v)
{
    bool tied = false;
    for (musicItem* m = v ? v->next() : nullptr; m; m = m->next()) {
        if (m->type() == Ttie) {
            tied = true;
        } else if (isValue(m)) {
            if (m->type() == Tnote && !tied)
                return m;
            tied = false;
        }
    }
    return nullptr;
}

int flipRepeat(musicItem* at, unsigned mark)
{
    if (!staff.getFirst())
        return 0;
    if (!at)
        at = staff.getFirst()->getLast();
    musicItem* bar = nullptr;
    if (at->type() == Tbar) {
        bar = at;
    } else if (mark == BMstartRepeat) {
        bar = barBefore(at);
        if (!bar) {
            linkAfter(nullptr, new barLineObj(0, (unsigned char)mark));
            return 1;
        }
    } else {
        for (musicItem* m = at->next(); m && !bar; m = m->next())
            if (m->type() == Tbar)
                bar = m;
        if (!bar) {
            linkAfter(staff.getFirst()->getLast(), new barLineObj(0, (unsigned char)mark));
            return 1;
        }
    }
    barLineObj* b = static_cast<barLineObj*>(bar);
    b->marks = b->marks ^ mark;
    return 1;
}

int readTuplet(const char* text, unsigned& n, unsigned& m, timeExpEnum& base)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (p[0] < '2' || p[0] > '9' || p[1] != ':' || p[2] < '1' || p[2] > '9' || p[0] == p[2])
        return 0;
    unsigned nn = unsigned(p[0] - '0'), mm = unsigned(p[2] - '0');
    p += 3;
    timeExpEnum b = base;
    if (*p == '/') {
        unsigned d = 0;
        for (++p; *p >= '0' && *p <= '9' && d < 1000; ++p)
            d = 10 * d + unsigned(*p - '0');
        int e = -1;
        for (int i = 0; i <= one28th; ++i)
            if (d == 1u << i)
                e = i;
        if (e < 0)
            return 0;
        b = static_cast<timeExpEnum>(e);
    }
    while (*p == ' ')
        ++p;
    if (*p)
        return 0;
    n = nn;
    m = mm;
    base = b;
    return 1;
}

int readEnding(const char* text, unsigned& passes, unsigned& bars)
{
    unsigned ps = 0, bs = 1;
    const char* p = text;
    while (*p == ' ')
        ++p;
    for (; *p && *p != '/'; ++p) {
        if (*p >= '1' && *p <= '8')
            ps |= 1u << (*p - '1');
        else if (*p != ',' && *p != '.' && *p != ' ')
            return 0;
    }
    if (*p == '/') {
        bs = 0;
        const char* d = ++p;
        for (; *p >= '0' && *p <= '9' && bs < 1000; ++p)
            bs = 10 * bs + unsigned(*p - '0');
        if (p == d || *p || bs < 1 || bs > 255)
            return 0;
    }
    if (!ps)
        return 0;
    passes = ps;
    bars = bs;
    return 1;
}

tupletObj* groupAcrossBar()
{
    // the bars the window shows, and the one after them
    musicItem* last = staff.getCur() && staff.notesShown ? (*staff.getCur())[staff.notesShown] : nullptr;
    return overBarNear(last);
}

int setTuplet(musicItem* v, unsigned n, unsigned m, timeExpEnum base, bool future)
{
    musicItem* old = v ? markOf(v, Ttuplet) : nullptr;
    if (!n) {
        if (!old)
            return 0;
        eraseItem(old);
        return 1;
    }
    tupletObj* t = static_cast<tupletObj*>(old);
    if (t && t->n == n && t->m == m && t->base == base)
        return 0;
    tupletObj* before = overBarNear(v);
    unsigned char savedN = 0, savedM = 0;
    timeExpEnum savedBase = whole;
    if (t) {
        savedN = t->n;
        savedM = t->m;
        savedBase = t->base;
        t->n = (unsigned char)n;
        t->m = (unsigned char)m;
        t->base = base;
    } else {
        t = new tupletObj((unsigned char)n, (unsigned char)m, base);
        if (v)
            linkAfter(runBefore(v).pred, t);
        else
            linkAfter(staff.getFirst() ? staff.getFirst()->getLast() : nullptr, t);
    }
    tupletObj* after = overBarNear(v ? v : t);
    unsigned written, count;
    t->group(written, count);
    int refused = written > t->spanF256() ? -2 : 0;
    if (!refused && (after == t || (!before && after) || ((future || !v) && autoBars() && noRoomFor(t))))
        refused = -1;
    if (refused) {
        if (old) {
            t->n = savedN;
            t->m = savedM;
            t->base = savedBase;
        } else {
            eraseItem(t);
        }
        return refused;
    }
    return 1;
}

tupletObj* groupRunsOver(musicItem* v)
{
    if (!isValue(v))
        return nullptr;
    // a group never reaches over a bar line: it starts in the bar of the value
    for (musicItem* m = walkTo(v).bar; m && m != v; m = m->next()) {
        if (m->type() != Ttuplet)
            continue;
        tupletObj* t = static_cast<tupletObj*>(m);
        unsigned written, count;
        musicItem* last = t->group(written, count);
        if (!last)
            continue;
        for (musicItem* g = m->next(); g; g = g->next()) {
            if (g == v)
                return written > t->spanF256() ? t : nullptr;
            if (g == last)
                break;
        }
        m = last;
    }
    return nullptr;
}

int setEnding(musicItem* at, unsigned passes, unsigned bars)
{
    if (!staff.getFirst())
        return 0;
    if (!at)
        at = staff.getFirst()->getLast();
    musicItem* pred = at->type() == Tbar ? at : barBefore(at);
    musicItem* there = pred ? pred->next() : staff.getFirst();
    endingObj* old = there && there->type() == Tending ? static_cast<endingObj*>(there) : nullptr;
    if (!passes) {
        if (!old)
            return 0;
        eraseAfter(pred);
        return 1;
    }
    if (old) {
        if (old->passes == passes && old->bars == bars)
            return 0;
        old->passes = (unsigned char)passes;
        old->bars = (unsigned char)bars;
        return 1;
    }
    linkAfter(pred, new endingObj((unsigned char)passes, (unsigned char)bars));
    return 1;
}

namespace {

// The bar line at the place after item at (null: the head): at itself, or
// the one right after it (after its tie); made is set when none stood there
// and one carrying mark went in.
barLineObj* barAfter(musicItem* at, unsigned mark, bool& made)
{
    made = false;
    if (at && at->type() == Tbar)
        return static_cast<barLineObj*>(at);
    musicItem* place = at && at->next() && at->next()->type() == Ttie ? at->next() : at;
    musicItem* bar = place ? place->next() : staff.getFirst();
    if (bar && bar->type() == Tbar)
        return static_cast<barLineObj*>(bar);
    barLineObj* b = new barLineObj(0, (unsigned char)mark);
    linkAfter(place, b);
    made = true;
    return b;
}

} // namespace

musicItem* flipRepeatAfter(musicItem* at, unsigned mark)
{
    bool made;
    barLineObj* b = barAfter(at, mark, made);
    if (!made)
        b->marks = b->marks ^ mark;
    return b;
}

musicItem* flipPickup(musicItem* at)
{
    if (!at)
        return nullptr;
    bool made;
    barLineObj* b = barAfter(at, BMpickup, made);
    bool on = made || !(b->marks & BMpickup);
    for (musicItem* m = staff.getFirst(); m; m = m->next())
        if (m->type() == Tbar)
            static_cast<barLineObj*>(m)->marks &= ~BMpickup;
    if (on)
        b->marks |= BMpickup;
    return b;
}

void eraseMarksObj::before(musicItem* it)
{
    marks.clear();
    members.clear();
    preceding.clear();
    group = nullptr;
    rest = nullptr;
    restInstead = false;
    ending = nullptr;
    if (it && it->type() == Tbar) {
        // the ending that the bar line opens, after the value marks there may be
        musicItem* n = it->next();
        while (isMark(n) && n->type() != Tending)
            n = n->next();
        if (n && n->type() == Tending)
            ending = n;
        return;
    }
    if (!isValue(it))
        return;
    for (musicItem* m : runBefore(it).items)
        if (m->type() == Tchord || m->type() == Tlyric)
            marks.push_back(m);
    // a group never reaches over a bar line: it starts in the bar of the value
    for (musicItem* m = walkTo(it).bar; m && m != it && !group; m = m->next()) {
        if (m->type() != Ttuplet)
            continue;
        tupletObj* t = static_cast<tupletObj*>(m);
        unsigned written, count;
        musicItem* last = t->group(written, count);
        if (!last)
            continue;
        std::vector<musicItem*> in, ahead;
        bool found = false;
        for (musicItem* g = m->next(); g; g = g->next()) {
            if (g == it)
                found = true;
            else if (!found)
                ahead.push_back(g);
            if (isValue(g))
                in.push_back(g);
            if (g == last)
                break;
        }
        if (found) {
            group = t;
            members = in;
            preceding = ahead;
            bool after = false;   // music after the group, whose time it keeps
            for (musicItem* g = last->next(); g && !after; g = g->next())
                after = isValue(g);
            if (it->type() == Tnote && written >= t->spanF256() && after) {
                restInstead = true;
                restValue = static_cast<restObj*>(it)->time_exp;
                restDots = static_cast<unsigned char>(static_cast<restObj*>(it)->getDots());
            }
        }
        m = last;
    }
}

void eraseMarksObj::after()
{

    for (musicItem* m : marks)
        eraseItem(m);
    musicItem* pred;
    bool beforeCur;
    if (group && locate(group, pred, beforeCur)) {
        if (restInstead) {
            // after the last of the group's items before the note that is
            // still there
            musicItem* at = group;
            for (musicItem* m = group->next(); m; m = m->next()) {
                bool was = false;
                for (musicItem* o : preceding)
                    was = was || o == m;
                if (!was)
                    break;
                at = m;
            }
            rest = new restObj(restValue, restDots);
            linkAfter(at, rest);
        } else {
            unsigned written, count;
            musicItem* last = group->group(written, count);
            bool keep = last != nullptr;
            for (musicItem* g = group->next(); keep && g; g = g->next()) {
                if (isValue(g)) {
                    bool was = false;
                    for (musicItem* o : members)
                        was = was || o == g;
                    keep = was;
                }
                if (g == last)
                    break;
            }
            if (!keep)
                eraseAfter(pred);
        }
    }
    marks.clear();
    members.clear();
    preceding.clear();
    group = nullptr;
}

int eraseMarksObj::settle()
{
    musicItem* e = ending;
    ending = nullptr;
    musicItem* pred;
    bool beforeCur;
    if (!e || !locate(e, pred, beforeCur))
        return 0;
    musicItem* bar = barBefore(e);
    musicItem* start = bar ? bar->next() : staff.getFirst();
    bool atStart = true;
    for (musicItem* m = start; m != e && atStart; m = m->next())
        atStart = isMark(m);
    if (atStart)
        return 0;
    // the bar keeps the ending it opens with; one moved there would stand on it
    if (start->type() != Tending)
        linkAfter(bar, new endingObj(*static_cast<endingObj*>(e)));
    takeOut(e);
    return 1;
}

void recountMelody()
{
    staff.numNotes = staff.getFirst() ? staff.getFirst()->numItems() : 0;
}
