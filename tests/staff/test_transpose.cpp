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
        {"K1 qG4 qF4 =F4 qF4 | qF4", 2, "K3 qA4 qG4 =G4 qG4 | qG4"},
        // No shift respells: implied signs go; a black key is a sharp in
        // C major and a flat in a flat key.
        {"K0 =F4 qF4", 0, "K0 qF4"},
        {"K-1 qB4", 0, "K-1 qB4"},
        {"K0 &B4 qB4", 0, "K0 #A4 qA4"},
        {"K-2 #F4 qF4", 0, "K-2 &G4 qG4"},
        {"K2 &B4 qB4", 0, "K2 #A4 qA4"},
        // Into a flat key the black keys become flats: B flat in F major,
        // not A sharp; G flat, not F sharp, where the key lacks it.
        {"K0 qF4", -1, "K-1 qB4"},
        {"K0 #C5 qC5", -1, "K-1 &G5 qG5"},
        {"K0 #F4 qF4 qF4 | qF4", 0, "K0 #F4 qF4 qF4 | qF4"},
        // C major to D major.
        {"K0 qC5 qE5 #F5 qF5", 2, "K2 qD5 qF5 #G5 qG5"},
        // Across C into the next octave.
        {"K0 qB4", 2, "K2 qC5"},
        {"K0 qC5 qD5", -2, "K-2 qB4 qC5"},
        // An odd number of steps moves by the nearer of a fifth up or a
        // fourth down.
        {"K0 qC5", 1, "K1 qG4"},
        {"K0 qC5", -1, "K-1 qF5"},
        {"K0 qC5", 7, "K7 qC5"},
        // Rests, ties, time changes and bar styles stay.
        {"K0 T3/4 hC5 ~ | qC5 rq |2", 2, "K2 T3/4 hD5 ~ | qD5 rq |2"},
        // Every key change of the melody moves.
        {"K0 qC5 | K-3 qE5", 2, "K2 qD5 | K-1 qF5"},
        // A sign that no note directly follows moves with the melody.
        {"K0 #F4 #G4 qG4 qC5", -1, "K-1 =B4 &D5 qD5 qF5"},
        {"K0 #F4 rq qF4", 2, "K2 #G4 rq qG4"},
        {"K0 qC5 #F5 | qF5", 2, "K2 qD5 #G5 | qG5"},
        // A key change put in front becomes the first bar line's back link.
        {"qC5 | qD5", 2, "K2 qD5 | qE5"},
        {"=F4 qF4 | qF4", 0, "K0 qF4 | qF4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.melody) + " by " + std::to_string(c.xpn));
        load(c.melody);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(staff.numNotes, staff.first->numItems());
        EXPECT_TRUE(melody::barsLinked(staff.first));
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
        "K1 qG4 qF4 =F4 qF4 | qF4",
        "K0 #F4 #G4 qG4 qC5 qF4",
        "K0 #F4 rq qF4 | qF4",
        "K-3 =E5 | qE5 qA4 &A4 qB4 =A4 qA4 &E5",
        "K2 &&B4 ##F4 qB4 qF4 qB4 | qF4 #C5",
        "K-7 qC5 =C5 qC5 qF4 ##F4 | qF4 qF4",
        // tied notes, over bar lines whose reset the tie outlasts
        "K0 #F4 qF4 ~ | qF4 qF4",
        "K-6 =C5 h.C5 ~ | qC5 ~ qC5 qC5",
        "K3 qB4 &A4 qA4 ~ | hA4 qA4",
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
        std::string m = "K";
        m += std::to_string(c.from);
        m += " qE5 qB4 rq";
        load(m);
        staff.transpose((signed char)c.xpn);
        EXPECT_EQ(static_cast<keyChangeObj*>(staff.first)->sharps, c.to);
    }
}

TEST_F(StaffTest, MelodyWithoutKeyChangeStartsInCMajor)
{
    // The window went to the G major bar and back: the head is still in
    // C major, its F is F natural and becomes G natural.
    load("qF4 qG4 | K1 qF4 | qF4");
    staff.goToEnd();
    staff.goToStart();
    staff.transpose(2);
    EXPECT_EQ(text(), "K2 qG4 qA4 | K3 qG4 | qG4");
    EXPECT_EQ(staff.numNotes, 8u);

    load("qF4");
    staff.transpose(-3);
    EXPECT_EQ(text(), "K-3 qA4");
}

TEST_F(StaffTest, TransposedTieKeepsItsContinuation)
{
    // The note after a tie takes the spelling of the note it continues and
    // no sign of its own, also where the bar line between them reset the
    // signs; the ties then survive the next edit.
    const TransposeCase cases[] = {
        // sharp tied over the bar line into F major
        {"K0 #F4 qF4 ~ | qF4 qF4", -1, "K-1 =B4 qB4 ~ | qB4 qB4"},
        // the continuation under C flat would have been spelt B natural
        {"K-6 =C5 qC5 ~ | qC5", 0, "K-6 =C5 qC5 ~ | qC5"},
        // a run of ties, the second within the bar
        {"K0 #C5 hC5 ~ | qC5 ~ qC5 qC5", 2, "K2 #D5 hD5 ~ | qD5 ~ qD5 qD5"},
        // rests tie as before; a tie after a rest continues nothing
        {"K0 rq ~ rq qF4", 2, "K2 rq ~ rq qG4"},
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
        {"K0 qB15", 2, "K2 qC15"},
        {"K0 qC0", -2, "K-2 qB0"},
        {"K0 &&C0 qC0", -14, "K1 #G0 qG0"},
        {"K0 ##B15 qB15", 14, "K-1 &E15 qE15"},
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
    load("K0 qC5 | qD5 | qE5");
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
