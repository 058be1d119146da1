// SPDX-License-Identifier: GPL-3.0-or-later
// The melody as it is played: repeats taken again, endings taken on their
// passes and passed over on the others.
#include "score/melody_reader.h"

#include <cstddef>

namespace {

struct walkObj {
    std::vector<readEventObj> ev;   // every step of the reading, marks included
    std::vector<char> real;         // the step is an event of next()

    bool isEnding(std::size_t i) const
    {
        return i < ev.size() && !real[i] && ev[i].item->type() == Tending;
    }
    endingObj* ending(std::size_t i) const { return static_cast<endingObj*>(ev[i].item); }

    // The step after the bar line that closes the last bar of the ending at i.
    std::size_t endingEnd(std::size_t i) const
    {
        unsigned bars = 0, want = ending(i)->bars;
        for (std::size_t j = i + 1; j < ev.size(); ++j)
            if (real[j] && ev[j].kind == RKbar && ++bars == want)
                return j + 1;
        return ev.size();
    }

    // The passes named by the endings of the repeat that starts at from and
    // ends at the end-repeat bar line at to: the endings inside it and those
    // that follow it bar to bar.  any tells whether it has endings at all.
    unsigned passesOf(std::size_t from, std::size_t to, bool& any) const
    {
        unsigned mask = 0;
        any = false;
        for (std::size_t j = from; j < to; ++j)
            if (isEnding(j)) {
                mask |= ending(j)->passes;
                any = true;
            }
        for (std::size_t j = to + 1; isEnding(j); j = endingEnd(j)) {
            mask |= ending(j)->passes;
            any = true;
        }
        return mask;
    }
};

const std::size_t none = (std::size_t)-1;
const unsigned maxPasses = 8;

} // namespace

void playedOrder(musicItem* first, std::vector<readEventObj>& out)
{
    out.clear();
    // A melody without an end-repeat or an ending plays as it is read.
    std::size_t items = 0;
    bool jumps = false;
    for (musicItem* p = first; p; p = p->Pnext, ++items) {
        classType t = p->type();
        jumps = jumps || t == Tending || (t == Tbar && (static_cast<barLineObj*>(p)->marks & BMendRepeat));
    }
    if (!jumps) {
        out.reserve(items);
        melodyReadObj rd(first);
        readEventObj e;
        while (rd.next(e))
            out.push_back(e);
        return;
    }
    walkObj w;
    w.ev.reserve(items);
    w.real.reserve(items);
    {
        melodyReadObj rd(first);
        readEventObj e;
        int r;
        while ((r = rd.step(e)) != 0) {
            w.ev.push_back(e);
            w.real.push_back(r == 1);
        }
    }
    const std::size_t n = w.ev.size();
    std::size_t start = 0;          // where the repeat being played starts
    unsigned pass = 1;
    std::size_t endingStop = none;  // the end of the ending being played
    unsigned long now = 0;
    std::size_t i = 0;
    // A tie joins a value to the next one as written.  Where the music
    // jumps (back to a repeat's start, over an ending), the values on either
    // side of the jump are joined only when the one before is tied on and
    // the one after is tied from the same sound (a tie into the second
    // ending); otherwise the one before ends and the one after sounds anew.
    std::size_t lastValue = none;   // in out
    bool jumped = false;
    while (i < n) {
        if (!w.real[i]) {
            if (w.isEnding(i)) {
                if (!w.ending(i)->takes(pass)) {
                    std::size_t past = w.endingEnd(i);
                    // a start-repeat closing the ending passed over still starts a repeat
                    const readEventObj& closing = w.ev[past - 1];
                    bool startsRepeat = w.real[past - 1] && closing.kind == RKbar && (closing.marks & BMstartRepeat);
                    if (startsRepeat || !w.isEnding(past)) {
                        start = past;
                        pass = 1;
                    }
                    i = past;
                    jumped = true;
                    continue;
                }
                endingStop = w.endingEnd(i);
            }
            ++i;
            continue;
        }
        const readEventObj& ev = w.ev[i];
        readEventObj o = ev;
        o.atUnits = now;
        o.at = now / unitsPer256;
        o.pass = pass;
        if (ev.kind == RKnote || ev.kind == RKrest) {
            if (jumped && lastValue != none) {
                readEventObj& before = out[lastValue];
                bool holds = before.tieNext && o.tiedFrom && before.kind == o.kind &&
                             (o.kind == RKrest || before.key == o.key);
                before.tieNext = holds;
                o.tiedFrom = holds;
            } else if (jumped) {
                o.tiedFrom = false;     // nothing before it is played
            }
            jumped = false;
            lastValue = out.size();
            now += ev.units;
        }
        out.push_back(o);
        std::size_t next = i + 1;
        if (ev.kind == RKbar && (ev.marks & BMendRepeat)) {
            bool any;
            unsigned mask = w.passesOf(start, i, any);
            bool again = pass < maxPasses && (any ? (mask >> pass & 1u) != 0 : pass == 1);
            if (again) {
                ++pass;
                endingStop = none;
                i = start;
                jumped = true;
                continue;
            }
            start = next;
            pass = 1;
            endingStop = none;
        }
        if (ev.kind == RKbar && (ev.marks & BMstartRepeat)) {
            start = next;
            pass = 1;
        }
        if (endingStop != none && next >= endingStop) {
            endingStop = none;
            if (!w.isEnding(next)) {    // the last ending of the repeat
                start = next;
                pass = 1;
            }
        }
        i = next;
    }
    if (jumped && lastValue != none)
        out[lastValue].tieNext = false;    // the tie's value is passed over at the end
}
