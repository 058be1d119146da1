// SPDX-License-Identifier: GPL-3.0-or-later
// A tune with pickups, repeats and endings, tuplets, chord symbols, lyrics and
// minor keys in the editor: it opens, draws, plays, transposes, saves and
// undoes them without losing one; the key dialog chooses a major or a minor
// key.
#include <gtest/gtest.h>

#include "editor_run.h"

#include "app/entry_point.h"
#include "platform/graphics.h"
#include "staff/staff_view.h"
#include "tests/support/headless_fixture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <fstream>
#include <iterator>

#include "score/items.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

namespace {

const char marked[] = "k-1m 3/4 D4q |[p E12/2 \"Dm\" L-:Hal F4h L:lo T3:2e A4e G4e F4e | \"A7/C#\" E4h. |] "
                      "E3/1 \"Dm\" D4h. |5";
const char plain[] = "k-1 3/4 D4q | F4h A4e G4e F4e | E4h. | D4h. |5";

void save(const char* name, const char* text)
{
    musicItem* m = chainOf(text);
    saveMelody(name, m);
    delete m;
}

void writeTunes()
{
    save("MARKS.MZK", marked);
    save("PLAIN.MZK", plain);
}

std::string openTune(const std::string& name)
{
    return menu(1, 0) + "key Ctrl+Y\ntype " + name + "\nkey Enter\n";
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string okKey = click(280, 153), sharper = click(400, 153), flatter = click(247, 153);

} // namespace

TEST(NotationMarks, DrawnPlayedAndSavedWithoutLosingOne)
{
    EditorRun m = runEditor(openTune("MARKS.MZK") + moveTo(400, 320) + "shot open\n" + click(85, 205) +
                                "wait 4000\n" + menu(1, 2) + "key Ctrl+Y\ntype AGAIN\nkey Enter\n",
                            true, writeTunes);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m["melody"], marked);
    EditorRun p = runEditor(openTune("PLAIN.MZK") + moveTo(400, 320) + "shot open\n" + click(85, 205) +
                                "wait 4000\n",
                            true, writeTunes);
    ASSERT_EQ(p.status, 0);
    // the marks are drawn (the staff's own tests look at how)
    EXPECT_NE(shotPart(m.shot["open"], "notes"), shotPart(p.shot["open"], "notes"));
    // played as written, the triplet in the time of a quarter: 180 quarters
    // a minute, a quarter is 333 ms; the first ending twice, then the third
    std::vector<unsigned long> starts;
    for (auto& tone : m.tones)
        if (tone.second)
            starts.push_back(tone.first);
    const unsigned long gaps[] = {333, 666, 111, 111, 111, 999, 666, 111, 111, 111, 999};
    ASSERT_EQ(starts.size(), 12u) << ::testing::PrintToString(m.tones);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_NEAR((double)(starts[i + 1] - starts[i]), (double)gaps[i], 8.0) << "tone " << i;
    // saved again byte for byte
    musicItem* t = chainOf(marked);
    saveMelody((m.dir + "/WANT.MZK").c_str(), t);
    delete t;
    EXPECT_EQ(bytesOf(m.dir + "/AGAIN.MZK"), bytesOf(m.dir + "/WANT.MZK"));
}

TEST(NotationMarks, TransposedWithTheirNotesAndUndone)
{
    EditorRun r = runEditor(openTune("MARKS.MZK") + menu(5, 1) + sharper + sharper + okKey + "key Ctrl+Z\n" +
                                "key Ctrl+Shift+Z\n",
                            true, writeTunes);
    ASSERT_EQ(r.status, 0);
    // D minor to E minor: the chord symbols move with the notes
    EXPECT_EQ(r["melody"], "k1m 3/4 E4q |[p E12/2 \"Em\" L-:Hal G4h L:lo T3:2e B4e A4e G4e | \"B7/D#\" F4h. |] "
                           "E3/1 \"Em\" E4h. |5");
    EditorRun back = runEditor(openTune("MARKS.MZK") + menu(5, 1) + sharper + sharper + okKey + "key Ctrl+Z\n",
                               true, writeTunes);
    EXPECT_EQ(back["melody"], marked);
}

TEST(NotationMarks, KeyDialogChoosesTheMajorOrTheMinorKey)
{
    const std::string minorBox = click(365, 183), majorBox = click(275, 183);
    struct Case {
        const char* what;
        std::string script;
        const char* melody;
    } cases[] = {
        {"the minor key chosen", menu(3, 0) + minorBox + okKey, "k0m"},
        {"the major key by default", menu(3, 0) + okKey, "k0"},
        {"chosen, then undone", menu(3, 0) + flatter + minorBox + okKey + "key Ctrl+Z\n", ""},
        {"undone and done again", menu(3, 0) + flatter + minorBox + okKey + "key Ctrl+Z\nkey Ctrl+Shift+Z\n", "k-1m"},
        // the key in force is offered as it is meant: D minor here
        {"a minor key in force is preselected", openTune("MARKS.MZK") + menu(3, 0) + okKey + click(30, 100),
         "k-1m k-1m 3/4 D4q"},
        {"and can be made major", openTune("MARKS.MZK") + menu(3, 0) + majorBox + okKey + click(30, 100),
         "k-1 k-1m 3/4 D4q"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.script, true, writeTunes);
        ASSERT_EQ(r.status, 0) << c.what;
        // a key placed before the tune's own: the tune's head is enough
        bool head = std::strstr(c.melody, "D4q") != nullptr;
        EXPECT_EQ(head ? r["melody"].substr(0, std::strlen(c.melody)) : r["melody"], c.melody) << c.what;
    }
}

// The item indicator under a mark of notation, which takes no room, is its
// tick alone at the mark's place; under a value it spans the value.
TEST(NotationMarks, IndicatorUnderAMarkIsItsTickAlone)
{
    ASSERT_EQ(support::headlessScreen(nullptr), grOk);
    support::resetStaff();
    staff.setMelody(chainOf("C5q \"G7\" L:la D5q E5q"));
    staff.activate();
    const int row = staff.wpt + staff.wph - 2;
    auto blueRun = [&] {
        int lo = 9999, hi = -1;
        for (int x = staff.wpl; x <= staff.wpl + staff.wpw; x++)
            if (getpixel(x, row) == BLUE) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        return std::make_pair(lo, hi);
    };
    const int start = staff.wpl + int(staff.leftSP);
    struct Case {
        unsigned char index;
        int from, to;    // from the first item's start
    } cases[] = {{0, 0, 17}, {1, 17, 20}, {2, 17, 20}, {3, 17, 34}};
    for (const Case& c : cases) {
        indicatorAt(c.index);
        EXPECT_EQ(blueRun(), std::make_pair(start + c.from, start + c.to)) << int(c.index);
        EXPECT_EQ(getpixel(start + c.to, row - 4), BLUE) << "the tick, " << int(c.index);
    }
    indicatorAt(WI_NOT_DRAWN);
    EXPECT_EQ(blueRun().second, -1);
    staff.active = 0;
    staff.setMelody(nullptr);
}
