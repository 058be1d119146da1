// SPDX-License-Identifier: GPL-3.0-or-later
// The item pool: slots taken after any history of frees lie in the order
// they are taken, freed memory is used again, and empty blocks go back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "score/item_pool.h"
#include "score/items.h"

namespace {

const std::size_t perBlock = itemPoolObj::blockBytes / itemPoolObj::slotBytes;

std::uintptr_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Steps from one slot to the next that go back in memory, or leave the
// block (a walk then misses the caches).
std::size_t jumps(const std::vector<void*>& slots)
{
    std::size_t n = 0;
    for (std::size_t i = 1; i < slots.size(); i++)
        if (at(slots[i]) <= at(slots[i - 1]) || at(slots[i]) - at(slots[i - 1]) >= itemPoolObj::blockBytes)
            n++;
    return n;
}

TEST(ItemPool, SlotsTakenAfterRandomFreesLieInOrder)
{
    itemPoolObj pool;
    std::mt19937 rnd(3);
    const std::size_t n = 20 * perBlock;
    std::vector<void*> slots;
    for (int round = 0; round < 4; round++) {
        slots.clear();
        for (std::size_t i = 0; i < n; i++) {
            void* p = pool.take();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(at(p) % alignof(std::max_align_t), 0u);
            slots.push_back(p);
        }
        // In order but for one step into each further block.
        EXPECT_LE(jumps(slots), pool.blocks()) << "round " << round;
        // No two slots overlap.
        std::vector<void*> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); i++)
            ASSERT_GE(at(sorted[i]) - at(sorted[i - 1]), itemPoolObj::slotBytes);
        // The memory is used again round after round.
        EXPECT_LE(pool.blocks(), n / (perBlock - perBlock / 16) + 2) << "round " << round;
        std::shuffle(slots.begin(), slots.end(), rnd);
        for (void* p : slots)
            pool.give(p);
        EXPECT_EQ(pool.live(), 0u);
    }
}

TEST(ItemPool, PartlyFreeBlocksAreUsedAgainAndEmptyOnesGoBack)
{
    itemPoolObj pool;
    std::vector<void*> slots;
    for (std::size_t i = 0; i < 40 * perBlock; i++)
        slots.push_back(pool.take());
    std::size_t full = pool.blocks();
    // Every other slot freed: the next slots fill those holes, in order,
    // before any new block is taken.
    std::vector<void*> kept, again;
    for (std::size_t i = 0; i < slots.size(); i++)
        if (i % 2)
            pool.give(slots[i]);
        else
            kept.push_back(slots[i]);
    for (std::size_t i = 0; i < 30 * perBlock / 2; i++)
        again.push_back(pool.take());
    EXPECT_EQ(pool.blocks(), full);
    EXPECT_LE(jumps(again), 31u);
    for (void* p : kept)
        pool.give(p);
    for (void* p : again)
        pool.give(p);
    // A few empty blocks are kept for the next items; the rest go back.
    EXPECT_EQ(pool.live(), 0u);
    EXPECT_LE(pool.blocks(), 17u);
}

TEST(ItemPool, AMelodyBuiltAgainLiesInReadingOrder)
{
    if (!ITEMS_IN_POOL)
        GTEST_SKIP() << "under the address sanitizer every item is made apart";
    std::mt19937 rnd(5);
    auto build = [](unsigned n) {
        musicItem* head = new timeChangeObj(4, 4);
        musicItem* last = head;
        for (unsigned i = 1; i < n; i++) {
            musicItem* m = i % 5 ? static_cast<musicItem*>(new noteObj(C, quarter, 0, 5)) : new barLineObj(0);
            last->Pnext = m;
            last = m;
        }
        return head;
    };
    // A melody freed item by item in random order, then one built anew.
    std::vector<musicItem*> items;
    for (musicItem* p = build(100000); p; p = p->Pnext)
        items.push_back(p);
    for (musicItem* p : items)
        p->Pnext = nullptr;
    std::shuffle(items.begin(), items.end(), rnd);
    for (musicItem* p : items)
        delete p;
    std::unique_ptr<musicItem> again(build(100000));
    std::vector<void*> order;
    for (musicItem* p = again.get(); p; p = p->Pnext)
        order.push_back(p);
    EXPECT_LE(jumps(order), 100000 / (perBlock / 2));
    // Copies are made in order too.
    std::unique_ptr<musicItem> copy(copyList(again.get()));
    order.clear();
    for (musicItem* p = copy.get(); p; p = p->Pnext)
        order.push_back(p);
    EXPECT_LE(jumps(order), 100000 / (perBlock / 2));
}

} // namespace
