// SPDX-License-Identifier: GPL-3.0-or-later
// Chain operations: counting, indexing, stepping between bar lines, splicing
// and the bar lines' back links.
#include "score/items.h"

#include "platform/verify.h"

// Walks and splices a singly linked chain of items through Pnext. Each bar line also holds a back
// link, prev, to the bar line before it, or to the chain's head for the first one. Splicing leaves
// these links alone, so they need insAdj once a bar line is linked in, delAdj before it is taken
// out, or remapBars over the whole chain.
#define VERIFY_MODULE "MUSICLSS"

unsigned musicItem::numItems()
{
    unsigned n = 0;
    for (musicItem* p = this; p; p = p->Pnext)
        ++n;
    return n;
}

musicItem* musicItem::operator[](unsigned n)
{
    musicItem* p = this;
    while (n && p) {
        p = p->Pnext;
        --n;
    }
    return p;
}

musicItem* musicItem::getLast()
{
    musicItem* p = this;
    while (p->Pnext)
        p = p->Pnext;
    return p;
}

barLineObj* musicItem::nextBar()
{
    for (musicItem* p = Pnext; p; p = p->Pnext)
        if (p->type() == Tbar)
            return static_cast<barLineObj*>(p);
    return nullptr;
}

// The count stops at 255: a longer bar reports 255.
unsigned char musicItem::numToBar()
{
    unsigned n = 0;
    for (musicItem* p = Pnext; p && p->type() != Tbar; p = p->Pnext)
        if (++n == 255)
            break;
    return (unsigned char)n;
}

static musicItem* findBefore(musicItem* start, musicItem* target)
{
    for (musicItem* p = start; p; p = p->Pnext)
        if (p->Pnext == target)
            return p;
    return nullptr;
}

musicItem* musicItem::prev(musicItem* first)
{
    musicItem* start = first;
    // The next bar line's back link gives the start of this item's bar, so the search covers one
    // bar instead of the whole chain. When that link is this item itself, the search runs from
    // first.
    barLineObj* b = nextBar();
    if (b && b->prev && b->prev != this)
        start = b->prev;
    musicItem* p = findBefore(start, this);
    if (!p && start != first)
        p = findBefore(first, this);    // a stale back link: search from the head
    return p;
}

void musicItem::remapBars()
{
    // Call this on the chain's head: the first bar line links back to it, and a head that is a bar
    // line links to itself.
    musicItem* last = this;
    for (musicItem* p = this; p; p = p->Pnext) {
        if (p->type() == Tbar) {
            static_cast<barLineObj*>(p)->prev = last;
            last = p;
        }
    }
}

void musicItem::insAfter(musicItem* n)
{
    if (!n)
        return;
    // n may be a whole chain; its last item takes over the old followers.
    n->getLast()->Pnext = Pnext;
    Pnext = n;
}

void musicItem::repAfter(musicItem* n)
{
    if (!n)
        return;
    VERIFY(!n->Pnext);
    musicItem* old = Pnext;
    if (old) {
        n->Pnext = old->Pnext;
        // Deleting an item also deletes what is linked after it, so the link is cleared first.
        old->Pnext = nullptr;
        delete old;
    }
    Pnext = n;
}

void musicItem::delAfter()
{
    musicItem* old = Pnext;
    if (!old)
        return;
    Pnext = old->Pnext;
    old->Pnext = nullptr;
    delete old;
}

void musicItem::delAfter(unsigned n)
{
    if (!n || !Pnext)
        return;
    // Index 0 is this item, so n is the nth follower; null means fewer follow, and all of them go.
    musicItem* last = (*this)[n];
    musicItem* rest = nullptr;
    if (last) {
        rest = last->Pnext;
        last->Pnext = nullptr;
    }
    musicItem* old = Pnext;
    Pnext = rest;
    delete old;
}

// Cutting no items gives null; asking for more than follow cuts all of them.
musicItem* musicItem::cut(unsigned n)
{
    if (!n || !Pnext)
        return nullptr;
    musicItem* head = Pnext;
    musicItem* last = (*this)[n];
    if (!last)
        last = getLast();
    Pnext = last->Pnext;
    last->Pnext = nullptr;
    return head;
}

void barLineObj::insAdj(musicItem* first)
{
    barLineObj* nb = nextBar();
    if (nb) {
        // Inserting B between bar lines A and C: B takes C's link to A, then C links to B.
        prev = nb->prev;
        nb->prev = this;
        return;
    }
    if (first == this) {        // the chain's head: its own back link, as remapBars gives
        prev = this;
        return;
    }
    musicItem* temp = first;
    while (temp) {
        barLineObj* b = temp->nextBar();
        if (b == this) {
            prev = temp;
            return;
        }
        temp = b;
    }
    // Reached only with temp null, when the walk from first never met this bar line.
    VERIFY(temp);
}

void barLineObj::delAdj()
{
    barLineObj* nb = nextBar();
    if (nb)
        nb->prev = prev;
}
