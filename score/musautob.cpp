// Automatic bar lines.
#include "score/musiclss.h"

#include "platform/verify.h"

#define VERIFY_MODULE "MUSICLSS"

// No value is shorter than a sixty-fourth, so a bar of less (1/65 from the
// time dialog, 1/255 from a file) is barred as one sixty-fourth long; such a
// bar cannot be bracketed, and the walk says so once.
static const unsigned shortestBar = 4;

// The walk keeps the last bar line it passed (the back link of a bar line it
// inserts) and the next bar line ahead of it (whose back link changes), so
// that a new bar line is linked in without searching the chain from its
// head.  The bar line ahead is looked for only when a bar line goes in or
// out, and once none was found none is looked for again (the walk inserts
// only behind itself).  The links come out as insAdj and delAdj set them.
int musicItem::autoBar(musicItem* first, unsigned& numNotes)
{
    unsigned raw = current_time.m256();
    unsigned m = raw < shortestBar ? shortestBar : raw;
    bool tooShort = raw < shortestBar;
    bool told = false;
    unsigned fill = 0;
    int changes = 0;

    musicItem* lastBar = (this == first || type() == Tbar) ? this : nullptr;
    barLineObj* ahead = nullptr;
    bool aheadKnown = false;

    // b was just linked in behind the walk
    auto linkNew = [&](barLineObj* b) {
        if (!aheadKnown) {
            ahead = b->nextBar();
            aheadKnown = true;
        }
        if (ahead) {
            b->prev = ahead->prev;
            ahead->prev = b;
        } else if (lastBar) {
            b->prev = lastBar;
        } else {
            b->insAdj(first);
        }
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
            if (fill > m) {
                barLineObj* nb = r->splitPieces(m + f - fill, numNotes);
                linkNew(nb);
                ++changes;
                fill = 0;
                before = nb;
                cur = nb->Pnext;
                continue;
            }
            // exactly full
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
                lastBar = b;
            } else if (fill != 0) {
                // a plain bar line inside a bar
                VERIFY(before);
                if (!aheadKnown || ahead == b) {
                    ahead = b->nextBar();
                    aheadKnown = true;
                }
                if (ahead)
                    ahead->prev = b->prev;
                --numNotes;
                before->delAfter();
                ++changes;
                cur = before->Pnext;
                continue;
            } else {
                lastBar = b;
            }
            if (aheadKnown && ahead == b)
                aheadKnown = false;     // passed: the next one is looked for when needed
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
