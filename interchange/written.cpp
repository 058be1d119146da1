// SPDX-License-Identifier: GPL-3.0-or-later
// The writers' shared reading of a melody.
#include "interchange/written.h"

// Collects a melody's events for the writers and works out the values they derive from a single
// event, key or lyric. An ending met between events waits in readWritten until the next event
// arrives, so ev and ending grow together and one index serves both. endingClose takes such an
// index and depends on that pairing.
bool readWritten(musicItem* first, writtenObj& w)
{
    w.ev.clear();
    w.ending.clear();
    w.endingsLeft = 0;
    melodyReadObj rd(first);
    readEventObj e;
    endingObj* waiting = nullptr;
    int r;
    while ((r = rd.step(e)) != 0) {
        if (r == 2) {
            if (e.item && e.item->type() == Tending) {
                if (waiting)
                    w.endingsLeft++;
                waiting = static_cast<endingObj*>(e.item);
            }
            continue;
        }
        w.ev.push_back(e);
        w.ending.push_back(waiting);
        waiting = nullptr;
    }
    if (waiting)
        w.endingsLeft++;
    return !w.ev.empty();
}

size_t endingClose(const writtenObj& w, size_t i)
{
    // With bars at 2, the second bar line from event i on is the answer; an event without an
    // ending counts as one bar.
    unsigned bars = 0, want = w.ending[i] ? w.ending[i]->bars : 1;
    for (size_t j = i; j < w.ev.size(); j++)
        if (w.ev[j].kind == RKbar && ++bars >= want)
            return j;
    return w.ev.size();
}

std::string passList(const endingObj* e, const char* sep)
{
    std::string s;
    for (unsigned p = 1; p <= 8; p++)
        if (e->passes >> (p - 1) & 1u) {
            if (!s.empty())
                s += sep;
            s += std::to_string(p);
        }
    return s;
}

unsigned long playedScaled(const readEventObj& e)
{
    // Scaling comes first so the tuplet division stays exact: for 3 in the time of 2, u times 2 /
    // 3.
    unsigned long u = valueUnits(e.timeExp, e.dots) * tupletScale;
    if (e.tupletN)
        u = u * e.tupletM / e.tupletN;
    return u;
}

void keyTonic(int sharps, bool minor, pitchEnum& letter, accEnum& acc)
{
    keyChangeObj k((char)(sharps < -7 ? -7 : sharps > 7 ? 7 : sharps));
    k.minor = minor;
    letter = k.tonicNote();
    acc = k.tonicAcc();
}

syllabicEnum syllabic(const lyricObj* before, const lyricObj* l)
{
    bool from = before && (before->flags & LFhyphen);
    bool to = l->flags & LFhyphen;
    return from ? (to ? SYmiddle : SYend) : (to ? SYbegin : SYsingle);
}
