// SPDX-License-Identifier: GPL-3.0-or-later
// The item pool: blocks of slots, taken from the front of one block at a
// time.
#include "score/item_pool.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if !ITEMS_IN_POOL
// Under the address sanitizer a free slot of a pool is poisoned, so that a
// use after it was given back is caught.
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

const std::size_t slotsPerBlock = itemPoolObj::blockBytes / itemPoolObj::slotBytes;
const std::size_t wordsPerBlock = slotsPerBlock / 64;
// Empty blocks kept for the next items rather than given back: 1 MB.
const std::size_t keepEmpty = 16;

} // namespace

struct itemPoolObj::block {
    block* prev;        // in the list of partly free or of empty blocks
    block* next;
    std::uint32_t live;
    std::uint32_t cursor;   // the next slot to look at, while current
    int list;           // 0 none, 1 partly free, 2 empty
    std::uint64_t used[wordsPerBlock];  // the block's own head counts as used
};

namespace {

const std::size_t headSlots = (sizeof(itemPoolObj::block) + itemPoolObj::slotBytes - 1) / itemPoolObj::slotBytes;
const std::size_t usableSlots = slotsPerBlock - headSlots;
// A block goes back into use once an eighth of it is free: the items made
// there still lie in order, a few hundred at least before the next block.
const std::size_t reuseFree = usableSlots / 8;

} // namespace

static_assert((itemPoolObj::blockBytes & (itemPoolObj::blockBytes - 1)) == 0, "blocks are aligned to their size");

itemPoolObj::~itemPoolObj()
{
    for (block* l : {partly, empty}) {
        while (l) {
            block* n = l->next;
            UNPOISON(l, blockBytes);
            std::free(l);
            l = n;
        }
    }
    if (current) {
        UNPOISON(current, blockBytes);
        std::free(current);
    }
}

void* itemPoolObj::take()
{
    for (;;) {
        if (block* b = current) {
            for (std::size_t w = b->cursor / 64; w < wordsPerBlock; w++) {
                std::uint64_t free = ~b->used[w];
                if (w == b->cursor / 64)
                    free &= ~std::uint64_t(0) << (b->cursor % 64);
                if (!free)
                    continue;
                unsigned bit = (unsigned)__builtin_ctzll(free);
                b->used[w] |= std::uint64_t(1) << bit;
                std::size_t slot = w * 64 + bit;
                b->cursor = (std::uint32_t)(slot + 1);
                b->live++;
                nLive++;
                char* p = reinterpret_cast<char*>(b) + slot * slotBytes;
                UNPOISON(p, slotBytes);
                return p;
            }
        }
        if (!newCurrent())
            return nullptr;
    }
}

// The current block is used up: the next is one partly free, else an empty
// one, else a new one.
itemPoolObj::block* itemPoolObj::newCurrent()
{
    if (block* old = current) {
        current = nullptr;
        if (!old->live)
            release(old);
        else if (usableSlots - old->live >= reuseFree)
            listFree(old);
    }
    block* b = partly ? partly : empty;
    if (b) {
        unlist(b);
    } else {
        void* m = std::aligned_alloc(blockBytes, blockBytes);
        if (!m)
            return nullptr;
        b = static_cast<block*>(m);
        std::memset(b, 0, sizeof *b);
        for (std::size_t s = 0; s < headSlots; s++)
            b->used[s / 64] |= std::uint64_t(1) << (s % 64);
        POISON(reinterpret_cast<char*>(b) + headSlots * slotBytes, usableSlots * slotBytes);
        nBlocks++;
    }
    b->cursor = 0;
    current = b;
    return b;
}

void itemPoolObj::give(void* slot)
{
    if (!slot)
        return;
    block* b = reinterpret_cast<block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(std::uintptr_t)(blockBytes - 1));
    std::size_t s = (std::size_t)(static_cast<char*>(slot) - reinterpret_cast<char*>(b)) / slotBytes;
    b->used[s / 64] &= ~(std::uint64_t(1) << (s % 64));
    b->live--;
    nLive--;
    POISON(slot, slotBytes);
    if (b == current)
        return;
    if (!b->live) {
        if (b->list)
            unlist(b);
        release(b);
    } else if (!b->list && usableSlots - b->live >= reuseFree) {
        listFree(b);
    }
}

void itemPoolObj::listFree(block* b)
{
    b->list = 1;
    b->prev = nullptr;
    b->next = partly;
    if (partly)
        partly->prev = b;
    partly = b;
}

void itemPoolObj::unlist(block* b)
{
    block*& head = b->list == 1 ? partly : empty;
    if (b->prev)
        b->prev->next = b->next;
    else
        head = b->next;
    if (b->next)
        b->next->prev = b->prev;
    if (b->list == 2)
        nEmpty--;
    b->list = 0;
    b->prev = b->next = nullptr;
}

// An empty block is kept, up to a few, or given back.
void itemPoolObj::release(block* b)
{
    if (nEmpty < keepEmpty) {
        b->list = 2;
        b->prev = nullptr;
        b->next = empty;
        if (empty)
            empty->prev = b;
        empty = b;
        nEmpty++;
        return;
    }
    UNPOISON(b, blockBytes);
    std::free(b);
    nBlocks--;
}

itemPoolObj& itemPool()
{
    // Never destroyed: items may still be freed while the program ends.
    static itemPoolObj* pool = new itemPoolObj;
    return *pool;
}
