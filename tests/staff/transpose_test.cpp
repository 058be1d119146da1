// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition: keys moved round the circle of fifths, notes by the
// matching interval and spelt for the key (flats in flat keys, sharps
// elsewhere), accidental items added, rewritten or removed so that every
// note sounds at its new pitch, and tied notes kept tied.
#include <vector>

#include "tests/staff/staff_fixture.h"

struct TransposeCase {
    const char* melody;
    int xpn;
    const char* result;
};

TEST_F(StaffTest, TransposeMovesKeysNotesAndSigns)
{
    const TransposeCase cases[] = {
        // One sharp to three: the natural on F becomes one on G.
        {"k1 G4q F4q nF4 F4q | F4q", 2, "k3 A4q G4q nG4 G4q | G4q"},
        // No shift respells: implied signs go; a black key is a sharp in
        // C major and a flat in a flat key.
        {"k0 nF4 F4q", 0, "k0 F4q"},
        {"k-1 B4q", 0, "k-1 B4q"},
        {"k0 bB4 B4q", 0, "k0 #A4 A4q"},
        {"k-2 #F4 F4q", 0, "k-2 bG4 G4q"},
        {"k2 bB4 B4q", 0, "k2 #A4 A4q"},
        // Into a flat key the black keys become flats: B flat in F major,
        // not A sharp; G flat, not F sharp, where the key lacks it.
        {"k0 F4q", -1, "k-1 B4q"},
        {"k0 #C5 C5q", -1, "k-1 bG5 G5q"},
        {"k0 #F4 F4q F4q | F4q", 0, "k0 #F4 F4q F4q | F4q"},
        // C major to D major.
        {"k0 C5q E5q #F5 F5q", 2, "k2 D5q F5q #G5 G5q"},
        // Across C into the next octave.
        {"k0 B4q", 2, "k2 C5q"},
        {"k0 C5q D5q", -2, "k-2 B4q C5q"},
        // An odd number of steps moves by the nearer of a fifth up or a
        // fourth down.
        {"k0 C5q", 1, "k1 G4q"},
        {"k0 C5q", -1, "k-1 F5q"},
        {"k0 C5q", 7, "k7 C5q"},
        // Rests, ties, time changes and bar styles stay.
        {"k0 3/4 C5h ~ | C5q Rq |2", 2, "k2 3/4 D5h ~ | D5q Rq |2"},
        // Every key change of the melody moves.
        {"k0 C5q | k-3 E5q", 2, "k2 D5q | k-1 F5q"},
        // A sign that no note directly follows moves with the melody.
        {"k0 #F4 #G4 G4q C5q", -1, "k-1 nB4 bD5 D5q F5q"},
        {"k0 #F4 Rq F4q", 2, "k2 #G4 Rq G4q"},
        {"k0 C5q #F5 | F5q", 2, "k2 D5q #G5 | G5q"},
        // A key change put in front becomes the first bar line's back link.
        {"C5q | D5q", 2, "k2 D5q | E5q"},
        {"nF4 F4q | F4q", 0, "k0 F4q | F4q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.melody) + " by " + std::to_string(c.xpn));
        load(c.melody);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.numNotes, staff.first->numItems());
        EXPECT_TRUE(barsLinked(staff.first));
        EXPECT_EQ(staff.cur, staff.first);
        EXPECT_EQ(staff.curNote, 0u);
    }
}

namespace {

// The sounding semitone of every note, walking key changes, accidental items
// and bar lines as playback does.
std::vector<int> sounding(musicItem* m)
{
    std::vector<int> out;
    accEnum set[7];
    keyChangeObj key(0);
    key.setAccSet(set);
    bool tied = false;
    for (; m; m = m->next()) {
        switch (m->type()) {
        case Tkey:
            key.set(static_cast<keyChangeObj*>(m)->sharps);
            key.setAccSet(set);
            break;
        case Tbar:
            key.setAccSet(set);
            break;
        case Tacc:
            static_cast<accidentalObj*>(m)->setAccSet(set);
            break;
        case Tnote: {
            // a note after a tie sounds the note before the tie
            auto* n = static_cast<noteObj*>(m);
            if (tied && !out.empty())
                out.push_back(out.back());
            else
                out.push_back(12 * int(n->getOctave()) + getChromatic(n->getPitch(), set[n->getPitch() - 1]));
            break;
        }
        default:
            break;
        }
        if (m->type() == Ttie)
            tied = true;
        else if (m->type() != Tbar)
            tied = false;
    }
    return out;
}

} // namespace

TEST_F(StaffTest, EveryNoteSoundsMovedByTheInterval)
{
    // Signs directly before their notes, signs that alter later notes of
    // their letter (before a rest, another sign, a bar line or the end),
    // and signs on letters other than the next note's.
    const char* melodies[] = {
        "k1 G4q F4q nF4 F4q | F4q",
        "k0 #F4 #G4 G4q C5q F4q",
        "k0 #F4 Rq F4q | F4q",
        "k-3 nE5 | E5q A4q bA4 B4q nA4 A4q bE5",
        "k2 bbB4 xF4 B4q F4q B4q | F4q #C5",
        "k-7 C5q nC5 C5q F4q xF4 | F4q F4q",
        // tied notes, over bar lines whose reset the tie outlasts
        "k0 #F4 F4q ~ | F4q F4q",
        "k-6 nC5 C5h. ~ | C5q ~ C5q C5q",
        "k3 B4q bA4 A4q ~ | A4h A4q",
    };
    for (const char* m : melodies) {
        for (int xpn = -14; xpn <= 14; xpn++) {
            SCOPED_TRACE(std::string(m) + " by " + std::to_string(xpn));
            load(m);
            std::vector<int> before = sounding(staff.first);
            staff.transpose((signed char)xpn);
            int s = xpn % 2 == 0 ? xpn : xpn > 0 ? xpn - 6 : xpn + 6;
            std::vector<int> after = sounding(staff.first);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); i++)
                EXPECT_EQ(after[i], before[i] + s) << "note " << i;
        }
    }
}

TEST_F(StaffTest, TransposedKeysWrapRoundTheCircle)
{
    const struct {
        int from, xpn, to;
    } cases[] = {{7, 1, -7}, {-5, -4, 6}, {-7, -1, 7}, {3, 14, 2}, {0, -14, 1}, {-7, 14, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.xpn));
        std::string m = "k";
        m += std::to_string(c.from);
        m += " E5q B4q Rq";
        load(m);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(static_cast<keyChangeObj*>(staff.first)->sharps, c.to);
    }
}

TEST_F(StaffTest, MelodyWithoutKeyChangeStartsInCMajor)
{
    // The window went to the G major bar and back: the head is still in
    // C major, its F is F natural and becomes G natural.
    load("F4q G4q | k1 F4q | F4q");
    staff.goToEnd();
    staff.goToStart();
    staff.transpose(2);
    EXPECT_EQ(text(), "k2 G4q A4q | k3 G4q | G4q");
    EXPECT_EQ(staff.numNotes, 8u);

    load("F4q");
    staff.transpose(-3);
    EXPECT_EQ(text(), "k-3 A4q");
}

TEST_F(StaffTest, TransposedTieKeepsItsContinuation)
{
    // The note after a tie takes the spelling of the note it continues and
    // no sign of its own, also where the bar line between them reset the
    // signs; the ties then survive the next edit.
    const TransposeCase cases[] = {
        // sharp tied over the bar line into F major
        {"k0 #F4 F4q ~ | F4q F4q", -1, "k-1 nB4 B4q ~ | B4q B4q"},
        // the continuation under C flat would have been spelt B natural
        {"k-6 nC5 C5q ~ | C5q", 0, "k-6 nC5 C5q ~ | C5q"},
        // a run of ties, the second within the bar
        {"k0 #C5 C5h ~ | C5q ~ C5q C5q", 2, "k2 #D5 D5h ~ | D5q ~ D5q D5q"},
        // rests tie as before; a tie after a rest continues nothing
        {"k0 Rq ~ Rq F4q", 2, "k2 Rq ~ Rq G4q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.melody) + " by " + std::to_string(c.xpn));
        load(c.melody);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(text(), c.result);
        checkTies(staff.first);
        EXPECT_EQ(text(), c.result);
    }
}

TEST_F(StaffTest, NotesCarriedPastTheStoredOctavesStayInRange)
{
    const TransposeCase cases[] = {
        {"k0 B15q", 2, "k2 C15q"},
        {"k0 C0q", -2, "k-2 B0q"},
        {"k0 bbC0 C0q", -14, "k1 #G0 G0q"},
        {"k0 xB15 B15q", 14, "k-1 bE15 E15q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        load(c.melody);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(text(), c.result);
    }
}

TEST_F(StaffTest, TransposeOfTheEmptyMelodyLeavesItEmpty)
{
    staff.activate();
    staff.transpose(3);
    EXPECT_EQ(staff.first, nullptr);
    EXPECT_EQ(staff.numNotes, 0u);
}

TEST_F(StaffTest, TransposeDropsTheRangeAndRedrawsFromTheStart)
{
    load("k0 C5q | D5q | E5q");
    ++staff;
    staff.setRange(0, 1);
    staff.invertRange();
    staff.transpose(2);
    EXPECT_FALSE(staff.hasRange());
    EXPECT_EQ(staff.curNote, 0u);
    auto drawn = screen();
    staff.show(0);
    staff.showMelody(0);
    EXPECT_EQ(screen(), drawn);
}
