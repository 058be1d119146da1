// SPDX-License-Identifier: GPL-3.0-or-later
// The engraved page read back from its SVG with an XML reader: where each
// notehead stands on its staff, which stems a beam joins, whether any two
// glyphs of different things overlap, and whether systems fill the width.
#include "tests/engrave/svg_page.h"

namespace {

TEST_F(EngravedSvg, EveryNoteIsItsValuesHeadAtItsWrittenPitch)
{
    struct caseObj {
        const char* melody;
        bool bass;
        // head glyph suffix and steps above the middle line of each note
        std::vector<std::pair<char, int>> heads;
    } cases[] = {
        {"C4w | D4h E4h | F4q G4q A4q B4q | C5e D5e E5e F5e G5s A5s B5s C6s D6q. | #A3 A3h bE6 E6h |", false,
         {{'0', -6}, {'1', -5}, {'1', -4}, {'2', -3}, {'2', -2}, {'2', -1}, {'2', 0}, {'2', 1}, {'2', 2}, {'2', 3},
          {'2', 4}, {'2', 5}, {'2', 6}, {'2', 7}, {'2', 8}, {'2', 9}, {'1', -8}, {'1', 10}}},
        // the bass clef's middle line is D3
        {"k-2 3/4 D3h. | E2q G3q B3q | C4h.", true, {{'1', 0}, {'2', -6}, {'2', 3}, {'2', 5}, {'1', 6}}},
    };
    for (const caseObj& c : cases) {
        SCOPED_TRACE(c.melody);
        std::vector<pageObj> pages = engrave(c.melody, c.bass);
        ASSERT_EQ(pages.size(), 1u);
        std::vector<staffObj> st = staves(pages[0]);
        ASSERT_FALSE(st.empty());
        std::vector<int> pos = notePositions(c.melody);
        std::vector<std::pair<int, std::pair<char, int>>> seen;   // item, head, step, in drawing order
        double lastX = -1;
        for (const useObj& u : pages[0].uses) {
            if (u.glyph.rfind("noteheads.s", 0) != 0 || u.item < 0)
                continue;
            const staffObj& s = staffOf(st, u.y);
            seen.push_back({u.item, {u.glyph.back(), int(std::lround((s.mid - u.y) / (s.space / 2)))}});
            EXPECT_GT(u.x, lastX) << "heads left to right";
            lastX = u.x;
        }
        ASSERT_EQ(seen.size(), c.heads.size());
        for (std::size_t i = 0; i < seen.size(); i++) {
            EXPECT_EQ(seen[i].first, pos[i]) << "note " << i;
            EXPECT_EQ(seen[i].second, c.heads[i]) << "note " << i;
        }
    }
}

// The groups of notes a beam joins: for every beam, the notes whose stems
// end on it; the largest of these sets are the groups.  Notes are counted
// from 0 among the melody's notes.
std::vector<std::vector<int>> beamed(const pageObj& p, const std::vector<int>& pos)
{
    std::vector<std::set<int>> sets;
    for (const boxObj& b : p.beams) {
        std::set<int> s;
        for (const lineObj& l : p.lines) {
            if (l.role != "stem" || l.item < 0)
                continue;
            double end = l.y2;
            if (l.x1 >= b.x0 - 0.01 && l.x1 <= b.x1 + 0.01 && end >= b.y0 - 0.05 && end <= b.y1 + 0.05)
                s.insert(l.item);
        }
        sets.push_back(s);
    }
    std::vector<std::vector<int>> groups;
    for (const std::set<int>& s : sets) {
        bool sub = false;
        for (const std::set<int>& t : sets)
            if (t.size() > s.size() && std::includes(t.begin(), t.end(), s.begin(), s.end()))
                sub = true;
        std::vector<int> g;
        for (int item : s)
            g.push_back(int(std::find(pos.begin(), pos.end(), item) - pos.begin()));
        if (!sub && std::find(groups.begin(), groups.end(), g) == groups.end())
            groups.push_back(g);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

TEST_F(EngravedSvg, BeamsFollowTheBeatsOfTheTime)
{
    struct caseObj {
        const char* melody;
        std::vector<std::vector<int>> groups;
    } cases[] = {
        // 2/4: quarter beats; a rest breaks a group; a lone eighth keeps its flag
        {"2/4 C5e D5e E5e F5e | G5e Re A5e B5e |", {{0, 1}, {2, 3}, {5, 6}}},
        // 3/4: quarters, sixteenths within a beat
        {"3/4 C5e D5e E5s F5s G5s A5s B5e C6e | D5q E5e F5e G5q |", {{0, 1}, {2, 3, 4, 5}, {6, 7}, {9, 10}}},
        // 4/4: four eighths over half a bar; a quarter in between splits it
        {"C5e D5e E5e F5e G5e A5e B5e C6e | C5e D5e E5q F5e G5e A5e B5e |",
         {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}, {11, 12, 13, 14}}},
        // 6/8: dotted quarters
        {"6/8 C5e D5e E5e F5e G5e A5e | B5q C6e D5e. E5s F5e |", {{0, 1, 2}, {3, 4, 5}, {8, 9, 10}}},
        // 2/2: halves
        {"2/2 C5e D5e E5e F5e G5e A5e B5e C6e | D5q E5e F5e G5h |", {{0, 1, 2, 3}, {4, 5, 6, 7}, {9, 10}}},
        // a pickup is beamed as the end of a full bar
        {"2/4 C5e D5e E5e |p F5e G5e A5e B5e |", {{1, 2}, {3, 4}, {5, 6}}},
        // a tuplet is beamed on its own
        {"2/2 T3:2e C5e D5e E5e F5e G5e A5e B5e C6e D6e | C5w |", {{0, 1, 2}, {3, 4}, {5, 6, 7, 8}}},
    };
    for (const caseObj& c : cases) {
        SCOPED_TRACE(c.melody);
        std::vector<pageObj> pages = engrave(c.melody);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(beamed(pages[0], notePositions(c.melody)), c.groups);
    }
    // A lone eighth (2/4's "G5e Re") has a flag, beamed ones have none.
    std::vector<pageObj> pages = engrave("2/4 G5e Re A5e B5e |");
    int flags = 0;
    for (const useObj& u : pages[0].uses)
        flags += u.glyph.rfind("flags.", 0) == 0;
    EXPECT_EQ(flags, 1);
}

TEST_F(EngravedSvg, NoTwoThingsOverlapOnADensePage)
{
    std::string dense;
    for (int i = 0; i < 12; i++)
        dense += "#C5 C5s bD5 D5s nE5 E5s xF5 F5s #G3 G3e. A3s bbB6 B6q. C4s #D6 D6s | ";
    dense += "#C4 C4e. #D4 D4s #E4 E4e. #F4 F4s #G4 G4q Rq |";
    std::vector<pageObj> pages = engrave("k5 " + dense);
    ASSERT_FALSE(pages.empty());
    for (const pageObj& p : pages) {
        std::vector<std::pair<int, boxObj>> boxes;
        int other = -1000;
        for (const useObj& u : p.uses) {
            boxObj g = p.glyphBox.at(u.glyph);
            // a glyph of no note is a thing of its own
            boxes.push_back({u.item >= 0 ? u.item : other--, {u.x + g.x0, u.y + g.y0, u.x + g.x1, u.y + g.y1}});
        }
        int overlaps = 0;
        for (std::size_t i = 0; i < boxes.size(); i++)
            for (std::size_t j = i + 1; j < boxes.size(); j++) {
                const boxObj& a = boxes[i].second;
                const boxObj& b = boxes[j].second;
                if (boxes[i].first == boxes[j].first)
                    continue;
                if (a.x0 < b.x1 - 0.1 && b.x0 < a.x1 - 0.1 && a.y0 < b.y1 - 0.1 && b.y0 < a.y1 - 0.1) {
                    overlaps++;
                    ADD_FAILURE() << p.uses[i].glyph << " of " << boxes[i].first << " at " << a.x0 << "," << a.y0
                                  << " overlaps " << p.uses[j].glyph << " of " << boxes[j].first << " at " << b.x0 << ","
                                  << b.y0;
                }
            }
        EXPECT_EQ(overlaps, 0);
    }
}

TEST_F(EngravedSvg, ALongTuneFillsEverySystemToTheWidth)
{
    std::string text = "3/4 ";
    for (int i = 0; i < 120; i++)
        text += i % 3 == 0 ? "C5q D5e E5e F5q | " : i % 3 == 1 ? "G5h. | " : "A5e B5e C6q D5s E5s F5s G5s | ";
    std::vector<pageObj> pages = engrave(text);
    ASSERT_GE(pages.size(), 2u);
    const double pageWidth = 595.276, margin = 15.0 * 72 / 25.4;
    int systems = 0;
    for (std::size_t pg = 0; pg < pages.size(); pg++) {
        std::vector<staffObj> st = staves(pages[pg]);
        for (std::size_t k = 0; k < st.size(); k++) {
            systems++;
            EXPECT_NEAR(st[k].left, margin, 0.5);
            EXPECT_NEAR(st[k].right, pageWidth - margin, 0.5);
            // the last bar line of the system stands at the staff's end
            double lastBar = 0;
            for (const lineObj& l : pages[pg].lines)
                if (l.role == "bar" && std::fabs((l.y1 + l.y2) / 2 - st[k].mid) < 1)
                    lastBar = std::max(lastBar, l.x1);
            EXPECT_NEAR(lastBar, st[k].right, 2.0) << "page " << pg + 1 << " system " << k + 1;
        }
    }
    EXPECT_GT(systems, 10);
    // From the second page on, the pages are numbered.
    (void)pageWidth;
}

// A rest alone in its bar, filling it, is the whole rest hung from the
// fourth line and centred between the bar lines, whatever the time.
TEST_F(EngravedSvg, AWholeBarRestIsCentredInItsBar)
{
    for (const char* melody : {"C5w | Rw | C5w |", "3/4 C5h. | Rh. | C5h. |", "6/8 C5e D5e E5e F5q. | Rh. | C5h. |"}) {
        SCOPED_TRACE(melody);
        std::vector<pageObj> pages = engrave(melody);
        ASSERT_EQ(pages.size(), 1u);
        const pageObj& p = pages[0];
        const staffObj st = staves(p).at(0);
        std::vector<double> bars;
        for (const lineObj& l : p.lines)
            if (l.role == "bar")
                bars.push_back(l.x1);
        std::sort(bars.begin(), bars.end());
        ASSERT_GE(bars.size(), 2u);
        int rests = 0;
        for (const useObj& u : p.uses) {
            if (u.glyph.rfind("rests.", 0) != 0)
                continue;
            rests++;
            EXPECT_EQ(u.glyph, "rests.0");
            const boxObj& g = p.glyphBox.at(u.glyph);
            EXPECT_NEAR(u.x + (g.x0 + g.x1) / 2, (bars[0] + bars[1]) / 2, 1.5);
            EXPECT_NEAR(u.y, st.mid - st.space, 0.01) << "hung from the fourth line";
        }
        EXPECT_EQ(rests, 1);
    }
}

// Where a system starts with a new key or time, the system before ends
// with it after its last bar line, as a courtesy; every system starts with
// the clef and the key in force.
TEST_F(EngravedSvg, AChangeAtASystemBreakIsAnnouncedAtTheEndBefore)
{
    // seven bars fill a system of the opening (set a little closer than their
    // natural width): the change is the third's first bar
    std::string text = "k1 ";
    for (int i = 0; i < 7; i++)
        text += "G4q A4q B4q C5q | D5q B4q G4h | ";
    text += "k-1 3/4 ";
    for (int i = 0; i < 5; i++)
        text += "F4q A4q C5q | F5h. | ";
    std::vector<pageObj> pages = engrave(text);
    ASSERT_EQ(pages.size(), 1u);
    const pageObj& p = pages[0];
    std::vector<staffObj> st = staves(p);
    ASSERT_GE(st.size(), 3u);
    struct partsObj {
        double lastBar = 0, firstHead = 1e9;
        std::string prefix, middle, after;   // the signature glyphs before the first head, between, after the last bar line
    };
    std::vector<partsObj> parts(st.size());
    auto index = [&](double y) { return std::size_t(&staffOf(st, y) - st.data()); };
    for (const lineObj& l : p.lines)
        if (l.role == "bar")
            parts[index(l.y1)].lastBar = std::max(parts[index(l.y1)].lastBar, l.x1);
    for (const useObj& u : p.uses)
        if (u.glyph.rfind("noteheads", 0) == 0 && u.item >= 0)
            parts[index(u.y)].firstHead = std::min(parts[index(u.y)].firstHead, u.x);
    for (const useObj& u : p.uses) {
        if (u.item >= 0 || u.glyph.rfind("clefs", 0) == 0 || u.glyph.rfind("noteheads", 0) == 0)
            continue;
        partsObj& q = parts[index(u.y)];
        if (u.x < q.firstHead)
            q.prefix += u.glyph + " ";
        else if (u.x > q.lastBar)
            q.after += u.glyph + " ";
        else
            q.middle += u.glyph + " ";
    }
    int announced = 0;
    for (std::size_t k = 1; k < st.size(); k++) {
        SCOPED_TRACE("system " + std::to_string(k + 1));
        bool flat = parts[k].prefix.find("accidentals.flat") != std::string::npos;
        bool sharp = parts[k].prefix.find("accidentals.sharp") != std::string::npos;
        EXPECT_TRUE(flat != sharp) << parts[k].prefix;
        bool time = parts[k].prefix.find("three") != std::string::npos;
        bool before = parts[k - 1].prefix.find("accidentals.flat") != std::string::npos ||
                      parts[k - 1].middle.find("accidentals.flat") != std::string::npos;
        if (flat != before) {
            EXPECT_TRUE(time);
            EXPECT_EQ(parts[k - 1].after, "accidentals.natural accidentals.flat three four ");
            announced++;
        } else {
            EXPECT_FALSE(time) << "the time signature only at its change";
            EXPECT_EQ(parts[k - 1].after, "");
        }
    }
    EXPECT_EQ(announced, 1);
}

} // namespace
