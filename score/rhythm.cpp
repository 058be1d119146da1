// SPDX-License-Identifier: GPL-3.0-or-later
// Durations in 256ths of a whole note, splitting across a bar line, merging
// runs of rests and tied notes, and the tie check.
#include "score/items.h"
#include "score/notation.h"

#include <cstdint>

#include "platform/verify.h"

#define VERIFY_MODULE "MUSICLSS"

static const char bracketMessage[] = "Unable to bracket measure correctly.";

static inline unsigned f256Of(unsigned te, unsigned d)
{
    return ((unsigned)nDmul[d] * 2u) >> te;
}

// The value setf256 chooses for f: the largest plain value (a rest) or value
// with up to seven dots (a note) not above f, a sixty-fourth at the least.
static unsigned bestValue(unsigned f, bool note, unsigned& te, unsigned& d)
{
    te = sixty4th;
    d = 0;
    while (f256Of(te, 0) <= f / 2 && te > whole)
        --te;
    if (note) {
        bool added = false;
        while (f256Of(te, d) < f && d < 7) {
            ++d;
            added = true;
        }
        if (f256Of(te, d) > f && added)
            --d;
    }
    return f256Of(te, d);
}

unsigned restObj::getf256()
{
    return f256Of(time_exp, dots);
}

unsigned restObj::setf256(unsigned f)
{
    VERIFY(f <= 510);
    unsigned te, d;
    unsigned v = bestValue(f, type() == Tnote, te, d);
    time_exp = timeExpEnum(te);
    VERIFY(time_exp <= sixty4th);
    dots = d;
    if (v > f) {
        showMusicMessage(bracketMessage);
        return 0;
    }
    return f - v;
}

unsigned long restObj::length(unsigned t)
{
    uint32_t nwb = current_time.nwb;
    if (!t || !nwb)
        return 0;
    uint32_t w = 60000u * nwb / t;
    return (unsigned long)((w * (uint32_t)nDmul[dots]) >> (time_exp + 7u));
}

// ---------------------------------------------------------------------------
// Splitting.  f of the item goes before a new plain bar line, the rest after
// it; notes are tied piece to piece and across the bar line.

static restObj* newPiece(restObj* like)
{
    if (like->type() == Tnote) {
        noteObj* src = static_cast<noteObj*>(like);
        noteObj* n = new noteObj();
        n->pitch = src->pitch;
        n->octave = src->octave;
        return n;
    }
    return new restObj();
}

barLineObj* restObj::splitPieces(unsigned f, unsigned& numNotes)
{
    VERIFY(getf256() > f);
    const bool note = type() == Tnote;
    unsigned after = getf256() - f;
    musicItem* last = this;
    auto tie = [&]() {
        if (note) {
            musicItem* t = new tieObj();
            last->insAfter(t);
            ++numNotes;
            last = t;
        }
    };
    auto pieces = [&](unsigned rem) {
        while (rem) {
            tie();
            restObj* p = newPiece(this);
            last->insAfter(p);
            ++numNotes;
            last = p;
            rem = p->setf256(rem);
        }
    };

    pieces(setf256(f));
    tie();
    barLineObj* bar = new barLineObj(0);
    last->insAfter(bar);
    ++numNotes;
    last = bar;
    restObj* p = newPiece(this);
    last->insAfter(p);
    ++numNotes;
    last = p;
    pieces(p->setf256(after));
    return bar;
}

barLineObj* restObj::split(unsigned f, musicItem* first, unsigned& numNotes)
{
    barLineObj* bar = splitPieces(f, numNotes);
    bar->insAdj(first);
    return bar;
}

barLineObj* noteObj::split(unsigned f, musicItem* first, unsigned& numNotes)
{
    barLineObj* bar = splitPieces(f, numNotes);
    bar->insAdj(first);
    return bar;
}

// ---------------------------------------------------------------------------
// Merging.  The run is reshaped in place: its first items take the fewest
// values for its total, and the surplus items at its end are removed.  A run
// whose total is above 510, that needs more pieces than it has items, or
// whose total no sequence of values gives exactly (a remainder below a
// sixty-fourth) is left as it is.

static bool fitsRun(unsigned total, bool note, unsigned items)
{
    if (total > 510)
        return false;
    unsigned rem = total, pieces = 0;
    do {
        unsigned te, d;
        unsigned v = bestValue(rem, note, te, d);
        if (v > rem)
            return false;
        rem -= v;
        if (++pieces > items)
            return false;
    } while (rem);
    return true;
}

static inline bool sameNote(musicItem* a, musicItem* b)
{
    noteObj* x = static_cast<noteObj*>(a);
    noteObj* y = static_cast<noteObj*>(b);
    return x->pitch == y->pitch && x->octave == y->octave;
}

musicItem* restObj::crunchRun(unsigned& numNotes, bool& merged)
{
    merged = false;
    if (type() == Tnote) {
        // this note, then tie and note pairs as long as the tie does not
        // stand before a bar line and joins a note of the same height
        unsigned total = getf256(), n = 1;
        musicItem* last = this;
        for (;;) {
            musicItem* t = last->Pnext;
            if (!t || t->type() != Ttie)
                break;
            musicItem* q = t->Pnext;
            if (!q || q->type() != Tnote || !sameNote(this, q))
                break;
            total += static_cast<noteObj*>(q)->getf256();
            ++n;
            last = q;
        }
        if (n < 2 || !fitsRun(total, true, n))
            return last->Pnext;

        restObj* iter = this;
        unsigned num = n - 1;       // notes of the run after iter
        unsigned rem = setf256(total);
        while (rem) {
            VERIFY(num);
            VERIFY(iter->next());
            VERIFY(iter->next()->type() == Ttie);
            iter = static_cast<restObj*>(iter->next()->next());
            VERIFY(iter);
            VERIFY(iter->type() == Tnote);
            rem = iter->setf256(rem);
            --num;
        }
        for (; num; --num) {
            iter->delAfter();       // the tie
            iter->delAfter();       // the note
            numNotes -= 2;
        }
        merged = true;
        return iter->Pnext;
    }

    unsigned total = 0, n = 0;
    musicItem* p = this;
    for (; p && p->type() == Trest; p = p->Pnext) {
        total += static_cast<restObj*>(p)->getf256();
        ++n;
    }
    if (n < 2 || !fitsRun(total, false, n))
        return p;

    restObj* iter = this;
    unsigned num = n - 1;           // rests of the run after iter
    unsigned rem = setf256(total);
    while (rem) {
        VERIFY(num);
        iter = static_cast<restObj*>(iter->next());
        VERIFY(iter);
        rem = iter->setf256(rem);
        --num;
    }
    for (; num; --num) {
        iter->delAfter();
        --numNotes;
    }
    merged = true;
    return iter->Pnext;
}

musicItem* restObj::crunch(unsigned& numNotes)
{
    bool merged;
    return crunchRun(numNotes, merged);
}

musicItem* noteObj::crunch(unsigned& numNotes)
{
    bool merged;
    return crunchRun(numNotes, merged);
}

int musicItem::consolidateTies(unsigned& numNotes)
{
    int count = 0;
    musicItem* x = this;
    while (x) {
        classType t = x->type();
        if (t == Ttuplet) {
            // the values of a group keep their written lengths: its span
            // and every member's share stay as they are
            unsigned written, members;
            musicItem* last = static_cast<tupletObj*>(x)->group(written, members);
            x = last ? last->Pnext : x->Pnext;
            continue;
        }
        if (t == Trest || t == Tnote) {
            musicItem* n = x->Pnext;
            if (!n)
                break;
            if ((t == Trest && n->type() == Trest) || (t == Tnote && n->type() == Ttie)) {
                bool merged;
                x = static_cast<restObj*>(x)->crunchRun(numNotes, merged);
                if (merged)
                    ++count;
                continue;
            }
        }
        x = x->Pnext;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Ties.  A tie stands right after a rest or note and is followed by the item
// it joins, directly or after one bar line: a rest to a rest, a note to a note
// of the same letter and octave.  Endings, tuplets, chord symbols and lyrics
// may stand between, as the marks of the value joined.  After a tie is
// removed the same item is looked at again, since its new successor may be
// another tie.
// The first item from y that is no mark of notation, and its kind (Tnone
// for none).
static musicItem* pastMarks(musicItem* y, classType& kind)
{
    kind = y ? y->type() : Tnone;
    while (y && isNotationMark(kind)) {
        y = y->Pnext;
        kind = y ? y->type() : Tnone;
    }
    return y;
}

void checkTies(musicItem* iter)
{
    musicItem* x = iter;
    while (x && x->Pnext) {
        musicItem* t = x->Pnext;
        if (t->type() != Ttie) {
            x = t;
            continue;
        }
        classType yt;
        musicItem* y = pastMarks(t->Pnext, yt);
        if (!y) {
            x->delAfter();
            break;
        }
        if (yt == Tbar)
            y = pastMarks(y->Pnext, yt);
        bool keep = false;
        if (y) {
            classType xt = x->type();
            keep = (xt == Trest && yt == Trest) || (xt == Tnote && yt == Tnote && sameNote(x, y));
        }
        if (keep)
            x = t;
        else
            x->delAfter();
    }
}
