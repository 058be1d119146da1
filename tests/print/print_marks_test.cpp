// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of notation in the printed dot image: chord symbols above the
// staff, lyrics under it, ending brackets and tuplet numbers, read back
// from the printer's bytes and compared with the print of the same tune
// without them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "print/escp_render.h"
#include "print/print_tune.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/melody_text.h"
#include "toolkit/mouse.h"

namespace {

// A printed point: the print line, its column along the line, and the
// window row it was read from (16 to 147; two dot rows a row).
struct Dot {
    int line, x, row;
    bool operator<(const Dot& o) const
    {
        return line != o.line ? line < o.line : x != o.x ? x < o.x : row < o.row;
    }
};

// Where each item was drawn for the print, in drawing order: its window
// offset, and whether in the second staff.
struct Placed {
    musicItem* item;
    int x;
    bool second;
};
std::vector<Placed> placed;

void noteItem(musicItem* m, unsigned x) { placed.push_back({m, int(x), staff.wpt != 22}); }

struct PrintMarksTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(support::headlessScreen(nullptr), grOk);
        mouse.reset();
        support::resetStaff();
        itemDrawn = noteItem;
    }
    void TearDown() override
    {
        itemDrawn = nullptr;
        staff.setMelody(nullptr);
        staff.clef1 = 0;
        clefFD = D;
    }

    // The bytes of the tune's print, and its dots.
    std::vector<unsigned char> bytes;
    std::set<Dot> print(const std::string& melody, bool bass = false)
    {
        staff.clef1 = bass;
        clefFD = bass ? F : D;
        staff.setMelody(chainOf(melody));
        placed.clear();
        std::size_t from = headless::printerBytes().size();
        EXPECT_EQ(print_tune("", nullptr), 0);
        const std::vector<unsigned char>& all = headless::printerBytes();
        bytes.assign(all.begin() + long(from), all.end());
        escpDocObj doc;
        escpRender(bytes.data(), bytes.size(), 1924, doc);
        EXPECT_EQ(doc.unknown, 0u);
        EXPECT_EQ(doc.pages.size(), 1u);
        // no title: band k of the job stands at dot row 24 k, and a print
        // line is 11 bands
        std::set<Dot> dots;
        for (const escpBandObj& b : doc.pages[0].bands) {
            int k = b.y / 24, line = k / 11, row0 = 16 + 12 * (k % 11);
            for (int c = 0; c < b.columns(); c++)
                for (int pin = 0; pin < 24; pin++)
                    if (b.dot(c, pin))
                        dots.insert({line, b.x + c, row0 + pin / 2});
        }
        return dots;
    }

    // The dots of marked that the print of plain lacks; plain's dots must
    // all be in marked's print, which has the same bands.
    std::set<Dot> added(const std::string& marked, const std::string& plain, bool bass = false)
    {
        std::set<Dot> p = print(plain, bass);
        std::vector<unsigned char> plainBytes = bytes;
        plainItems = placed;
        std::set<Dot> m = print(marked, bass);
        EXPECT_EQ(bandWidths(bytes), bandWidths(plainBytes)) << "the marks take no room";
        std::set<Dot> out;
        for (const Dot& d : p)
            EXPECT_TRUE(m.count(d)) << "the marks leave the print as it was: " << d.line << "," << d.x << "," << d.row;
        for (const Dot& d : m)
            if (!p.count(d))
                out.insert(d);
        plainDots = p;
        return out;
    }

    // The widths of the job's bands, from their headers.
    static std::vector<unsigned> bandWidths(const std::vector<unsigned char>& b)
    {
        std::vector<unsigned> w;
        for (std::size_t p = 3; p + 5 <= b.size();) {
            if (b[p] != 0x1B || b[p + 1] != 0x2A)
                return w;
            unsigned n = b[p + 3] + 256u * b[p + 4];
            w.push_back(n);
            p += 5 + 3 * std::size_t(n) + 1;
        }
        return w;
    }

    // The offset along the first print line of the i-th value or bar line
    // of the melody (marks are drawn too, at no width: they are skipped),
    // and whether it was drawn in the second staff.  The second half goes
    // on from where the first one ended: its offset 40 follows the end of
    // the first half's last item (quarter notes and plain bar lines here).
    std::pair<int, bool> valueAt(unsigned i)
    {
        unsigned k = 0;
        int join = 0, last = 0;
        for (const Placed& p : placed) {
            classType t = p.item->type();
            if (!p.second && (t == Tnote || t == Tbar))
                last = p.x + (t == Tbar ? 4 : 17);
            if (p.second && !join)
                join = last;
            if (t != Tnote && t != Trest && t != Tbar)
                continue;
            if (k++ == i)
                return {p.second ? join + p.x - 40 : p.x, p.second};
        }
        ADD_FAILURE() << "no value " << i;
        return {0, false};
    }
    int valueX(unsigned i) { return valueAt(i).first; }

    static int textW(const char* s)
    {
        settextstyle(SMALL_FONT, HORIZ_DIR, 4);
        return textwidth(s);
    }

    std::vector<Placed> plainItems;
    std::set<Dot> plainDots;
};

} // namespace

// One print line of a single half: the chord symbol stands above the staff
// from its note's left, the syllable under it centred under the head, the
// tuplet's number over the middle of its members, and the ending's bracket
// runs from its bar line to the line's end with its hook and "1." inside.
TEST_F(PrintMarksTest, ChordsLyricsEndingsAndTupletsArePrinted)
{
    std::set<Dot> d = added("k0 \"G7\" L:la C5q D5q T3:2e E5e F5e G5e A5q | E1/1 B4h G4h |",
                            "k0 C5q D5q E5e F5e G5e A5q | B4h G4h |");
    ASSERT_FALSE(d.empty());
    // values: 0 C5q, 1 D5q, 2-4 the triplet, 5 A5q, 6 the bar line, 7 B4h, 8 G4h, 9 bar
    const int c5 = valueX(0), e5 = valueX(2), g5 = valueX(4), bar = valueX(6);
    std::map<std::string, std::vector<Dot>> part;
    for (const Dot& p : d) {
        ASSERT_EQ(p.line, 0);
        ASSERT_TRUE(p.row < 64 || p.row > 96) << "on the staff: " << p.x << "," << p.row;
        if (p.row > 96)
            part["lyric"].push_back(p);
        else if (p.x < e5)
            part["chord"].push_back(p);
        else if (p.x < bar)
            part["tuplet"].push_back(p);
        else
            part["ending"].push_back(p);
    }
    auto columns = [](const std::vector<Dot>& v) {
        int lo = 1 << 20, hi = -1;
        for (const Dot& p : v) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        return std::make_pair(lo, hi);
    };
    ASSERT_FALSE(part["chord"].empty());
    auto [clo, chi] = columns(part["chord"]);
    EXPECT_GE(clo, c5 + 2);
    EXPECT_LE(clo, c5 + 4);
    EXPECT_LE(chi, c5 + 2 + textW("G7"));
    ASSERT_FALSE(part["lyric"].empty());
    auto [llo, lhi] = columns(part["lyric"]);
    EXPECT_NEAR((llo + lhi) / 2.0, c5 + 7, 2.0) << "centred under the head";

    // the tuplet: a bracket line with a gap, the number in it
    ASSERT_FALSE(part["tuplet"].empty());
    std::map<int, int> rows;
    for (const Dot& p : part["tuplet"])
        rows[p.row]++;
    int line = std::max_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int mid = (e5 + 2 + g5 + 18 - 4) / 2;
    int number = 0;
    for (const Dot& p : part["tuplet"])
        if (p.row < line && std::abs(p.x - mid) <= textW("3") / 2 + 1)
            number++;
    EXPECT_GT(number, 3) << "the number over the middle of the group";
    EXPECT_FALSE(d.count({0, mid, line})) << "a gap in the line for the number";

    // the ending: one row from the bar line to the line's end, the hook
    // down from its left end, the passes inside
    ASSERT_FALSE(part["ending"].empty());
    rows.clear();
    for (const Dot& p : part["ending"])
        rows[p.row]++;
    int top = rows.begin()->first;
    EXPECT_GE(top, 16);
    auto [elo, ehi] = columns(part["ending"]);
    EXPECT_EQ(elo, bar + 4 + 1) << "from just after the bar line";
    for (int x = elo; x <= ehi; x++)
        EXPECT_TRUE(d.count({0, x, top})) << "bracket at " << x;
    for (int r = top; r <= top + 10; r++)
        EXPECT_TRUE(d.count({0, elo, r})) << "hook, row " << r;
    int label = 0;
    for (const Dot& p : part["ending"])
        if (p.row > top && p.row <= top + 10 && p.x > elo + 2 && p.x <= elo + 4 + textW("1."))
            label++;
    EXPECT_GT(label, 4);
}

// A line long enough for both halves: an ending that runs over the join
// is one unbroken bracket along the printed line, and the chord symbols and
// syllables of the second half print there; the line ends at its last bar
// line, and the next line starts with the rest of the ending, without its
// hook.
TEST_F(PrintMarksTest, MarksRunOnOverTheJoinOfTheTwoHalves)
{
    std::string plain = "k0", marked = "k0";
    for (int bar = 0; bar < 16; bar++) {
        if (bar == 6)
            marked += " E1/8";
        for (int n = 0; n < 4; n++) {
            plain += " C5q";
            marked += (bar == 8 && n == 0) ? " \"Am\" L:mid C5q" : " C5q";
        }
        plain += " |";
        marked += " |";
    }
    std::set<Dot> d = added(marked, plain);
    // bar line k is value 5 k + 4; the ending starts after bar line 5, in
    // the first half
    int from = valueX(29) + 4 + 1;
    int lineEnd = 0;
    for (const Dot& p : plainDots)
        if (p.line == 0)
            lineEnd = std::max(lineEnd, p.x);
    ASSERT_GT(lineEnd, 700) << "the line has its second half";
    std::map<int, int> rows;
    for (const Dot& p : d)
        if (p.line == 0)
            rows[p.row]++;
    ASSERT_FALSE(rows.empty());
    int top = rows.begin()->first;
    for (int x = from; x <= lineEnd; x++)
        ASSERT_TRUE(d.count({0, x, top})) << "the bracket at " << x;
    // the chord symbol and the syllable of bar 8, in the second half
    ASSERT_TRUE(valueAt(40).second);
    int at = valueX(40);
    int chord = 0, syllable = 0;
    for (const Dot& p : d)
        if (p.line == 0 && p.x >= at && p.x < at + 20)
            (p.row < 64 ? chord : syllable) += p.row > top + 10 || p.row > 96;
    EXPECT_GT(chord, 4);
    EXPECT_GT(syllable, 4);
    // the next line: the ending goes on from its left, with no hook
    std::set<int> next;
    for (const Dot& p : d)
        if (p.line == 1)
            next.insert(p.row);
    ASSERT_FALSE(next.empty()) << "the ending goes on";
    EXPECT_EQ(next.size(), 1u) << "only its line";
}

// Under the bass clef, notes above the staff: the chord symbol, the
// tuplet's bracket and the syllable under a low note move clear of them,
// on the screen and in the print.
TEST_F(PrintMarksTest, BassClefMarksStandClearOfTheNotes)
{
    const char marked[] = "k0 \"C\" L:do E4q T3:2e C4e D4e E4e L:lo C2q Rq |";
    const char plain[] = "k0 E4q C4e D4e E4e C2q Rq |";
    auto clear = [](const std::set<Dot>& marks, const std::set<Dot>& notes, const char* where) {
        ASSERT_FALSE(marks.empty()) << where;
        int near = 0;
        for (const Dot& m : marks)
            for (int dx = -1; dx <= 1; dx++)
                for (int dy = -1; dy <= 1; dy++)
                    if (notes.count({m.line, m.x + dx, m.row + dy}))
                        near++;
        EXPECT_EQ(near, 0) << where << ": marks touch the notes";
    };
    // in print
    std::set<Dot> d = added(marked, plain, true);
    std::set<Dot> above, below;
    for (const Dot& p : d)
        (p.row < 64 ? above : below).insert(p);
    EXPECT_FALSE(below.empty()) << "the syllables";
    clear(d, plainDots, "print");

    // on the screen
    auto window = [](const char* melody) {
        staff.clef1 = 1;
        clefFD = F;
        staff.setMelody(chainOf(melody));
        staff.visible = 0;
        staff.activate();
        std::set<Dot> black;
        for (int y = staff.wpt; y <= staff.wpt + staff.wph; y++)
            for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
                if (getpixel(x, y) == BLACK)
                    black.insert({0, x - staff.wpl, y - staff.wpt});
        return black;
    };
    std::set<Dot> notes = window(plain), all = window(marked), marks;
    for (const Dot& p : all)
        if (!notes.count(p))
            marks.insert(p);
    clear(marks, notes, "screen");
}
