// SPDX-License-Identifier: GPL-3.0-or-later
// Where the items of the chains live.
//
// A walk over a long melody costs what its cache misses cost, so the items
// are laid out in the order in which they are made: an item takes the next
// free slot after the one made before it, in blocks of memory used one at a
// time from the front.  A melody built item after item (loaded, imported,
// copied, an undone change put back) then lies in memory in reading order,
// whatever was freed before it.  The general allocator hands freed memory
// back last in, first out instead, so that a melody freed and built again
// lies in reverse and, after a few rounds of edits, at random.
//
// Every item fits one slot.  A block is taken up again once a good part of
// it is free; an empty one is kept for the next items or given back.  The
// pool serves the editor's one thread.
#ifndef SCORE_ITEM_POOL_H
#define SCORE_ITEM_POOL_H

#include <cstddef>
#include <cstdint>

// Under the address sanitizer every item is a block of its own, so that the
// sanitizer sees each one's use and its leaks: ITEMS_IN_POOL is 0 there.
#if defined(__SANITIZE_ADDRESS__)
#define ITEMS_IN_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ITEMS_IN_POOL 0
#endif
#endif
#ifndef ITEMS_IN_POOL
#define ITEMS_IN_POOL 1
#endif

class itemPoolObj {
public:
    static constexpr std::size_t slotBytes = 32;
    static constexpr std::size_t blockBytes = 64 * 1024;

    itemPoolObj() = default;
    itemPoolObj(const itemPoolObj&) = delete;
    itemPoolObj& operator=(const itemPoolObj&) = delete;
    // Gives back every block: only for a pool whose slots are all free.
    virtual ~itemPoolObj();

    // A free slot of slotBytes, aligned for any item; null when no memory
    // is left.
    void* take();
    // Frees a slot that take() gave.
    void give(void* slot);

    std::size_t blocks() const { return nBlocks; }    // blocks held, the kept empty ones included
    std::size_t live() const { return nLive; }        // slots in use

    struct block;   // the head of a block (the pool's own)

private:
    block* newCurrent();
    void listFree(block* b);
    void unlist(block* b);
    void release(block* b);

    block* current = nullptr;   // the block slots are taken from
    block* partly = nullptr;    // blocks with a good part free, other than the current one
    block* empty = nullptr;     // empty blocks kept for reuse
    std::size_t nEmpty = 0;
    std::size_t nBlocks = 0;
    std::size_t nLive = 0;
};

// The pool every item of the score model is made in.
itemPoolObj& itemPool();

#endif
