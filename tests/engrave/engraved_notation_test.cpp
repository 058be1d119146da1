// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of notation on the engraved page, read back from its SVG:
// repeat bar lines, ending brackets, tuplet numbers and brackets, chord
// symbols, lyrics, pickup bars and bar numbers, key cancellations and the
// tempo mark.
#include "tests/engrave/svg_page.h"

namespace {

struct headObj {
    int item;
    boxObj box;
};

// The noteheads of a page, in drawing order.
std::vector<headObj> heads(const pageObj& p)
{
    std::vector<headObj> out;
    for (const useObj& u : p.uses)
        if (u.glyph.rfind("noteheads.s", 0) == 0 && u.item >= 0)
            out.push_back({u.item, p.boxOf(u)});
    return out;
}

const headObj& headOf(const std::vector<headObj>& hs, int item)
{
    for (const headObj& h : hs)
        if (h.item == item)
            return h;
    ADD_FAILURE() << "no head of item " << item;
    return hs.front();
}

std::vector<const textObj*> textsOf(const pageObj& p, const std::string& kind)
{
    std::vector<const textObj*> out;
    for (const textObj& t : p.texts)
        if (t.kind == kind)
            out.push_back(&t);
    return out;
}

double staffTop(const staffObj& s) { return s.mid - 2 * s.space; }
double staffBottom(const staffObj& s) { return s.mid + 2 * s.space; }

// The bar lines of a staff as one x each (the lines of a double or repeat
// bar line, within a space of each other, count once), left to right.
std::vector<double> barLines(const pageObj& p, const staffObj& s)
{
    std::vector<double> xs;
    for (const lineObj& l : p.lines)
        if (l.role == "bar" && std::fabs((l.y1 + l.y2) / 2 - s.mid) < 1)
            xs.push_back(l.x1);
    std::sort(xs.begin(), xs.end());
    std::vector<double> out;
    for (double x : xs)
        if (out.empty() || x - out.back() > s.space)
            out.push_back(x);
        else
            out.back() = x;
    return out;
}

// Repeat bar lines: thick and thin lines with two dots on the side of the
// repeated music; a both-sides bar line at a system's end is split, its end
// closing the system and its start opening the next after the clef.
TEST_F(EngravedSvg, RepeatBarLinesFaceTheRepeatedMusic)
{
    {
        std::vector<pageObj> pages = engrave("C5q D5q E5q F5q |[ G4q A4q B4q C5q |] D5w |");
        ASSERT_EQ(pages.size(), 1u);
        const pageObj& p = pages[0];
        const staffObj st = staves(p).at(0);
        // from left to right, the things of the two repeat signs: thin or thick lines and dot pairs
        std::vector<std::pair<double, std::string>> seq;
        for (const lineObj& l : p.lines)
            if (l.role == "bar")
                seq.push_back({l.x1, l.width > st.space * 0.3 ? "thick" : "thin"});
        for (const useObj& u : p.uses)
            if (u.glyph == "dots.dot" && u.item < 0 && std::fabs(u.y - (st.mid - st.space / 2)) < 0.01)
                seq.push_back({p.boxOf(u).x0, "dots"});
        std::sort(seq.begin(), seq.end());
        std::string order;
        for (auto& s : seq)
            order += s.second + " ";
        // the start, the end, the final bar line
        EXPECT_EQ(order, "thick thin dots dots thin thick thin thick ");
        // and two dots each, in the second and third spaces
        int low = 0;
        for (const useObj& u : p.uses)
            low += u.glyph == "dots.dot" && u.item < 0 && std::fabs(u.y - (st.mid + st.space / 2)) < 0.01;
        EXPECT_EQ(low, 2);
    }
    std::string text;
    for (int i = 0; i < 40; i++)
        text += std::string("C5s D5s E5s F5s G5s A5s B5s C6s D6q E5q ") + (i < 39 ? "|][ " : "|] ");
    std::vector<pageObj> pages = engrave(text);
    ASSERT_FALSE(pages.empty());
    const pageObj& p = pages[0];
    std::vector<staffObj> st = staves(p);
    ASSERT_GE(st.size(), 3u);
    for (std::size_t k = 0; k < st.size(); k++) {
        SCOPED_TRACE("system " + std::to_string(k + 1));
        double firstHead = 1e9;
        for (const headObj& h : heads(p))
            if (&staffOf(st, (h.box.y0 + h.box.y1) / 2) == &st[k])
                firstHead = std::min(firstHead, h.box.x0);
        std::vector<std::pair<double, std::string>> opening, closing;
        for (const lineObj& l : p.lines)
            if (l.role == "bar" && &staffOf(st, l.y1) == &st[k]) {
                std::string w = l.width > st[k].space * 0.3 ? "thick" : "thin";
                (l.x1 < firstHead ? opening : closing).push_back({l.x1, w});
            }
        for (const useObj& u : p.uses)
            if (u.glyph == "dots.dot" && u.item < 0 && &staffOf(st, u.y) == &st[k] &&
                std::fabs(u.y - (st[k].mid - st[k].space / 2)) < 0.01)
                (u.x < firstHead ? opening : closing).push_back({u.x, "dots"});
        std::sort(opening.begin(), opening.end());
        std::sort(closing.begin(), closing.end());
        std::string open;
        for (auto& s : opening)
            open += s.second + " ";
        EXPECT_EQ(open, k == 0 ? "" : "thick thin dots ");
        ASSERT_GE(closing.size(), 3u);
        std::string close = closing[closing.size() - 3].second + " " + closing[closing.size() - 2].second + " " +
                            closing.back().second;
        EXPECT_EQ(close, "dots thin thick");
        EXPECT_NEAR(closing.back().first, st[k].right, st[k].space) << "the split sign ends the system";
    }
}

// Endings: a bracket above the staff over the bars each takes, "1." and
// "2." at its left, its left end hooked down, the right end of the first
// hooked, that of the last open; one that a system break cuts goes on over
// the next system without hook or number.
TEST_F(EngravedSvg, EndingBracketsStandOverTheirBars)
{
    const std::string text = "C5q D5q E5q F5q |[ G4q A4q B4q C5q | E1/1 D5q E5q F5q G5q |] E2/1 A5q G5q F5q E5q | C5w |";
    std::vector<pageObj> pages = engrave(text);
    ASSERT_EQ(pages.size(), 1u);
    const pageObj& p = pages[0];
    const staffObj st = staves(p).at(0);
    std::vector<int> pos = notePositions(text);
    std::vector<headObj> hs = heads(p);
    std::vector<const textObj*> labels = textsOf(p, "ending");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "1.");
    EXPECT_EQ(labels[1]->text, "2.");
    std::vector<lineObj> tops, hooks;
    for (const lineObj& l : p.lines)
        if (l.role == "ending")
            (std::fabs(l.y1 - l.y2) < 0.01 ? tops : hooks).push_back(l);
    ASSERT_EQ(tops.size(), 2u);
    std::sort(tops.begin(), tops.end(), [](const lineObj& a, const lineObj& b) { return a.x1 < b.x1; });
    // ending n covers notes [8 + 4n, 12 + 4n) and no other
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE("ending " + std::to_string(n + 1));
        const lineObj& t = tops[std::size_t(n)];
        EXPECT_LT(t.y1, staffTop(st));
        for (std::size_t i = 0; i < pos.size(); i++) {
            const boxObj& b = headOf(hs, pos[i]).box;
            bool inside = int(i) >= 8 + 4 * n && int(i) < 12 + 4 * n;
            EXPECT_EQ(b.x0 > t.x1 && b.x1 < t.x2, inside) << "note " << i;
            if (inside) {
                EXPECT_LT(t.y1, b.y0) << "above the note " << i;
            }
        }
        EXPECT_GT(labels[std::size_t(n)]->x, t.x1);
        EXPECT_GT(labels[std::size_t(n)]->y, t.y1);
    }
    // hooks: both left ends and the first's right end
    std::vector<double> hookXs;
    for (const lineObj& h : hooks) {
        hookXs.push_back(h.x1);
        EXPECT_GT(std::max(h.y1, h.y2), tops[0].y1 + st.space) << "hooks hang down";
    }
    std::sort(hookXs.begin(), hookXs.end());
    ASSERT_EQ(hookXs.size(), 3u);
    EXPECT_NEAR(hookXs[0], tops[0].x1, 0.5);
    EXPECT_NEAR(hookXs[1], tops[0].x2, 0.5);
    EXPECT_NEAR(hookXs[2], tops[1].x1, 0.5);

    // A second ending of many bars runs over the system break.
    std::string cut = "C5q D5q E5q F5q |[ G4q A4q B4q C5q | E1/1 D5q E5q F5q G5q |] E2/14 ";
    for (int i = 0; i < 14; i++)
        cut += "A5s G5s F5s E5s D5s C5s B4s A4s G4s F4s E4s D4s #C4 C4q | ";
    pages = engrave(cut);
    const pageObj& q = pages.at(0);
    std::vector<staffObj> sts = staves(q);
    ASSERT_GE(sts.size(), 2u);
    EXPECT_EQ(textsOf(q, "ending").size(), 2u) << "the number once";
    int secondSystem = 0;
    for (const lineObj& l : q.lines)
        if (l.role == "ending" && &staffOf(sts, l.y1) == &sts[1]) {
            EXPECT_NEAR(l.y1, l.y2, 0.01) << "no hook where it goes on";
            EXPECT_LT(l.x1, sts[1].left + 12 * sts[1].space) << "from the system's start";
            EXPECT_LT(l.y1, staffTop(sts[1]));
            secondSystem++;
        }
    EXPECT_EQ(secondSystem, 1);
}

// A tuplet's number stands over or under the middle of its group, on the
// side of the stems: alone over a beamed group that is the tuplet, with a
// bracket otherwise; clear of the notes.
TEST_F(EngravedSvg, TupletNumbersStandOverTheirGroups)
{
    struct caseObj {
        const char* melody;
        std::size_t lastNote;   // the group's last note, counted among the notes
        bool above, bracket;
    } cases[] = {
        {"T3:2e E4e F4e G4e C5q Rh |", 2, true, false},
        {"T3:2e C5e D5e E5e C5q Rh |", 2, false, false},
        {"T3:2q E4q F4q G4q Rh |", 2, true, true},
        {"T3:2e E4e Re G4e C5q Rh |", 1, true, true},
        {"T5:4s C5s D5s E5s F5s G5s C5q Rh |", 4, false, false},
    };
    for (const caseObj& c : cases) {
        SCOPED_TRACE(c.melody);
        std::vector<pageObj> pages = engrave(c.melody);
        ASSERT_EQ(pages.size(), 1u);
        const pageObj& p = pages[0];
        std::vector<int> pos = notePositions(c.melody);
        std::vector<headObj> hs = heads(p);
        const boxObj& first = headOf(hs, pos[0]).box;
        const boxObj& last = headOf(hs, pos[c.lastNote]).box;
        std::vector<const useObj*> digits;
        for (const useObj& u : p.uses)
            if ((u.glyph == "three" || u.glyph == "five") && u.scale < 1)
                digits.push_back(&u);
        ASSERT_EQ(digits.size(), 1u);
        const boxObj d = p.boxOf(*digits[0]);
        EXPECT_NEAR((d.x0 + d.x1) / 2, (first.x0 + last.x1) / 2, 1.0) << "over the middle of the group";
        // the group's ink: heads, stems and beams between the first head and the last
        double inkTop = 1e9, inkBottom = -1e9;
        for (const headObj& h : hs)
            if (h.box.x0 >= first.x0 - 0.1 && h.box.x1 <= last.x1 + 0.1)
                inkTop = std::min(inkTop, h.box.y0), inkBottom = std::max(inkBottom, h.box.y1);
        for (const lineObj& l : p.lines)
            if (l.role == "stem" && l.x1 >= first.x0 - 0.5 && l.x1 <= last.x1 + 0.5)
                inkTop = std::min({inkTop, l.y1, l.y2}), inkBottom = std::max({inkBottom, l.y1, l.y2});
        for (const boxObj& b : p.beams)
            if (b.x0 >= first.x0 - 0.5 && b.x1 <= last.x1 + 0.5)
                inkTop = std::min(inkTop, b.y0), inkBottom = std::max(inkBottom, b.y1);
        if (c.above)
            EXPECT_LT(d.y1, inkTop);
        else
            EXPECT_GT(d.y0, inkBottom);
        int bracket = 0;
        for (const lineObj& l : p.lines)
            if (l.role == "tuplet") {
                bracket++;
                EXPECT_TRUE(c.above ? std::max(l.y1, l.y2) < inkTop : std::min(l.y1, l.y2) > inkBottom);
            }
        EXPECT_EQ(bracket > 0, c.bracket);
    }
}

// Chord symbols stand on one line above the staff, each from its note's
// head, raised over high notes; lyrics on one line under it, centred on
// their notes, in note order, with a hyphen between the syllables of a word
// and an extender line under a held syllable.
TEST_F(EngravedSvg, ChordSymbolsAboveAndLyricsBelowTheirNotes)
{
    const std::string text = "3/4 \"G\" L-:Twin C5q L:kle D5q \"D7\" L:lit A5q | \"G\" L_:star G4h E4e F4e | "
                             "\"C/E\" L:how C7q Rq Rq | \"G\" L:now G4h. |";
    std::vector<pageObj> pages = engrave(text);
    ASSERT_EQ(pages.size(), 1u);
    const pageObj& p = pages[0];
    const staffObj st = staves(p).at(0);
    std::vector<int> pos = notePositions(text);
    std::vector<headObj> hs = heads(p);

    std::vector<const textObj*> chords = textsOf(p, "chord");
    const char* chordText[] = {"G", "D7", "G", "C/E", "G"};
    const int chordNote[] = {0, 2, 3, 6, 7};
    ASSERT_EQ(chords.size(), 5u);
    double inkTop = 1e9;
    for (const useObj& u : p.uses)
        if (u.item >= 0)
            inkTop = std::min(inkTop, p.boxOf(u).y0);
    for (std::size_t i = 0; i < chords.size(); i++) {
        SCOPED_TRACE(chordText[i]);
        EXPECT_EQ(chords[i]->text, chordText[i]);
        EXPECT_EQ(chords[i]->item, pos[std::size_t(chordNote[i])]);
        EXPECT_NEAR(chords[i]->x, headOf(hs, chords[i]->item).box.x0, 0.5) << "from its note's head";
        EXPECT_NEAR(chords[i]->y, chords[0]->y, 0.01) << "one line";
        EXPECT_LT(textBox(*chords[i]).y1, inkTop) << "over every note, C7 and its ledger lines too";
        EXPECT_EQ(chords[i]->anchor, "");
    }

    std::vector<const textObj*> lyrics = textsOf(p, "lyric");
    const char* syllable[] = {"Twin", "kle", "lit", "star", "how", "now"};
    const int lyricNote[] = {0, 1, 2, 3, 6, 7};
    ASSERT_EQ(lyrics.size(), 6u);
    for (std::size_t i = 0; i < lyrics.size(); i++) {
        SCOPED_TRACE(syllable[i]);
        EXPECT_EQ(lyrics[i]->text, syllable[i]);
        EXPECT_EQ(lyrics[i]->item, pos[std::size_t(lyricNote[i])]);
        const boxObj& h = headOf(hs, lyrics[i]->item).box;
        EXPECT_EQ(lyrics[i]->anchor, "middle");
        EXPECT_NEAR(lyrics[i]->x, (h.x0 + h.x1) / 2, 0.5) << "centred on its note";
        EXPECT_NEAR(lyrics[i]->y, lyrics[0]->y, 0.01) << "one line";
        EXPECT_GT(textBox(*lyrics[i]).y0, staffBottom(st) + st.space / 2);
        if (i > 0) {
            EXPECT_GT(textBox(*lyrics[i]).x0, textBox(*lyrics[i - 1]).x1) << "in note order, apart";
        }
    }
    std::vector<const textObj*> hyphens = textsOf(p, "hyphen");
    ASSERT_EQ(hyphens.size(), 1u);
    EXPECT_GT(textBox(*hyphens[0]).x0, textBox(*lyrics[0]).x1);
    EXPECT_LT(textBox(*hyphens[0]).x1, textBox(*lyrics[1]).x0);
    std::vector<lineObj> ext;
    for (const lineObj& l : p.lines)
        if (l.role == "extender")
            ext.push_back(l);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(ext[0].item, pos[3]);
    EXPECT_GT(ext[0].x1, textBox(*lyrics[3]).x1);
    EXPECT_NEAR(ext[0].x2, headOf(hs, pos[5]).box.x1, 1.0) << "to the end of the last note held";
    EXPECT_LT(ext[0].x2, textBox(*lyrics[4]).x0);
}

// On a dense page of chord symbols, lyrics, tuplets, accidentals and high
// and low notes, no text touches a glyph, a line or another text, and no
// two glyphs of different things overlap.
TEST_F(EngravedSvg, NothingCollidesWithChordsAndLyrics)
{
    std::string dense = "k-3 ";
    const char* chord[] = {"\"Cm7\"", "\"F#m7b5\"", "\"Abmaj7\"", "\"G7/B\""};
    const char* words[] = {"L-:mul", "L-:ti", "L:syl", "L:words", "L_:held", "L:go"};
    for (int i = 0; i < 16; i++) {
        dense += std::string(chord[i % 4]) + " " + words[i % 6] + " #C6 C6s " + words[(i + 1) % 6] + " bD4 D4s " +
                 words[(i + 2) % 6] + " E6s " + words[(i + 3) % 6] + " F3s ";
        dense += std::string(chord[(i + 1) % 4]) + " T3:2e " + words[(i + 4) % 6] + " G5e " + words[(i + 5) % 6] +
                 " A4e nB5 B5e ";
        dense += std::string(chord[(i + 2) % 4]) + " " + words[i % 6] + " C7q " + words[(i + 3) % 6] + " Rq | ";
    }
    std::vector<pageObj> pages = engrave(dense);
    ASSERT_FALSE(pages.empty());
    int texts = 0;
    for (const pageObj& p : pages) {
        std::vector<std::pair<std::string, boxObj>> things;   // what it is, its box
        int other = 0;
        for (const useObj& u : p.uses)
            things.push_back({u.item >= 0 ? "item " + std::to_string(u.item) : "glyph " + std::to_string(other++), p.boxOf(u)});
        std::vector<std::pair<std::string, boxObj>> lines;
        for (const lineObj& l : p.lines)
            if (l.role != "staff")
                lines.push_back({l.role + " of " + std::to_string(l.item),
                                 {std::min(l.x1, l.x2) - l.width / 2, std::min(l.y1, l.y2) - l.width / 2,
                                  std::max(l.x1, l.x2) + l.width / 2, std::max(l.y1, l.y2) + l.width / 2}});
        std::vector<std::pair<std::string, boxObj>> words;
        for (const textObj& t : p.texts)
            if (t.kind == "chord" || t.kind == "lyric" || t.kind == "hyphen" || t.kind == "bar-number" || t.kind == "tempo")
                words.push_back({t.kind + " '" + t.text + "'", textBox(t)});
        texts += int(words.size());
        for (std::size_t i = 0; i < words.size(); i++) {
            for (std::size_t j = i + 1; j < words.size(); j++)
                EXPECT_FALSE(overlap(words[i].second, words[j].second)) << words[i].first << " and " << words[j].first;
            for (const auto& g : things)
                EXPECT_FALSE(overlap(words[i].second, g.second)) << words[i].first << " and " << g.first;
            for (const auto& l : lines)
                EXPECT_FALSE(overlap(words[i].second, l.second, 0.0)) << words[i].first << " and " << l.first;
        }
        for (std::size_t i = 0; i < things.size(); i++)
            for (std::size_t j = i + 1; j < things.size(); j++)
                if (things[i].first != things[j].first) {
                    EXPECT_FALSE(overlap(things[i].second, things[j].second))
                        << p.uses[i].glyph << " of " << things[i].first << " and " << p.uses[j].glyph << " of "
                        << things[j].first;
                }
    }
    EXPECT_GT(texts, 16 * 12);
}

// A pickup bar is as short as its values, and bar numbers, at the start of
// every system from the second, count from the first full bar.
TEST_F(EngravedSvg, BarNumbersCountFromTheFirstFullBar)
{
    for (bool pickup : {true, false}) {
        SCOPED_TRACE(pickup ? "with a pickup" : "without");
        std::string text = pickup ? "6/8 D5e |p " : "6/8 ";
        for (int i = 0; i < 40; i++)
            text += "G5q B5e A5e B5e C6e | ";
        std::vector<pageObj> pages = engrave(text);
        ASSERT_FALSE(pages.empty());
        const pageObj& p = pages[0];
        std::vector<staffObj> st = staves(p);
        ASSERT_GE(st.size(), 3u);
        std::vector<const textObj*> numbers = textsOf(p, "bar-number");
        ASSERT_EQ(numbers.size(), st.size() - 1) << "none on the first system";
        int barsBefore = 0;   // bars ended on the systems before, the pickup included
        for (std::size_t k = 0; k < st.size(); k++) {
            if (k > 0) {
                const textObj* n = numbers[k - 1];
                EXPECT_EQ(&staffOf(st, n->y), &st[k]);
                EXPECT_LT(n->y, staffTop(st[k]));
                EXPECT_LT(n->x, st[k].left + 2 * st[k].space) << "over the clef";
                EXPECT_EQ(std::atoi(n->text.c_str()), barsBefore + 1 - (pickup ? 1 : 0));
            }
            barsBefore += int(barLines(p, st[k]).size());
        }
        if (pickup) {
            std::vector<double> bl = barLines(p, st[0]);
            std::vector<headObj> hs = heads(p);
            ASSERT_GE(bl.size(), 2u);
            EXPECT_LT(bl[0] - hs[0].box.x0, (bl[1] - bl[0]) / 3) << "the pickup bar is short";
        }
    }
}

// A key change cancels with naturals the signs the new key no longer has,
// before its own signs.
TEST_F(EngravedSvg, AKeyChangeCancelsTheSignsItDrops)
{
    struct caseObj {
        const char *from, *to;
        std::vector<std::pair<std::string, int>> signs;   // glyph and staff step, left to right
    } cases[] = {
        {"k-4", "k-1", {{"natural", 3}, {"natural", -1}, {"natural", 2}, {"flat", 0}}},
        {"k3", "k1", {{"natural", 1}, {"natural", 5}, {"sharp", 4}}},
        {"k2", "k-1", {{"natural", 4}, {"natural", 1}, {"flat", 0}}},
        {"k-1", "k-3", {{"flat", 0}, {"flat", 3}, {"flat", -1}}},
        {"k3", "k0", {{"natural", 4}, {"natural", 1}, {"natural", 5}}},
    };
    for (const caseObj& c : cases) {
        std::string text = std::string(c.from) + " C5q D5q E5q F5q | " + c.to + " G4q A4q B4q C5q | C5w |";
        SCOPED_TRACE(text);
        std::vector<pageObj> pages = engrave(text);
        ASSERT_EQ(pages.size(), 1u);
        const pageObj& p = pages[0];
        const staffObj st = staves(p).at(0);
        std::vector<double> bl = barLines(p, st);
        std::vector<int> pos = notePositions(text);
        const double after = headOf(heads(p), pos[4]).box.x0;
        std::vector<std::pair<double, std::pair<std::string, int>>> seen;
        for (const useObj& u : p.uses)
            if (u.item < 0 && u.glyph.rfind("accidentals.", 0) == 0 && u.x > bl.at(0) && u.x < after)
                seen.push_back({u.x, {u.glyph.substr(12), int(std::lround((st.mid - u.y) / (st.space / 2)))}});
        std::sort(seen.begin(), seen.end());
        std::vector<std::pair<std::string, int>> signs;
        for (auto& s : seen)
            signs.push_back(s.second);
        EXPECT_EQ(signs, c.signs);
    }
}

// The tempo mark stands over the first system's time signature, not over
// the clef, and clear above the staff.
TEST_F(EngravedSvg, TheTempoStandsOverTheTimeSignature)
{
    for (const char* melody : {"3/4 C5q D5q E5q | F5h. |", "k-3 6/8 \"Cm\" C6e D6e E6e F6q. |"}) {
        SCOPED_TRACE(melody);
        std::vector<pageObj> pages = engrave(melody);
        const pageObj& p = pages.at(0);
        const staffObj st = staves(p).at(0);
        double timeX = 1e9, clefRight = 0;
        for (const useObj& u : p.uses) {
            if (u.glyph == "three" || u.glyph == "six")
                timeX = std::min(timeX, u.x);
            if (u.glyph == "clefs.G")
                clefRight = p.boxOf(u).x1;
        }
        const useObj* note = nullptr;
        for (const useObj& u : p.uses)
            if (u.glyph.rfind("noteheads", 0) == 0 && u.item < 0)
                note = &u;
        ASSERT_NE(note, nullptr);
        EXPECT_GT(p.boxOf(*note).x0, clefRight);
        EXPECT_NEAR(note->x, timeX, st.space);
        std::vector<const textObj*> t = textsOf(p, "tempo");
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0]->text, "= 120");
        for (const textObj& o : p.texts)
            if (o.kind == "chord") {
                EXPECT_FALSE(overlap(textBox(o), textBox(*t[0])));
            }
        EXPECT_LT(p.boxOf(*note).y1, staffTop(st) - st.space);
    }
}

} // namespace
