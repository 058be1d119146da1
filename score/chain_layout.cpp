// SPDX-License-Identifier: GPL-3.0-or-later
// Laying the chain out again in reading order.
#include "score/chain_layout.h"

#include <cstdint>
#include <new>

#include "score/item_pool.h"
#include "score/notation.h"

namespace {

// Chains shorter than this fit the caches whatever their layout.
const unsigned long shortChain = 4096;

bool jumps(const musicItem* a, const musicItem* b)
{
    std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return y <= x || y - x >= itemPoolObj::blockBytes;
}

// A copy of one item, its links cleared; null when memory runs out.
musicItem* copyOf(musicItem* m)
{
    musicItem* c = nullptr;
    switch (m->type()) {
    case Trest: c = new (std::nothrow) restObj(*static_cast<restObj*>(m)); break;
    case Tnote: c = new (std::nothrow) noteObj(*static_cast<noteObj*>(m)); break;
    case Ttime: c = new (std::nothrow) timeChangeObj(*static_cast<timeChangeObj*>(m)); break;
    case Tkey: c = new (std::nothrow) keyChangeObj(*static_cast<keyChangeObj*>(m)); break;
    case Tacc: c = new (std::nothrow) accidentalObj(*static_cast<accidentalObj*>(m)); break;
    case Tbar: c = new (std::nothrow) barLineObj(*static_cast<barLineObj*>(m)); break;
    case Ttie: c = new (std::nothrow) tieObj(); break;
    case Tending:
    case Ttuplet:
    case Tchord:
    case Tlyric: c = copyNotation(m); break;
    default: break;
    }
    if (c)
        c->Pnext = nullptr;
    return c;
}

} // namespace

bool chainScattered(musicItem* first)
{
    unsigned long items = 0, far = 0;
    for (musicItem* p = first; p; p = p->Pnext) {
        items++;
        if (p->Pnext && jumps(p, p->Pnext))
            far++;
    }
    return items >= shortChain && far > items / 8;
}

musicItem* relayChain(musicItem* first, musicItem** const follow[], unsigned n)
{
    musicItem* head = nullptr;
    musicItem* tail = nullptr;
    // Each bar line's back link goes to the bar line before it, the first
    // one's to the head, as remapBars sets them.
    musicItem* lastBar = nullptr;
    for (musicItem* p = first; p; p = p->Pnext) {
        musicItem* c = copyOf(p);
        if (!c) {
            delete head;
            return first;
        }
        if (tail)
            tail->Pnext = c;
        else
            head = lastBar = c;
        tail = c;
        if (c->type() == Tbar) {
            static_cast<barLineObj*>(c)->prev = lastBar;
            lastBar = c;
        }
    }
    // The pointers move only once every item has its copy: a copy that
    // fails leaves them on the chain that stays.
    for (musicItem *p = first, *c = head; p; p = p->Pnext, c = c->Pnext)
        for (unsigned i = 0; i < n; i++)
            if (*follow[i] == p)
                *follow[i] = c;
    delete first;
    return head;
}
