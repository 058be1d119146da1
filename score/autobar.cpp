// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic bar lines.
#include "score/items.h"

#include "platform/verify.h"

#define VERIFY_MODULE "MUSICLSS"

// No value that splitting makes is shorter than a sixty-fourth, so a bar of
// less (1/65 from the time dialog, 1/255 from a file) is barred as one
// sixty-fourth long; such a bar cannot be bracketed, and the walk says so
// once.
static const unsigned shortestValue = 4;
static const unsigned shortestBar = shortestValue;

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
    unsigned m = raw < shortestBar ? shortestBar : raw;
    bool tooShort = raw < shortestBar;
    bool told = false;
    unsigned fill = 0;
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

    musicItem* before = nullptr;
    musicItem* cur = this;
    while (cur) {
        switch (cur->type()) {
        case Trest:
        case Tnote: {
            if (tooShort && !told) {
                showMusicMessage("Unable to bracket measure correctly.");
                told = true;
            }
            restObj* r = static_cast<restObj*>(cur);
            unsigned f = r->getf256();
            fill += f;
            if (fill < m)
                break;
            // An item that runs over the bar end by less than a sixty-fourth
            // ends the bar, which comes out slightly long: no piece after a
            // bar line could hold the overrun, and splitting it would only
            // make the bar long again, one more piece and bar line on every
            // pass.
            if (fill - m >= shortestValue) {
                barLineObj* nb = r->splitPieces(m + f - fill, numNotes);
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
            m = tooShort ? shortestBar : mm;
            fill = 0;
            break;
        }
        case Tbar: {
            barLineObj* b = static_cast<barLineObj*>(cur);
            if (fill == m || b->thick != 0) {
                fill = 0;
                keep(b);
            } else if (fill != 0) {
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
