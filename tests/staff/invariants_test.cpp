// SPDX-License-Identifier: GPL-3.0-or-later
// Long runs of mixed edits, as a user makes them with the tools and menus,
// each followed by the check that the staff still agrees with its melody:
// the item count, the index of the window start, the bar lines' back links,
// a width list that never reaches past the chain, and the key and time that
// the window starts in.
#include <random>
#include <string>

#include "tests/staff/staff_fixture.h"

namespace {

std::string broken()
{
    unsigned n = staff.first ? staff.first->numItems() : 0;
    if (staff.numNotes != n) {
        std::string s = "numNotes ";
        s += std::to_string(staff.numNotes);
        s += ", chain ";
        s += std::to_string(n);
        return s;
    }
    if (!staff.first)
        return staff.cur ? "window start without a melody" : "";
    if ((*staff.first)[staff.curNote] != staff.cur)
        return "curNote is not the index of the window start";
    if (!barsLinked(staff.first))
        return "bar line back links";
    if (staff.nIW() && !(*staff.cur)[staff.nIW() - 1])
        return "width list reaches past the chain";
    // The key and time at the window start: the last changes before it.
    int sharps = 0;
    unsigned bpm = 4, nwb = 4;
    for (musicItem* m = staff.first; m != staff.cur; m = m->next()) {
        if (m->type() == Tkey)
            sharps = static_cast<keyChangeObj*>(m)->sharps;
        if (m->type() == Ttime) {
            bpm = static_cast<timeChangeObj*>(m)->bpm;
            nwb = static_cast<timeChangeObj*>(m)->nwb;
        }
    }
    if (staff.stKey.sharps != sharps || staff.stTime.bpm != bpm || staff.stTime.nwb != nwb)
        return "key or time at the window start";
    return "";
}

// Items and chains the palette, the bar-line chooser and Paste bring in.
const char* const pieces[] = {
    "C5q", "D5e", "E4h.", "Rq", "Re", "Rw", "G4w", "A5x", "B4s.", "|", "|2", "|7", "~",
    "#F5", "bB4", "nC5", "k2", "k-3", "3/4", "6/8", "C5q ~ C5q", "F5q | G5q", "~ C5q",
};

// The clipboard of a run; freed whatever way the run ends.
struct clipboardChain {
    musicItem* m = nullptr;
    ~clipboardChain() { delete m; }
    void take(musicItem* c)
    {
        delete m;
        m = c;
    }
};

} // namespace

TEST_F(StaffTest, MixedEditsKeepTheStaffInStepWithItsMelody)
{
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::mt19937 rng(seed);
        auto pick = [&](unsigned n) { return unsigned(rng() % n); };
        load("k0 4/4 C5q D5q E5q F5q | G5q ~ G5q A5h. | Rw");
        clipboardChain clip;
        for (int step = 0; step < 300; step++) {
            unsigned op = pick(15);
            int x = staff.wpl + staff.leftSP - 5 + int(pick(600));
            switch (op) {
            case 0:
            case 1:
            case 2: // a palette item placed, as the placing tool does it
                staff.noRange();
                staff.insert(chainOf(pieces[pick(sizeof pieces / sizeof *pieces)]), x);
                checkTies(staff.cur);
                staff.numNotes = staff.first->numItems();
                staff.autoBar(0);
                break;
            case 3:
            case 4: // the eraser
                staff.noRange();
                if (staff.removeItem(x))
                    staff.autoBar(1);
                break;
            case 5:
                ++staff;
                break;
            case 6:
                --staff;
                break;
            case 7:
                if (pick(2))
                    staff.goToEnd();
                else
                    staff.goToStart();
                break;
            case 8:
                staff.noRange();
                if (staff.crunchTies()) {
                    staff.show(0);
                    staff.showMelody(0);
                }
                break;
            case 9:
                staff.transpose((signed char)(int(pick(29)) - 14));
                break;
            case 10:
                if (pick(4) == 0)
                    staff.toggleClef();
                else
                    staff.autoBar(1);
                break;
            case 11: // Cut or Copy of a dragged range
                if (staff.first && staff.nIW()) {
                    staff.noRange();
                    staff.setRange(pick(staff.nIW()), pick(staff.nIW()));
                    staff.invertRange();
                    int cut = pick(2);
                    clip.take(cut ? staff.extractRange() : staff.copyRange());
                    staff.noRange();
                    if (cut) {
                        staff.show(0);
                        staff.showMelody(0);
                    }
                }
                break;
            case 12: // Paste
                if (clip.m) {
                    staff.noRange();
                    staff.insert(copyList(clip.m), x);
                    staff.autoBar(0);
                }
                break;
            case 13: { // "Key..." or "Time..." on a short melody
                staff.noRange();
                int t = pick(2);
                musicItem* m = t ? static_cast<musicItem*>(new timeChangeObj(3, 4)) : new keyChangeObj(1);
                if (staff.insertSignature(m, t)) {
                    staff.show(0);
                    staff.showMelody(0);
                } else {
                    delete m;
                }
                break;
            }
            case 14: // Swap, or playing
                if (pick(3) == 0) {
                    staff.noRange();
                    staff.swapMelody(clip.m);
                    staff.show(0);
                    staff.showMelody(0);
                } else {
                    tempo = 30 + pick(300);
                    staff.setScroll(pick(2));
                    headless::queueWait(headless::now() + 100000000);
                    staff.play();
                }
                break;
            }
            std::string why = broken();
            ASSERT_EQ(why, "") << "seed " << seed << ", step " << step << ", edit " << op << ": "
                               << text();
        }
    }
}
