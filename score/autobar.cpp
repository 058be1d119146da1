// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic bar lines.
#include "score/items.h"
#include "score/notation.h"

#include "platform/verify.h"

#define VERIFY_MODULE "MUSICLSS"

// No value that splitting makes is shorter than a sixty-fourth, so a bar of
// less (1/65 from the time dialog, 1/255 from a file) is barred as one
// sixty-fourth long; such a bar cannot be bracketed, and the walk says so
// once.
static const unsigned shortestValue = 4;
static const unsigned shortestBar = shortestValue;
static const unsigned long U = unitsPer256;
static const unsigned long shortestUnits = shortestValue * U;

const char tupletMessage[] = "Unable to place a tuplet across a bar line.";

// A bar line stays where it stands, whatever the bar before it holds, when it
// has a style or marks, or when an ending starts after it.
static bool standsFirm(barLineObj* b)
{
    if (b->thick != 0 || b->marks != 0)
        return true;
    musicItem* n = b->Pnext;
    while (n && isNotationMark(n->type()) && n->type() != Tending)
        n = n->Pnext;
    return n && n->type() == Tending;
}

// The bar line that stops a group whose last member (or, with no members, the
// tuplet itself) is last; null when no bar line does.
static musicItem* stoppingBar(musicItem* last)
{
    musicItem* n = last->Pnext;
    while (n && (n->type() == Ttie || n->type() == Tacc || n->type() == Tchord || n->type() == Tlyric ||
                 n->type() == Tending))
        n = n->Pnext;
    return n && n->type() == Tbar ? n : nullptr;
}

// The item after which the bar line that ends a bar at item v stands: v, or
// the tie after it.
static musicItem* barPlace(musicItem* v)
{
    musicItem* nx = v->Pnext;
    return nx && nx->type() == Ttie ? nx : v;
}

// One pass shows "Unable to bracket measure correctly." once, however many
// bars it could not bracket: the pass is one edit, and a message box for
// every bar of a long tune would have to be dismissed one by one.
static musicMessageHook passHook;
static bool passTold;

static void tellOnce(const char* text)
{
    if (passTold)
        return;
    passTold = true;
    if (passHook)
        passHook(text);
}

namespace {
struct oncePerPass {
    musicMessageHook saved;
    bool savedTold;
    musicMessageHook savedPass;
    oncePerPass() : saved(musicMessage), savedTold(passTold), savedPass(passHook)
    {
        if (saved != tellOnce) {        // an outer pass keeps its own count
            passHook = saved;
            passTold = false;
            musicMessage = tellOnce;
        }
    }
    ~oncePerPass()
    {
        musicMessage = saved;
        if (saved != tellOnce) {
            passTold = savedTold;
            passHook = savedPass;
        }
    }
};
}  // namespace

// The walk keeps the last bar line it passed, which is the back link of the
// next bar line it inserts or keeps: every bar line from here to the end is
// linked as it is passed, so that nothing is searched for (re-barring a long
// melody stays linear).  The links come out as insAdj and delAdj set them.
// When the walk starts inside a bar (neither at the head nor at a bar line),
// the last bar line is not known until the first bar line is met or
// inserted.
int musicItem::autoBar(musicItem* first, unsigned& numNotes)
{
    oncePerPass once;
    unsigned raw = current_time.m256();
    unsigned long m = (raw < shortestBar ? shortestBar : raw) * U;
    bool tooShort = raw < shortestBar;
    bool told = false;
    unsigned long fill = 0;     // units of the bar so far
    int changes = 0;

    musicItem* lastBar = (this == first || type() == Tbar) ? this : nullptr;

    // b was just linked in behind the walk
    auto linkNew = [&](barLineObj* b) {
        if (lastBar)
            b->prev = lastBar;
        else
            b->insAdj(first);
        lastBar = b;
    };
    // b stays where it is
    auto keep = [&](barLineObj* b) {
        if (lastBar && b != this)
            b->prev = lastBar;
        lastBar = b;
    };

    // the bar is full after item at: a new bar line there, unless one follows
    auto closeAfter = [&](musicItem* at) -> musicItem* {
        musicItem* nx = at->Pnext;
        fill = 0;
        if (nx && nx->type() == Tbar)
            return at;
        barLineObj* nb = new barLineObj(0);
        at->insAfter(nb);
        ++numNotes;
        linkNew(nb);
        ++changes;
        return nb;
    };

    // a bar line that cuts a group short stays: the group's members are
    // what they are, whatever the bars around them become
    musicItem* groupStop = nullptr;

    musicItem* before = nullptr;
    musicItem* cur = this;
    while (cur) {
        switch (cur->type()) {
        case Ttuplet: {
            // A group is counted whole and never split: one that runs over
            // the bar end stands whole in a long bar.
            tupletObj* g = static_cast<tupletObj*>(cur);
            unsigned written, count;
            musicItem* last = g->group(written, count);
            if (written < g->spanF256())
                groupStop = stoppingBar(last ? last : g);
            if (!last)
                break;
            fill += g->unitsOf(written);
            if (fill < m) {
                before = last;
                cur = last->Pnext;
                continue;
            }
            if (fill - m >= shortestUnits)
                showMusicMessage(tupletMessage);
            musicItem* at = closeAfter(barPlace(last));
            before = at;
            cur = at->Pnext;
            continue;
        }
        case Trest:
        case Tnote: {
            if (tooShort && !told) {
                showMusicMessage("Unable to bracket measure correctly.");
                told = true;
            }
            restObj* r = static_cast<restObj*>(cur);
            unsigned long f = r->getf256() * U;
            fill += f;
            if (fill < m)
                break;
            // An item that runs over the bar end by less than a sixty-fourth
            // ends the bar, which comes out slightly long: no piece after a
            // bar line could hold the overrun, and splitting it would only
            // make the bar long again, one more piece and bar line on every
            // pass.
            if (fill - m >= shortestUnits) {
                unsigned part = (unsigned)((m + f - fill) / U);
                if (part == 0 && before) {
                    // Less than a 256th is left of the bar after a tuplet
                    // cut short: the bar ends before this item.
                    barLineObj* nb = new barLineObj(0);
                    before->insAfter(nb);
                    ++numNotes;
                    linkNew(nb);
                    ++changes;
                    fill = 0;
                    before = nb;
                    continue;
                }
                barLineObj* nb = r->splitPieces(part, numNotes);
                linkNew(nb);
                ++changes;
                fill = 0;
                before = nb;
                cur = nb->Pnext;
                continue;
            }
            // the bar is full
            fill = m;
            musicItem* at = cur;
            musicItem* nx = cur->Pnext;
            if (nx && nx->type() == Ttie) {
                at = nx;
                nx = nx->Pnext;
            }
            if (nx && nx->type() == Tbar)
                break;          // that bar line closes the bar
            barLineObj* nb = new barLineObj(0);
            at->insAfter(nb);
            ++numNotes;
            linkNew(nb);
            fill = 0;
            ++changes;
            before = nb;
            cur = nb->Pnext;
            continue;
        }
        case Ttime: {
            unsigned mm = static_cast<timeChangeObj*>(cur)->m256();
            tooShort = mm < shortestBar;
            told = false;
            m = (tooShort ? shortestBar : mm) * U;
            fill = 0;
            break;
        }
        case Tbar: {
            barLineObj* b = static_cast<barLineObj*>(cur);
            // less than a 256th left after a tuplet is a full bar: no value
            // fills it
            if (fill == m || b->thick != 0 || (fill < m && m - fill < U)) {
                fill = 0;
                keep(b);
            } else if (fill != 0 && !standsFirm(b) && b != groupStop) {
                // a plain bar line inside a bar: the next bar line takes
                // over its back link
                VERIFY(before);
                if (!lastBar)
                    lastBar = b->prev;
                --numNotes;
                before->delAfter();
                ++changes;
                cur = before->Pnext;
                continue;
            } else {
                fill = 0;
                keep(b);
            }
            break;
        }
        default:
            break;
        }
        before = cur;
        cur = cur->Pnext;
    }
    return changes;
}

// The bars as they stand, from a bar start in the time bpm / nwb.
tupletObj* tupletOverBar(musicItem* from, unsigned bpm, unsigned nwb, bool autoBars, musicItem* to)
{
    timeChangeObj t(bpm, nwb);
    unsigned long m = (t.m256() < shortestBar ? shortestBar : t.m256()) * U;
    unsigned long fill = 0;
    bool past = false;      // item to was passed
    for (musicItem* cur = from; cur; cur = cur->Pnext) {
        if (cur == to)
            past = true;
        else if (past && to && cur->type() == Tbar)
            break;
        switch (cur->type()) {
        case Trest:
        case Tnote:
            fill += static_cast<restObj*>(cur)->getf256() * U;
            break;
        case Ttime: {
            unsigned mm = static_cast<timeChangeObj*>(cur)->m256();
            m = (mm < shortestBar ? shortestBar : mm) * U;
            fill = 0;
            break;
        }
        case Tbar:
            fill = 0;
            break;
        case Ttuplet: {
            tupletObj* g = static_cast<tupletObj*>(cur);
            unsigned written, count;
            musicItem* last = g->group(written, count);
            if (!last)
                break;
            fill += g->unitsOf(written);
            if (autoBars && fill > m && fill - m >= shortestUnits)
                return g;
            if (written < g->spanF256() && stoppingBar(last))
                return g;   // a group cut short: a bar line stands where it goes on
            for (musicItem* p = g; to && !past && p != last; p = p->Pnext)
                past = p->Pnext == to;
            cur = last;
            break;
        }
        default:
            break;
        }
    }
    return nullptr;
}
