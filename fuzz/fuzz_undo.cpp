// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a run of edits of the melody and the clipboard, each
// ended by a checkpoint, with undos and redos among them; every undo and redo
// must give back exactly the state it names, with sound chains.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/undo.h"
#include "app/menu_commands.h"
#include "score/items.h"
#include "score/notation.h"
#include "staff/staff_view.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

namespace {

// A cursor over the fuzzer's bytes, which it does not own. Once they run out byte() keeps giving
// 0, so an edit begun on the last byte still gets all its operands.
struct input {
    const uint8_t* p;
    size_t n;
    unsigned byte() { return n ? (--n, *p++) : 0; }
};

void fault(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// Items with any values their fields can hold.
musicItem* item(input& in)
{
    unsigned a = in.byte(), b = in.byte();
    // The first byte picks the kind: 240 to 255 go by a % 6 to the marks below (243 % 6 = 3, a
    // lyric), lower values by a % 7 to the plain items.
    if (a >= 240) {     // the marks of notation, bar lines with marks, minor keys
        static const char* const texts[] = {"G", "D7", "F#m7b5", "C/E", "la", "N.C."};
        switch (a % 6) {
        case 0: return new endingObj((unsigned char)b, (unsigned char)in.byte());
        case 1: return new tupletObj((unsigned char)(b & 15), (unsigned char)(b >> 4), timeExpEnum(in.byte() & 7));
        case 2: return new chordSymbolObj(texts[b % 6]);
        case 3: return new lyricObj(texts[b % 6], (unsigned char)(in.byte() & 3));
        case 4: return new barLineObj((unsigned char)b, (unsigned char)(b >> 3));
        default: {
            // Maps the low four bits to -8 to 7.
            keyChangeObj* k = new keyChangeObj((char)((int)(b & 15) - 8));
            k->minor = 1;
            return k;
        }
        }
    }
    switch (a % 7) {
    case 0: return new restObj(timeExpEnum(b & 15), (unsigned char)(b >> 4));
    case 1: return new timeChangeObj(b, in.byte());
    case 2: return new keyChangeObj((char)((int)(b & 15) - 8));
    case 3: return new accidentalObj(accEnum(b & 15), pitchEnum(b >> 4), (unsigned char)(in.byte() & 15));
    case 4: return new barLineObj((unsigned char)b);
    case 5: return new tieObj();
    default: return new noteObj(pitchEnum(b & 15), timeExpEnum(b >> 4), in.byte() & 7, in.byte() & 15);
    }
}

// The state the history must bring back: both chains as tune-file bytes.
std::string state()
{
    std::ostringstream out;
    writeMelody(out, staff.getFirst());
    writeMelody(out, clipboard);
    return out.str();
}

// Checks the chain against staff.numNotes, and that walking curNote items from the head ends at
// staff.cur; for an empty melody both are null.
void sound(const char* after)
{
    std::string f = chainFault(staff.getFirst(), &staff.numNotes);
    // Tie faults pass, because the edits here insert and remove items without mending ties. The
    // test goes by the wording of chainFault's message.
    if (!f.empty() && f.find("tie") == std::string::npos)
        fault(after, f);
    musicItem* it = staff.getFirst();
    for (unsigned i = 0; i < staff.curNote && it; ++i)
        it = it->next();
    if (it != staff.cur)
        fault(after, "the window start is not item curNote");
}

// Brings bar links, item count and window back in line after an edit made directly on the chains.
// staff.cur may point to a deleted item, so it is only tested for null and then found again from
// its index.
void relink()
{
    if (staff.first)
        staff.first->remapBars();
    if (clipboard)
        clipboard->remapBars();
    staff.numNotes = staff.first ? staff.first->numItems() : 0;
    // The count must be fresh here: with curNote 4 and three items left, the window goes back to
    // the head.
    if (staff.curNote >= staff.numNotes || !staff.cur) {
        staff.curNote = 0;
        staff.cur = staff.first;
    } else {
        staff.cur = (*staff.first)[staff.curNote];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Long runs only repeat what short ones show, more slowly.
    input in{data, size < 1024 ? size : 1024};
    // The staff, clipboard and history are globals that outlive a call, so each input starts by
    // emptying them.
    staff.deactivate();
    staff.setMelody(nullptr);
    delete clipboard;
    clipboard = nullptr;
    undoSetBudget(1u << 16);        // small, so that old steps are dropped too
    undoClear();

    // states[k] is the state after step k of the history, as far as kept.
    std::vector<std::string> states{state()};
    // The index in states of the current state; those after it can be redone.
    std::size_t at = 0;
    while (in.n) {
        unsigned op = in.byte();
        musicItem* first = staff.first;
        unsigned n = first ? first->numItems() : 0;
        switch (op % 9) {
        case 0:
        case 1: {
            musicItem* it = item(in);
            // With n items there are n + 1 places: 0 is before the head, n after the last.
            unsigned pos = n ? in.byte() % (n + 1) : 0;
            if (!pos) {
                it->Pnext = first;
                staff.first = it;
            } else {
                (*first)[pos - 1]->insAfter(it);
            }
            break;
        }
        case 2:
            if (n) {
                unsigned pos = in.byte() % n;
                if (!pos) {
                    staff.first = first->Pnext;
                    // Unlinked first, so that deleting the old head leaves the rest of the chain
                    // alone.
                    first->Pnext = nullptr;
                    delete first;
                } else {
                    (*first)[pos - 1]->delAfter();
                }
            }
            break;
        case 3:
            for (musicItem* it = first; it; it = it->next())
                if (it->type() == Tnote)
                    static_cast<noteObj*>(it)->setOctave(in.byte() & 15);
            break;
        case 4:
            if (n > 1) {
                // pos stops at n - 2, so at least one item follows it and the modulus below is
                // never 0. With n = 5 and pos = 1 the cut asks for 1 to 3 items.
                unsigned pos = in.byte() % (n - 1);
                delete clipboard;
                clipboard = (*first)[pos]->cut(1 + in.byte() % (n - pos - 1));
            }
            break;
        case 5:
            staff.swapMelody(clipboard);
            break;
        case 6:
            // Moves only the window, which state() does not record, so no new step is expected.
            staff.curNote = n ? in.byte() % n : 0;
            staff.cur = n ? (*first)[staff.curNote] : nullptr;
            break;
        case 7:
        case 8:
            if (undoStep(op % 9 == 8)) {
                // An undo wrongly granted at state 0 wraps the index round to a huge value, which
                // the range check below catches.
                at = op % 9 == 8 ? at + 1 : at - 1;
                if (at >= states.size() || state() != states[at])
                    fault(op % 9 == 8 ? "redo" : "undo", "not the state of that step");
                sound("after a step");
            } else if (at != (op % 9 == 8 ? states.size() - 1 : states.size() - 1 - undoDepth())) {
                // A redo may be refused only at the newest state, an undo only at the oldest one
                // kept: with 6 states and undoDepth() 3, that is state 2.
                fault("step", "refused while the history holds one");
            }
            // Skips relink and the checkpoint: the step itself must have restored count and
            // window.
            continue;
        }
        relink();
        undoCheckpoint();
        if (state() != states[at]) {
            // A new edit after undos drops the states that could have been redone: at 2 of 5
            // states, 3 and 4 go.
            states.resize(at + 1);
            states.push_back(state());
            ++at;
        }
    }
    staff.setMelody(nullptr);
    delete clipboard;
    clipboard = nullptr;
    undoClear();
    return 0;
}
