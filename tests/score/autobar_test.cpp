// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/items.h"
#include "tests/support/melody_text.h"

namespace {

struct AutoBar : ::testing::Test {
    static std::vector<std::string> said;
    static void collect(const char* text) { said.push_back(text); }
    musicMessageHook savedHook = nullptr;
    timeChangeObj savedTime;
    void SetUp() override
    {
        said.clear();
        savedHook = musicMessage;
        musicMessage = collect;
        savedTime = current_time;
    }
    void TearDown() override
    {
        musicMessage = savedHook;
        current_time = savedTime;
    }
    // Bars the whole chain in the given time; checks the chain and the count.
    std::string bar(const char* time, const char* chain, int* changes = nullptr, int* added = nullptr)
    {
        unsigned b, n;
        std::sscanf(time, "%u/%u", &b, &n);
        current_time.set(b, n);
        musicItem* m = chainOf(chain);
        unsigned numNotes = m->numItems();
        unsigned before = numNotes;
        int c = m->autoBar(m, numNotes);
        if (changes)
            *changes = c;
        if (added)
            *added = int(numNotes) - int(before);
        EXPECT_EQ(chainFault(m, &numNotes), "") << chain;
        std::string text = textOf(m);
        delete m;
        return text;
    }
};
std::vector<std::string> AutoBar::said;

TEST_F(AutoBar, KeepsPlainBarLinesWhereTheTimePutsThem)
{
    struct { const char* time; const char* chain; const char* result; int changes; int added; } cases[] = {
        {"4/4", "C4q C4q C4q C4q", "C4q C4q C4q C4q |", 1, 1},
        {"4/4", "C4q C4q C4q C4q | C4q", "C4q C4q C4q C4q | C4q", 0, 0},
        {"4/4", "C4h. C4h", "C4h. C4q ~ | C4q", 1, 3},
        {"3/4", "Rw", "Rh Rq | Rq", 1, 3},
        {"4/4", "C4h | C4h", "C4h C4h |", 2, 0},                 // a plain bar line inside a bar goes
        {"4/4", "C4h |2 C4h", "C4h |2 C4h", 0, 0},               // any other style stays
        {"4/4", "C4q C4q 3/4 C4q C4q C4q", "C4q C4q 3/4 C4q C4q C4q |", 1, 1},
        {"4/4", "C4h. C4q ~ C4q", "C4h. C4q ~ | C4q", 1, 1},     // the bar line goes after the tie
        {"4/4", "C4h. C4q ~ | C4q", "C4h. C4q ~ | C4q", 0, 0},
        {"4/4", "C4w | | C4q", "C4w | | C4q", 0, 0},             // after a bar line that closes a bar
        {"4/4", "k-3 4/4 #F5", "k-3 4/4 #F5", 0, 0},
        {"6/8", "C4q. C4q. C4q. C4q.", "C4q. C4q. | C4q. C4q. |", 2, 2},
        {"2/4", "C4w", "C4h ~ | C4h |", 2, 4},      // the last piece completes its bar
        {"2/4", "C4w C4q", "C4h ~ | C4h | C4q", 2, 4},
        {"4/4", "C4h C4q. C4q.", "C4h C4q. C4e ~ | C4q", 1, 3},
        {"3/8", "C4h", "C4q. ~ | C4e", 1, 3},
        {"4/4", "C4q | C4q k2 C4h", "C4q C4q k2 C4h |", 2, 0},
        // over the bar end by less than a sixty-fourth: the bar ends there
        {"4/4", "Rh Rq C4e..... C4x Rq", "Rh Rq C4e..... C4x | Rq", 1, 1},
        {"4/4", "Rh Rq C4e..... C4x ~ C4q", "Rh Rq C4e..... C4x ~ | C4q", 1, 1},
        {"4/4", "Rh Rq C4e..... C4x | Rq", "Rh Rq C4e..... C4x | Rq", 0, 0},
        {"4/4", "C4h. C4e..... Ro. Rq", "C4h. C4e..... Ro. | Rq", 1, 1},
    };
    for (auto& c : cases) {
        int changes = -1, added = -1;
        EXPECT_EQ(bar(c.time, c.chain, &changes, &added), c.result) << c.time << " " << c.chain;
        EXPECT_EQ(changes, c.changes) << c.time << " " << c.chain;
        EXPECT_EQ(added, c.added) << c.time << " " << c.chain;
    }
    EXPECT_TRUE(said.empty());
}

// A second pass over a barred chain changes nothing, also where bars cannot
// be bracketed exactly and come out slightly long (the melody must not grow
// with every edit).
TEST_F(AutoBar, SecondPassChangesNothing)
{
    const char* odd = "C4w. Rw C4h. ~ C4w Rq. C4e. Rs C4q Rq Rq Rq C4x. C4x. Ro. Ro Ro C4e";
    struct { const char* time; const char* chain; } cases[] = {
        {"4/4", "C4h. C4h C4w. Rw Re C4q.. ~ C4e"}, {"4/4", "Rq 3/4 C4w ~ C4h. 6/8 Rw Rq"},
        {"4/4", "C4w. ~ C4w. ~ C4w."},             {"4/4", odd},
        {"3/7", "Rq Rq Rq Rq Rq Rq"},              {"3/7", "C4q C4q C4q C4q C4q C4q"},
        {"3/7", odd}, {"5/9", odd}, {"1/3", odd}, {"7/5", odd}, {"99/255", odd}, {"1/65", odd},
        {"255/255", odd}, {"4/4", "3/7 Rq Rq Rq 5/9 C4h C4h 4/4 Ro. C4q"},
    };
    for (auto& c : cases) {
        std::string once = bar(c.time, c.chain);
        said.clear();
        int changes = -1;
        EXPECT_EQ(bar(c.time, once.c_str(), &changes), once) << c.time << " " << c.chain;
        EXPECT_EQ(changes, 0) << c.time << " " << c.chain;
        EXPECT_TRUE(said.empty() || std::string(c.time) == "1/65") << c.time << " " << c.chain;
    }
}

// Barring from a bar line inside the melody (the staff's window start) counts
// a new bar there and links new bar lines to the ones before them.
TEST_F(AutoBar, FromABarLineInsideTheMelody)
{
    current_time.set(4, 4);
    musicItem* m = chainOf("C4w | C4h C4h C4h | C4h C4w");
    unsigned numNotes = m->numItems();
    EXPECT_EQ((*m)[1]->autoBar(m, numNotes), 4);
    EXPECT_EQ(textOf(m), "C4w | C4h C4h | C4h C4h | C4w |");
    EXPECT_EQ(chainFault(m, &numNotes), "");
    delete m;

    // and from an item that is neither (the back links are still right)
    m = chainOf("C4w | C4h Rq Rq C4h C4h | C4w");
    numNotes = m->numItems();
    EXPECT_EQ((*m)[3]->autoBar(m, numNotes), 3);
    EXPECT_EQ(textOf(m), "C4w | C4h Rq Rq C4h | C4h C4h ~ | C4h");
    EXPECT_EQ(chainFault(m, &numNotes), "");
    delete m;

    // a bar line removed there hands its back link on
    m = chainOf("C4w | C4h Rq | Rq C4h | C4w");
    numNotes = m->numItems();
    EXPECT_EQ((*m)[3]->autoBar(m, numNotes), 2);
    EXPECT_EQ(textOf(m), "C4w | C4h Rq Rq C4h | C4w |");
    EXPECT_EQ(chainFault(m, &numNotes), "");
    delete m;
}

// Bars shorter than a sixty-fourth hold one sixty-fourth each; the pass ends
// and says once that the measure cannot be bracketed.
TEST_F(AutoBar, BarsShorterThanTheShortestValue)
{
    for (const char* time : {"1/65", "1/255", "1/128", "2/255"}) {
        said.clear();
        int changes = 0;
        std::string r = bar(time, "C4q Re", &changes);
        EXPECT_EQ(r, "C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | "
                     "C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x ~ | C4x | Rx | Rx | Rx | Rx | Rx | Rx | Rx | Rx |")
            << time;
        ASSERT_EQ(said.size(), 1u) << time;
        EXPECT_EQ(said[0], "Unable to bracket measure correctly.");
    }
    // a time signature item of such a bar inside the melody
    said.clear();
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += " Rx |";
    EXPECT_EQ(bar("4/4", "C4w 1/255 Rq"), "C4w | 1/255" + sixteen);
    EXPECT_EQ(said.size(), 1u);
}

// Bars that are no multiple of a sixty-fourth come out slightly long; the
// pass still ends with a sound chain and says so once, however many bars it
// could not bracket.
TEST_F(AutoBar, BarsThatCannotBeBracketed)
{
    for (const char* time : {"3/7", "5/9", "1/3", "7/5", "99/255", "4/4"}) {
        said.clear();
        bar(time, "C4w. Rw C4h. ~ C4w Rq. C4e. Rs C4q 1/65 C4q 4/3 Rw Rw 1/255 Re");
        ASSERT_EQ(said.size(), 1u) << time;
        EXPECT_EQ(said[0], "Unable to bracket measure correctly.");
    }
    // the hook is the caller's again, and a split on its own still tells
    said.clear();
    restObj r(quarter, 0);
    r.setf256(3);
    EXPECT_EQ(said.size(), 1u);
}

TEST_F(AutoBar, LongUnbarredMelody)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += i % 3 ? "C4q. " : "Rh ";
    int changes = 0;
    std::string r = bar("4/4", text.c_str(), &changes);
    EXPECT_GT(changes, 5000);
}

}  // namespace
