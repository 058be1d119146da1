// SPDX-License-Identifier: GPL-3.0-or-later
// Printing: the exact printer bytes of whole tunes and single print lines,
// the title box, a key that stops the output, and a printer that fails.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "print/print_tune.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"
#include "toolkit/mouse.h"

namespace {

using support::idleHandler;
using support::onIdle;

// Queued keys, 10 ms apart, with a last quiet event a second later: the
// title box reads a key only every 50 ms or so, and the input must not run
// out while keys still wait to be read.
struct Script {
    unsigned long t;
    Script() : t(headless::now()) {}
    ~Script() { headless::queueWait(t + 1000); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    Script& key(unsigned short code) { headless::queueKey(t += 10, code); return *this; }
    Script& type(const std::string& s)
    {
        for (char c : s)
            key((unsigned char)c);
        return *this;
    }
};

// Items noted when they are drawn: which item, how many printer bytes had
// gone out by then (so which print line it was drawn for), and whether it
// was drawn in the staff window or in the second staff below it.
struct Drawn {
    int id;
    std::size_t sent;
    bool second;
    unsigned x; // window offset it was drawn at
};
std::vector<Drawn> drawLog;

struct probeNote : noteObj {
    int id;
    probeNote(int i, pitchEnum p, unsigned o) : noteObj(p, quarter, 0, o), id(i) {}
};

struct probeBar : barLineObj {
    int id;
    explicit probeBar(int i) : barLineObj(0), id(i) {}
};

void noteDrawn(musicItem* m, unsigned x)
{
    int id;
    if (auto* n = dynamic_cast<probeNote*>(m))
        id = n->id;
    else if (auto* b = dynamic_cast<probeBar*>(m))
        id = b->id;
    else
        return;
    drawLog.push_back({id, headless::printerBytes().size(), staff.wpt != 22, x});
}

const bool watching = (itemDrawn = noteDrawn, true);

// A melody from a pattern: a letter is a quarter note (octave 5), '|' a bar
// line; items are numbered from 0.
musicItem* tune(const std::string& pattern)
{
    musicItem* first = nullptr;
    musicItem* last = nullptr;
    int id = 0;
    for (char c : pattern) {
        musicItem* m;
        if (c == '|')
            m = new probeBar(id);
        else if (c >= 'A' && c <= 'G')
            m = new probeNote(id, pitchEnum(std::string("CDEFGAB").find(c) + 1), 5);
        else
            continue;
        id++;
        if (last)
            last->Pnext = m;
        else
            first = m;
        last = m;
    }
    return first;
}

// The ids drawn for each print line, in order.
std::vector<std::vector<int>> linesDrawn()
{
    std::vector<std::vector<int>> lines;
    std::size_t sent = std::size_t(-1);
    for (const Drawn& d : drawLog) {
        if (d.sent != sent) {
            lines.emplace_back();
            sent = d.sent;
        }
        lines.back().push_back(d.id);
    }
    return lines;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; i++)
        v.push_back(i);
    return v;
}

// The printer stream taken apart.
typedef std::array<unsigned char, 3> Column;
struct Band {
    unsigned n;
    std::vector<Column> cols;
};
struct Job {
    std::string title;
    std::vector<Band> bands;
    bool wellFormed = false;
};

Job parse(const std::vector<unsigned char>& b, std::size_t titleLen)
{
    Job j;
    if (b.size() < 3 + titleLen || b[0] != 0x1B || b[1] != 0x33 || b[2] != 0x18)
        return j;
    j.title.assign(b.begin() + 3, b.begin() + 3 + long(titleLen));
    std::size_t p = 3 + titleLen;
    // A title is followed by a line end of its own; no title, by nothing.
    if (titleLen) {
        if (p >= b.size() || b[p] != 0x0A)
            return j;
        p++;
    }
    while (p < b.size()) {
        if (p + 5 > b.size() || b[p] != 0x1B || b[p + 1] != 0x2A || b[p + 2] != 0x21)
            return j;
        Band band;
        band.n = b[p + 3] + 256u * b[p + 4];
        p += 5;
        if (p + 3 * band.n + 1 > b.size() || b[p + 3 * band.n] != 0x0A)
            return j;
        for (unsigned i = 0; i < band.n; i++, p += 3)
            band.cols.push_back({b[p], b[p + 1], b[p + 2]});
        p++;
        j.bands.push_back(band);
    }
    j.wellFormed = true;
    return j;
}

// Column x of the screen at rows y to y + 11 as the printer is to get it:
// a black pixel in row y + k is dots 2k + 1 and 2k + 2 of 24, dot 1 in the
// top bit of the first byte.
Column fromScreen(int x, int y)
{
    Column c = {0, 0, 0};
    for (int k = 0; k < 12; k++) {
        if (getpixel(x, y + k) != BLACK)
            continue;
        for (int d = 2 * k; d < 2 * k + 2; d++)
            c[d / 8] |= (unsigned char)(0x80 >> (d % 8));
    }
    return c;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        onIdle() = nullptr;
        support::setIdleFailure("printing waited for input that never came");
        ASSERT_EQ(support::headlessScreen(idleHandler), grOk);
        mouse.reset();
        support::resetStaff();
        drawLog.clear();
        setfillstyle(SOLID_FILL, BLUE);
        bar(0, 0, 639, 349);
    }
    void TearDown() override
    {
        staff.setMelody(nullptr);
        onIdle() = nullptr;
    }

    // Prints pattern under title; the bytes are parsed.
    Job print(const std::string& pattern, const std::string& title = "Tune")
    {
        staff.setMelody(tune(pattern));
        Script().type(title).key(KEY_ENTER);
        music_print();
        return parse(headless::printerBytes(), title.size());
    }

    // The last print line is still on the screen: its bands must be its
    // pixels, column for column.
    static void expectScreenIs(const Job& j, std::size_t firstBand, unsigned w1)
    {
        for (std::size_t b = 0; b < 11; b++) {
            const Band& band = j.bands[firstBand + b];
            int y = 38 + 12 * int(b);
            for (unsigned i = 0; i < band.n; i++) {
                Column want = i < w1 ? fromScreen(12 + int(i), y) : fromScreen(52 + int(i - w1), y + 164);
                ASSERT_EQ(band.cols[i], want) << "band " << b << ", column " << i;
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Whole tunes.

TEST_F(PrintTest, EmptyTuneAsksNothingAndSendsNothing)
{
    std::vector<unsigned char> before(imagesize(0, 0, 639, 349));
    getimage(0, 0, 639, 349, before.data());
    Script();
    music_print();
    EXPECT_TRUE(headless::printerBytes().empty());
    EXPECT_EQ(headless::pending(), 1u) << "no input was read";
    std::vector<unsigned char> after(before.size());
    getimage(0, 0, 639, 349, after.data());
    EXPECT_EQ(after, before);
}

TEST_F(PrintTest, EscInTheTitleBoxSendsNothing)
{
    staff.setMelody(tune("CDEF|"));
    staff.cur = staff.first->Pnext;
    staff.curNote = 1;
    Script().type("My tune").key(KEY_ESC);
    music_print();
    EXPECT_TRUE(headless::printerBytes().empty());
    EXPECT_TRUE(drawLog.empty());
    EXPECT_EQ(staff.cur, staff.first) << "the window start is moved to the first item first";
    EXPECT_EQ(staff.curNote, 0u);
}

TEST_F(PrintTest, OneBarTuneIsOneLineCutAfterItsBarLine)
{
    Job j = print("CDEF|");
    ASSERT_TRUE(j.wellFormed);
    EXPECT_EQ(j.title, "Tune");
    ASSERT_EQ(j.bands.size(), 11u) << "one print line of 11 bands";
    unsigned n = j.bands[0].n;
    for (const Band& b : j.bands)
        EXPECT_EQ(b.n, n);
    EXPECT_EQ(n, staff.drawX - 1) << "the line ends with the bar line's column";
    expectScreenIs(j, 0, n);

    // The last column is the bar line's stroke, from the top staff line
    // (row 86, band 4) to the bottom one (row 118, band 6).
    const Column stroke[11] = {{0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0},
                               {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xC0}, {0, 0, 0},
                               {0, 0, 0},          {0, 0, 0},          {0, 0, 0}};
    for (int b = 0; b < 11; b++)
        EXPECT_EQ(j.bands[b].cols[n - 1], stroke[b]) << "band " << b;
    // Before the clef, column 8 crosses only the five staff lines: rows 86
    // and 94, 102, and 110 and 118.
    const Column lines[11] = {{0, 0, 0},       {0, 0, 0},       {0, 0, 0},          {0, 0, 0},
                              {0xC0, 0, 0xC0}, {0, 0xC0, 0},    {0xC0, 0, 0xC0},   {0, 0, 0},
                              {0, 0, 0},       {0, 0, 0},       {0, 0, 0}};
    for (int b = 0; b < 11; b++)
        EXPECT_EQ(j.bands[b].cols[8], lines[b]) << "band " << b;

    EXPECT_EQ(linesDrawn(), (std::vector<std::vector<int>>{range(0, 4)}));
    EXPECT_EQ(headless::printerBytes().size(), 3 + 4 + 1 + 11 * (5 + 3 * n + 1));
    EXPECT_EQ(staff.cur, staff.first);
}

TEST_F(PrintTest, LastMeasureWithoutBarLineIsALineOfItsOwn)
{
    Job j = print("CDEF|GA");
    ASSERT_TRUE(j.wellFormed);
    ASSERT_EQ(j.bands.size(), 22u);
    EXPECT_LT(j.bands[0].n, 556u);
    EXPECT_EQ(j.bands[11].n, 556u) << "a line without a bar line is printed whole";
    // The first line draws the whole tune but is cut after the bar line; the
    // second holds the last measure alone.
    EXPECT_EQ(linesDrawn(), (std::vector<std::vector<int>>{range(0, 6), {5, 6}}));
    expectScreenIs(j, 11, 556);
}

TEST_F(PrintTest, TuneWithoutBarLinesGoesOnWithTheFirstItemNotPrinted)
{
    Job j = print(std::string(90, 'G'));
    ASSERT_TRUE(j.wellFormed);
    auto lines = linesDrawn();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(j.bands.size(), 11 * lines.size());
    // Every item is drawn exactly once, in order, and every line but the
    // last is 960 columns wide, in both staves.
    std::vector<int> all;
    for (auto& l : lines)
        all.insert(all.end(), l.begin(), l.end());
    EXPECT_EQ(all, range(0, 89));
    for (std::size_t l = 0; l + 1 < lines.size(); l++) {
        EXPECT_EQ(j.bands[11 * l].n, 960u) << "line " << l;
        EXPECT_EQ(j.bands[11 * l].cols.size(), 960u);
    }
    bool usedSecond = false;
    for (const Drawn& d : drawLog)
        usedSecond |= d.second;
    EXPECT_TRUE(usedSecond);
    EXPECT_EQ(staff.wpt, 22) << "the window is put back";
}

TEST_F(PrintTest, BarLineOnlyInTheFirstHalfCutsThere)
{
    // Everything after the bar line, second staff included, is drawn again
    // on the next line.
    Job j = print("CD|" + std::string(40, 'E'));
    ASSERT_TRUE(j.wellFormed);
    auto lines = linesDrawn();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].front(), 0);
    EXPECT_TRUE(drawLog[lines[0].size() - 1].second) << "the second staff was drawn";
    EXPECT_EQ(lines[1].front(), 3) << "the next line starts after the bar line";
    EXPECT_LT(j.bands[0].n, 556u);
    EXPECT_EQ(j.bands[0].n, j.bands[10].n);
}

TEST_F(PrintTest, BarLineInTheSecondHalfEndsTheLine)
{
    // The first part is the whole first half, the second ends after the
    // bar line.
    Job j = print(std::string(45, 'E') + "|" + std::string(45, 'F'));
    ASSERT_TRUE(j.wellFormed);
    auto lines = linesDrawn();
    ASSERT_GE(lines.size(), 2u);
    bool barInSecond = false;
    for (const Drawn& d : drawLog)
        if (d.id == 45 && d.sent == drawLog.front().sent)
            barInSecond = d.second;
    ASSERT_TRUE(barInSecond) << "the fixture must put the bar line in the second staff";
    EXPECT_GT(lines[0].back(), 45) << "the second half goes on past the bar line";
    EXPECT_EQ(lines[1].front(), 46) << "the next line starts after the bar line";
    EXPECT_GT(j.bands[0].n, 556u);
    EXPECT_LT(j.bands[0].n, 960u);
}

TEST_F(PrintTest, OpeningSignaturesOfTheTune)
{
    // A tune that begins with its key and time changes draws them as its
    // first items; later lines begin with the key only.
    staff.setMelody(nullptr);
    musicItem* k = new keyChangeObj(3);
    k->Pnext = new timeChangeObj(3, 4);
    k->Pnext->Pnext = tune(std::string(80, 'A'));
    staff.setMelody(k);
    Script().key(KEY_ENTER);
    music_print();
    Job j = parse(headless::printerBytes(), 0);
    ASSERT_TRUE(j.wellFormed);
    EXPECT_EQ(int(staff.stKey.sharps), 3);
    EXPECT_EQ(staff.stTime.bpm, 3);
    EXPECT_EQ(staff.stTime.nwb, 4);
    EXPECT_EQ(int(current_key.sharps), 0) << "printing changes no key in force";
    ASSERT_GE(j.bands.size(), 22u);
}

// The bass clef prints as it reads: C5 under the bass clef stands where A6
// stands under the treble clef, with the same four ledger lines; only the
// clef's own columns differ.
TEST_F(PrintTest, BassClefPrintsAsItReads)
{
    auto melodyOf = [](pitchEnum p, unsigned o) {
        musicItem* n = new noteObj(p, quarter, 0, o);
        n->Pnext = new barLineObj(0);
        return n;
    };
    auto printed = [&](bool bass, musicItem* m) {
        SetUp();
        staff.clef1 = bass;
        clefFD = bass ? F : D;
        staff.setMelody(m);
        Script().type("T").key(KEY_ENTER);
        music_print();
        Job j = parse(headless::printerBytes(), 1);
        staff.clef1 = 0;
        clefFD = D;
        TearDown();
        return j;
    };
    Job treble = printed(false, melodyOf(A, 6));
    Job bass = printed(true, melodyOf(C, 5));
    ASSERT_TRUE(treble.wellFormed);
    ASSERT_TRUE(bass.wellFormed);
    ASSERT_EQ(treble.bands.size(), bass.bands.size());
    bool differs = false;
    for (std::size_t b = 0; b < treble.bands.size(); b++) {
        ASSERT_EQ(treble.bands[b].n, bass.bands[b].n);
        for (unsigned i = 40; i < treble.bands[b].n; i++)
            EXPECT_EQ(treble.bands[b].cols[i], bass.bands[b].cols[i]) << "band " << b << ", column " << i;
        for (unsigned i = 0; i < 40; i++)
            differs = differs || treble.bands[b].cols[i] != bass.bands[b].cols[i];
    }
    EXPECT_TRUE(differs) << "the clefs print differently";
}

TEST_F(PrintTest, OpeningKeyIsNeverDrawnAsAChange)
{
    // A tune in C with a change to two sharps on its first line, printed
    // while the key in force is three flats: no line begins with
    // naturals, so the first item of each line follows the clef (and, on the
    // first line, the time signature) directly.
    unsigned afterTime = 40;
    timeChangeObj sig(4, 4);
    drawItem(&sig, afterTime);
    musicItem* first = tune(std::string(10, 'C'));
    musicItem* last = first;
    while (last->Pnext)
        last = last->Pnext;
    last->Pnext = new keyChangeObj(2);
    last->Pnext->Pnext = tune(std::string(120, 'D'));
    staff.setMelody(first);
    current_key.set(-3);
    Script().key(KEY_ENTER);
    music_print();
    auto lines = linesDrawn();
    ASSERT_GE(lines.size(), 3u);
    std::size_t i = 0;
    for (std::size_t l = 0; l < lines.size(); i += lines[l].size(), l++)
        EXPECT_EQ(drawLog[i].x, l == 0 ? afterTime : 40u) << "line " << l;
    EXPECT_EQ(int(current_key.sharps), -3) << "printing changes no key in force";
}

TEST_F(PrintTest, TuneIsPrintedFromItsHeadInCMajor)
{
    // The window stood in a bar of three flats: the print starts at the
    // tune's head, before any key change, so no flats lead its first line,
    // and the window afterwards starts there in C major.
    unsigned afterTime = 40;
    timeChangeObj sig(4, 4);
    drawItem(&sig, afterTime);
    staff.setMelody(tune(std::string(8, 'C')));
    staff.stKey.set(-3);
    Script().key(KEY_ENTER);
    music_print();
    ASSERT_FALSE(drawLog.empty());
    EXPECT_EQ(drawLog[0].x, afterTime);
    EXPECT_EQ(int(staff.stKey.sharps), 0);
}

TEST_F(PrintTest, FortyCharacterTitleGoesOutWhole)
{
    std::string title(40, 'x');
    for (int i = 0; i < 40; i++)
        title[i] = char('A' + i % 26);
    staff.setMelody(tune("CDEF|"));
    Script().type(title + "EXTRA").key(KEY_ENTER);
    music_print();
    const auto& b = headless::printerBytes();
    ASSERT_GT(b.size(), 48u);
    EXPECT_EQ(std::string(b.begin() + 3, b.begin() + 43), title);
    EXPECT_EQ(b[43], 0x0A);
    EXPECT_EQ(b[44], 0x1B);
    EXPECT_EQ(b[45], 0x2A);
    EXPECT_EQ(b[46], 0x21);
}

// The title stands on a line of its own, so the first band starts at the
// left margin as the others do; without a title nothing comes between the
// line spacing and the first band.
TEST_F(PrintTest, TitleHasALineOfItsOwn)
{
    struct Case {
        const char* title;
        std::vector<unsigned char> head;
    } cases[] = {
        {"", {0x1B, 0x33, 0x18, 0x1B, 0x2A, 0x21}},
        {"Tune", {0x1B, 0x33, 0x18, 'T', 'u', 'n', 'e', 0x0A, 0x1B, 0x2A, 0x21}},
        {"A", {0x1B, 0x33, 0x18, 'A', 0x0A, 0x1B, 0x2A, 0x21}},
    };
    for (const Case& c : cases) {
        SetUp();
        Job j = print("CDEF|", c.title);
        EXPECT_TRUE(j.wellFormed) << c.title;
        EXPECT_EQ(j.bands.size(), 11u) << c.title;
        const auto& b = headless::printerBytes();
        ASSERT_GE(b.size(), c.head.size());
        EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + long(c.head.size())), c.head) << c.title;
        TearDown();
    }
}

TEST_F(PrintTest, KeyStopsAfterTheBandAndIsDiscarded)
{
    staff.setMelody(tune(std::string(200, 'C')));
    unsigned long later;
    {
        Script s;
        s.type("T").key(KEY_ENTER).key('q');
        later = s.t + 100000;
    }
    headless::queueKey(later, 'z');
    music_print();
    Job j = parse(headless::printerBytes(), 1);
    ASSERT_TRUE(j.wellFormed) << "the output ends with a whole band";
    EXPECT_GT(j.bands.size(), 0u);
    EXPECT_LT(j.bands.size(), 11u * 3) << "printing stopped early";
    EXPECT_EQ(getch(), 'z') << "the stopping key was discarded";
}

TEST_F(PrintTest, PrinterThatFailsIsReported)
{
    headless::setPrinterFails(true);
    staff.setMelody(tune("CDEF|GABC|"));
    std::vector<unsigned char> box;
    onIdle() = [&] {
        box.resize(imagesize(247, 100, 391, 138));
        getimage(247, 100, 391, 138, box.data());
        Script().key(KEY_ENTER);
    };
    Script().type("T").key(KEY_ENTER);
    music_print();
    ASSERT_FALSE(box.empty()) << "a message box waited for an answer";
    // The box of "Unable to print." at (247, 100)-(391, 138): frame, blue
    // panel and the light cyan text.
    putimage(0, 0, box.data(), COPY_PUT);
    EXPECT_EQ(getpixel(0, 0), unsigned(LIGHTGRAY));
    EXPECT_EQ(getpixel(144, 38), unsigned(DARKGRAY));
    EXPECT_EQ(getpixel(5, 5), unsigned(BLUE));
    int text = 0;
    for (int y = 8; y < 16; y++)
        for (int x = 9; x < 137; x++)
            text += getpixel(x, y) == LIGHTCYAN;
    EXPECT_GT(text, 100);
    EXPECT_TRUE(drawLog.size() <= 10u) << "nothing more is drawn once the printer fails";
}

TEST_F(PrintTest, PrinterFileThatCannotBeWrittenStopsTheOutput)
{
    headless::setPrinterFile("/nonexistent-dir/printer.prn");
    staff.setMelody(tune("CDEF|"));
    onIdle() = [] { Script().key(KEY_ENTER); };
    Script().type("T").key(KEY_ENTER);
    music_print();
    EXPECT_EQ(headless::printerBytes().size(), 1u) << "nothing is sent after the byte that failed";
    EXPECT_FALSE(bool(onIdle())) << "the failure was shown in a box";
    headless::setPrinterFile(nullptr);
}

// ---------------------------------------------------------------------------
// Single print lines.

TEST_F(PrintTest, HeaderCarriesTheWidthInAllFiveBytes)
{
    struct Case {
        unsigned wx, w2;
        unsigned char nL, nH;
    } cases[] = {
        {100, 0, 0x64, 0x00}, {500, 268, 0x00, 0x03}, {556, 404, 0xC0, 0x03}, {0, 960, 0xC0, 0x03},
        {0, 0, 0x00, 0x00},   {255, 1, 0x00, 0x01},
    };
    for (const Case& c : cases) {
        support::freshScreen(idleHandler);
        Script();
        EXPECT_EQ(print_line(38, 164, 166, 12, 52, c.wx, c.w2), 0);
        const auto& b = headless::printerBytes();
        unsigned n = c.wx + c.w2;
        ASSERT_EQ(b.size(), 11 * (5 + 3 * n + 1)) << "width " << n;
        for (int band = 0; band < 11; band++) {
            std::size_t p = band * (5 + 3 * n + 1);
            EXPECT_EQ(b[p], 0x1B);
            EXPECT_EQ(b[p + 1], 0x2A);
            EXPECT_EQ(b[p + 2], 0x21);
            EXPECT_EQ(b[p + 3], c.nL) << "width " << n;
            EXPECT_EQ(b[p + 4], c.nH) << "width " << n;
            EXPECT_EQ(b[p + 5 + 3 * n], 0x0A);
        }
    }
}

TEST_F(PrintTest, BandsRunFromTheTopWhileBelowTheLimit)
{
    struct Case {
        unsigned by, fy;
        std::size_t bands;
    } cases[] = {{38, 166, 11}, {38, 50, 1}, {38, 51, 2}, {38, 38, 0}, {0, 12, 1}};
    for (const Case& c : cases) {
        support::freshScreen(idleHandler);
        Script();
        print_line(c.by, 0, c.fy, 0, 0, 2, 0);
        EXPECT_EQ(headless::printerBytes().size(), c.bands * (5 + 6 + 1)) << c.by << " to " << c.fy;
    }
}

TEST_F(PrintTest, EachPixelIsTwoDotsTopBitFirst)
{
    struct Case {
        int k;              // row in the band
        int byte;           // which of the three bytes
        unsigned char mask; // its two dots
    } cases[] = {{0, 0, 0xC0}, {1, 0, 0x30}, {3, 0, 0x03}, {4, 1, 0xC0}, {7, 1, 0x03}, {8, 2, 0xC0}, {11, 2, 0x03}};
    for (const Case& c : cases) {
        for (int part = 0; part < 2; part++) {
            support::freshScreen(idleHandler);
            setfillstyle(SOLID_FILL, WHITE);
            bar(0, 0, 639, 349);
            // First part from column 100, second from column 300 and 150
            // rows lower; one black pixel in column 2 of one of them.
            if (part == 0)
                putpixel(102, 20 + c.k, BLACK);
            else
                putpixel(302, 170 + c.k, BLACK);
            Script();
            print_line(20, 150, 32, 100, 300, 4, 4);
            const auto& b = headless::printerBytes();
            ASSERT_EQ(b.size(), 5u + 24 + 1);
            for (int col = 0; col < 8; col++)
                for (int i = 0; i < 3; i++) {
                    unsigned char want = (col == 2 + 4 * part && i == c.byte) ? c.mask : 0;
                    EXPECT_EQ(b[5 + 3 * col + i], want) << "row " << c.k << " part " << part << " column " << col;
                }
        }
    }
}

TEST_F(PrintTest, OnlyBlackPrints)
{
    for (int colour = 0; colour < 16; colour++) {
        support::freshScreen(idleHandler);
        setfillstyle(SOLID_FILL, colour);
        bar(0, 0, 639, 349);
        Script();
        print_line(0, 0, 12, 0, 0, 3, 0);
        const auto& b = headless::printerBytes();
        ASSERT_EQ(b.size(), 5u + 9 + 1) << "colour " << colour;
        unsigned char want = colour == BLACK ? 0xFF : 0;
        for (int i = 5; i < 14; i++)
            EXPECT_EQ(b[i], want) << "colour " << colour;
    }
}

} // namespace
