// SPDX-License-Identifier: GPL-3.0-or-later
// A tune with pickups, repeats and endings, tuplets, chord symbols, lyrics and
// minor keys in the editor, which does not show them yet: it opens, draws,
// plays, transposes, saves and undoes them without losing one.
#include <gtest/gtest.h>

#include "editor_run.h"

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

const std::string okKey = click(280, 153), sharper = click(400, 153);

} // namespace

TEST(NotationMarks, ShownAsTheTuneWithoutThemAndKeptThroughPlayAndSave)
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
    // the marks take no room and draw nothing: the staff is the plain tune's
    EXPECT_EQ(shotPart(m.shot["open"], "notes"), shotPart(p.shot["open"], "notes"));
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
