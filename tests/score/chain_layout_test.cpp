// SPDX-License-Identifier: GPL-3.0-or-later
// Laying a scattered chain out again: the same melody, the bar lines' back
// links, the pointers that follow their items.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "score/chain_layout.h"
#include "score/item_pool.h"
#include "tests/support/melody_text.h"

namespace {

// The items of text made in random order, then linked in reading order: the
// layout of a melody that edits placed item by item here and there.
musicItem* scatteredChain(const std::string& text, unsigned seed)
{
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        tokens.push_back(t);
    std::vector<size_t> order(tokens.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::vector<musicItem*> items(tokens.size());
    for (size_t i : order)
        items[i] = itemOf(tokens[i]);
    for (size_t i = 0; i + 1 < items.size(); i++)
        items[i]->Pnext = items[i + 1];
    items[0]->remapBars();
    return items[0];
}

std::string longText(unsigned bars)
{
    std::string t = "k2 3/4";
    for (unsigned b = 0; b < bars; b++)
        t += b % 3 ? " C4q ~ C4q #F5 F5e. Rs |" : " k-1 6/8 bE4 E4e Re D5q. |2";
    return t;
}

TEST(ChainLayout, AScatteredChainIsLaidOutAgainAsItWas)
{
    std::string text = longText(1500);  // about 9,000 items
    musicItem* first = scatteredChain(text, 1);
    ASSERT_TRUE(chainScattered(first));
    unsigned n = first->numItems();
    // A stale back link is set as remapBars sets it.
    barLineObj* bar = first->nextBar()->nextBar();
    bar->prev = first;

    std::unique_ptr<musicItem> outside(itemOf("C4q"));
    musicItem* a = (*first)[10];
    musicItem* b = (*first)[n - 1];
    musicItem* c = outside.get();
    musicItem* d = nullptr;
    musicItem** const follow[] = {&a, &b, &c, &d};
    musicItem* again = relayChain(first, follow, 4);
    std::unique_ptr<musicItem> owner(again);

    EXPECT_EQ(textOf(again), text);
    EXPECT_EQ(chainFault(again), "");
    EXPECT_TRUE(barsLinked(again));
    EXPECT_EQ(a, (*again)[10]);
    EXPECT_EQ(b, (*again)[n - 1]);
    EXPECT_EQ(c, outside.get());
    EXPECT_EQ(d, nullptr);
#if ITEMS_IN_POOL
    EXPECT_FALSE(chainScattered(again));
#endif
}

TEST(ChainLayout, TheMarksOfNotationAreLaidOutWithTheirValues)
{
    std::string text = "k-1m 6/8";
    for (unsigned b = 0; b < 1000; b++)
        text += b % 2 ? " |[p E12/1 \"Dm7/C\" L-:Hal T3:2e D4e D4e D4e D4q. |]" : " L_:lo Rq. \"A7\" C4q. |";
    musicItem* first = scatteredChain(text, 3);
    ASSERT_TRUE(chainScattered(first));
    musicItem** const follow[] = {&first};
    musicItem* again = relayChain(first, follow, 1);
    std::unique_ptr<musicItem> owner(again);
    EXPECT_EQ(textOf(again), text);
    EXPECT_EQ(chainFault(again), "");
#if ITEMS_IN_POOL
    EXPECT_FALSE(chainScattered(again));
#endif
}

// An item of a kind that no copy is made of: the copy fails there as it does
// when memory runs out.
struct uncopiedObj : musicItem {
    classType type() override { return Tdot; }
    void fileWrite(std::ostream&) override {}
};

TEST(ChainLayout, AFailedCopyLeavesTheChainAndItsPointersAsTheyWere)
{
    musicItem* first = scatteredChain(longText(1500), 3);
    ASSERT_TRUE(chainScattered(first));
    unsigned n = first->numItems();
    musicItem* odd = new uncopiedObj;
    (*first)[n - 2]->insAfter(odd);
    std::unique_ptr<musicItem> owner(first);

    // One pointer on an item copied before the failure, one on the last.
    musicItem* a = (*first)[10];
    musicItem* b = (*first)[n];
    musicItem** const follow[] = {&a, &b};
    EXPECT_EQ(relayChain(first, follow, 2), first);
    EXPECT_EQ(a, (*first)[10]);
    EXPECT_EQ(b, (*first)[n]);
    EXPECT_EQ((*first)[n - 1], odd);
    EXPECT_EQ(first->numItems(), n + 1);
    // The pointers still name live items of the chain.
    EXPECT_EQ(a->type(), (*first)[10]->type());
    EXPECT_EQ(b->next(), nullptr);
}

TEST(ChainLayout, ShortChainsAreLeftAsTheyLie)
{
    std::unique_ptr<musicItem> first(scatteredChain(longText(100), 2));
    EXPECT_FALSE(chainScattered(first.get()));
    EXPECT_FALSE(chainScattered(nullptr));
}

} // namespace
