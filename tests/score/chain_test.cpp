// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "score/items.h"
#include "tests/support/melody_text.h"

namespace {

// Checks the linked chain of melody items: counting, stepping, finding a predecessor, editing, and
// the back link each bar line keeps to the bar line before it, or to the head when there is none.
// The tests write melodies as short texts, edit the chain, then compare textOf with the expected
// text or let chainFault check the links. Plain edits such as insAfter and delAfter are paired
// with insAdj after linking a bar line in and delAdj before taking one out. The fixture owns one
// chain through its head.
struct Chain : ::testing::Test {
    musicItem* first = nullptr;
    // Call this once per test: a second call would drop the first chain without releasing it.
    void use(const char* text) { first = chainOf(text); }
    // Counts from the head on each call, so an index names a different item after an insertion or
    // deletion before it.
    musicItem* at(unsigned n) { return (*first)[n]; }
    // Deleting the head releases what is linked behind it, so first must stay the head and tests
    // delete only chains they made apart.
    ~Chain() override { delete first; }
};

TEST_F(Chain, CountingIndexingAndStepping)
{
    use("k0 4/4 C4q ~ C4q | Rh | |2 E4w");
    EXPECT_EQ(first->numItems(), 10u);
    EXPECT_EQ(at(9)->numItems(), 1u);
    EXPECT_EQ(at(0), first);
    EXPECT_EQ(at(10), nullptr);
    EXPECT_EQ(at(400), nullptr);
    EXPECT_EQ(first->getLast(), at(9));
    EXPECT_EQ(at(9)->getLast(), at(9));

    EXPECT_EQ(first->nextBar(), at(5));
    EXPECT_EQ(at(5)->nextBar(), at(7));        // a bar line never finds itself
    EXPECT_EQ(at(7)->nextBar(), at(8));
    EXPECT_EQ(at(8)->nextBar(), nullptr);

    // Counts the items strictly between this one and the next bar line: from index 0 to the bar
    // line at 5 lie items 1 to 4, hence 4.
    EXPECT_EQ(first->numToBar(), 4);
    EXPECT_EQ(at(4)->numToBar(), 0);           // directly before a bar line
    EXPECT_EQ(at(5)->numToBar(), 1);
    EXPECT_EQ(at(8)->numToBar(), 1);           // up to the end
}

TEST_F(Chain, CountToTheNextBarStopsAt255)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Rq ";
    use((text + "|").c_str());
    EXPECT_EQ(first->numToBar(), 255);
    // The bar line is at index 300, so items 45 to 299 follow index 44, exactly 255; one step
    // further gives 254, the first count below the limit.
    EXPECT_EQ(at(44)->numToBar(), 255);
    EXPECT_EQ(at(45)->numToBar(), 254);
}

TEST_F(Chain, Predecessor)
{
    use("C4q D4q | E4q | | F4q G4q");
    EXPECT_EQ(at(1)->prev(first), first);
    EXPECT_EQ(first->prev(first), nullptr);
    for (unsigned i = 1; i < 8; ++i)
        EXPECT_EQ(at(i)->prev(first), at(i - 1)) << i;
    // a bar line followed by another bar line
    EXPECT_EQ(at(4)->prev(first), at(3));
    // an item of another chain has no predecessor here
    musicItem* other = chainOf("C4q D4q");
    // D4q has a predecessor in its own chain, but the search runs in the chain of the head passed
    // in.
    EXPECT_EQ(other->next()->prev(first), nullptr);
    delete other;
}

TEST_F(Chain, PredecessorSurvivesAStaleBackLink)
{
    use("C4q D4q | E4q | F4q");
    // A walk begun at this link would start at index 5 and never meet index 3, so prev must still
    // find the item when the link misleads it.
    static_cast<barLineObj*>(at(4))->prev = at(5);      // points past the item
    EXPECT_EQ(at(3)->prev(first), at(2));
}

TEST_F(Chain, RemapBars)
{
    use("C4q | D4q | | E4q");
    for (unsigned i : {1u, 3u, 4u})
        static_cast<barLineObj*>(at(i))->prev = nullptr;
    first->remapBars();
    EXPECT_EQ(chainFault(first), "");
    EXPECT_EQ(static_cast<barLineObj*>(at(1))->prev, first);
    EXPECT_EQ(static_cast<barLineObj*>(at(4))->prev, at(3));

    musicItem* barHead = chainOf("| C4q |");
    barHead->remapBars();
    // A bar line at the head has nothing before it and links to itself; the next bar line then
    // links to it both as head and as previous bar line.
    EXPECT_EQ(static_cast<barLineObj*>(barHead)->prev, barHead);
    EXPECT_EQ(static_cast<barLineObj*>((*barHead)[2])->prev, barHead);
    delete barHead;
}

TEST_F(Chain, InsertReplaceDelete)
{
    use("C4q D4q");
    first->getLast()->insAfter(chainOf("E4q F4q G4q"));
    EXPECT_EQ(textOf(first), "C4q D4q E4q F4q G4q");
    // Inserting in the middle keeps the tail: D4q follows the last inserted item, the tie.
    first->insAfter(chainOf("Rq ~"));
    EXPECT_EQ(textOf(first), "C4q Rq ~ D4q E4q F4q G4q");
    first->insAfter(nullptr);
    EXPECT_EQ(first->numItems(), 7u);

    // Only the one item after first, the rest, is replaced; the tie behind it stays linked.
    first->repAfter(new noteObj(A, half, 1, 3));
    EXPECT_EQ(textOf(first), "C4q A3h. ~ D4q E4q F4q G4q");
    first->getLast()->delAfter();
    EXPECT_EQ(first->numItems(), 7u);
    first->delAfter();
    EXPECT_EQ(textOf(first), "C4q ~ D4q E4q F4q G4q");
    first->delAfter(0u);
    EXPECT_EQ(first->numItems(), 6u);
    first->delAfter(2u);
    EXPECT_EQ(textOf(first), "C4q E4q F4q G4q");
    // A count larger than what follows removes just the items there are, here F4q and G4q.
    at(1)->delAfter(10u);
    EXPECT_EQ(textOf(first), "C4q E4q");
}

TEST(ChainDeath, ReplacingBySeveralItemsIsAnInternalError)
{
    musicItem* first = chainOf("C4q D4q");
    // The statement runs in a child process, so the chain here is unchanged and is still deleted
    // below.
    EXPECT_EXIT(first->repAfter(chainOf("E4q F4q")), ::testing::ExitedWithCode(3),
                "Abnormal program termination");
    delete first;
}

TEST(ChainDeath, LinkingABarLineOfAnotherChainIsAnInternalError)
{
    musicItem* first = chainOf("C4q | D4q");
    // Never linked into the chain, so a walk from first cannot come upon it.
    barLineObj stray(0);
    EXPECT_EXIT(stray.insAdj(first), ::testing::ExitedWithCode(3), "Abnormal program termination");
    delete first;
}

TEST_F(Chain, Cut)
{
    struct { const char* chain; unsigned from, n; const char* left; const char* taken; } cases[] = {
        {"C4q D4q E4q F4q", 0, 2, "C4q F4q", "D4q E4q"},
        {"C4q D4q E4q F4q", 1, 2, "C4q D4q", "E4q F4q"},
        {"C4q D4q E4q F4q", 0, 3, "C4q", "D4q E4q F4q"},
        {"C4q D4q E4q F4q", 0, 9, "C4q", "D4q E4q F4q"},    // more than follow: all of them
        {"C4q D4q", 0, 0, "C4q D4q", ""},
        {"C4q D4q", 1, 1, "C4q D4q", ""},                  // nothing follows
    };
    for (auto& c : cases) {
        musicItem* m = chainOf(c.chain);
        musicItem* taken = (*m)[c.from]->cut(c.n);
        EXPECT_EQ(textOf(m), c.left) << c.chain << " from " << c.from << " n " << c.n;
        EXPECT_EQ(textOf(taken), c.taken);
        // The two parts are released separately, which works only if cut ended the left part and
        // the taken part at the right places.
        delete m;
        delete taken;
    }
}

// After a bar line is linked in, insAdj gives it and the next bar line the
// back links that remapBars would give.
TEST_F(Chain, BackLinksAfterLinkingABarLineIn)
{
    struct { const char* chain; unsigned after; } cases[] = {
        {"C4q D4q E4q F4q", 1},             // the only bar line
        {"C4q | D4q E4q | F4q", 2},         // between two
        {"C4q | D4q E4q | F4q", 5},         // the last one
        {"C4q | D4q | E4q | F4q", 6},       // the last of several
        {"C4q | D4q E4q | F4q", 0},         // the first of several
    };
    for (auto& c : cases) {
        musicItem* m = chainOf(c.chain);
        barLineObj* b = new barLineObj(0);
        (*m)[c.after]->insAfter(b);
        // The bar line must already be in the chain. In the second case it lands at index 3, takes
        // the bar line at 1 as its back link, and the old bar line, now at 5, must link to it.
        b->insAdj(m);
        EXPECT_EQ(chainFault(m), "") << c.chain << " after " << c.after;
        delete m;
    }
}

TEST_F(Chain, BackLinksBeforeUnlinkingABarLine)
{
    use("C4q | D4q | E4q | F4q");
    barLineObj* b = static_cast<barLineObj*>(at(3));
    // Must run while the bar line is still linked: the bar line at 5 takes over its link to the
    // one at 1, and would otherwise keep pointing at an item no longer in the chain.
    b->delAdj();
    at(2)->delAfter();
    EXPECT_EQ(chainFault(first), "");
    static_cast<barLineObj*>(at(1))->delAdj();
    first->delAfter();
    EXPECT_EQ(chainFault(first), "");
    EXPECT_EQ(static_cast<barLineObj*>(at(3))->prev, first);
}

TEST_F(Chain, CopyListSharesNothing)
{
    use("k-2 3/4 #F5 F5q. ~ | F5e Rq |7 C4o ~ C4o");
    musicItem* copy = copyList(first);
    EXPECT_EQ(textOf(copy), textOf(first));
    std::set<musicItem*> source;
    for (musicItem* p = first; p; p = p->next())
        source.insert(p);
    for (musicItem* p = copy; p; p = p->next())
        EXPECT_EQ(source.count(p), 0u);
    // copied bar lines still point into the source until remapped
    EXPECT_EQ(static_cast<barLineObj*>((*copy)[5])->prev, first);
    // Has to happen while the source is alive, since the copied back links point into it until
    // now.
    copy->remapBars();
    EXPECT_EQ(chainFault(copy), "");
    delete copy;

    EXPECT_EQ(_typeSwitch(nullptr), nullptr);
    musicItem* one = _typeSwitch(at(3));
    EXPECT_EQ(one->next(), at(4));          // a single copy keeps the link
    // Without this, deleting the copy would also release the rest of the source chain, which the
    // fixture deletes again.
    one->Pnext = nullptr;
    EXPECT_EQ(textOf(one), "F5q.");
    delete one;
}

}  // namespace
