// SPDX-License-Identifier: GPL-3.0-or-later
// The one reading of a melody: key, time and accidentals in force, written
// spelling and sounding pitch of every note, and the ties between values.
#include "score/melody_reader.h"

#include <cstdint>

#include "score/values.h"

namespace {

bool isLetter(unsigned p) { return p >= C && p <= B; }

// A rest, or a note whose letter is no letter (only a damaged file holds
// one): both sound as silence.
bool soundsAsRest(musicItem* m)
{
    return m->type() == Trest || !isLetter(static_cast<noteObj*>(m)->pitch);
}

// The value a tie after v joins v to: directly after the tie, or after one
// bar line; a note of the same letter and octave for a note, a rest for a
// rest.  Null when the tie joins nothing.
// The first item from y that is no mark of notation, and its kind (Tnone
// for none).
musicItem* pastMarks(musicItem* y, classType& kind)
{
    kind = y ? y->type() : Tnone;
    while (y && isNotationMark(kind)) {
        y = y->Pnext;
        kind = y ? y->type() : Tnone;
    }
    return y;
}

musicItem* tiedTo(musicItem* v)
{
    musicItem* t = v->Pnext;
    if (!t || t->type() != Ttie)
        return nullptr;
    classType kind;
    musicItem* y = pastMarks(t->Pnext, kind);
    if (kind == Tbar)
        y = pastMarks(y->Pnext, kind);
    if (kind != Trest && kind != Tnote)
        return nullptr;
    bool vr = soundsAsRest(v), yr = soundsAsRest(y);
    if (vr || yr)
        return vr && yr ? y : nullptr;
    noteObj* a = static_cast<noteObj*>(v);
    noteObj* b = static_cast<noteObj*>(y);
    return a->pitch == b->pitch && a->octave == b->octave ? y : nullptr;
}

void fillFromKey(int sharps, accEnum* acc)
{
    keyChangeObj k((char)sharps);
    k.setAccSet(acc);
}

} // namespace

int keyNumber(pitchEnum letter, unsigned octave, accEnum alter)
{
    if (!isLetter(letter))
        return -1;
    return 12 * ((int)octave + 1) + chrmSc[letter - 1] + (int)alter - 2;
}

unsigned long eventMs(const readEventObj& e, unsigned tempo)
{
    uint32_t nwb = e.nwb;
    if (!tempo || !nwb)
        return 0;
    uint32_t w = 60000u * nwb / tempo;
    if (e.tupletN)
        return (unsigned long)((uint64_t)w * (e.tupletAt + e.units) / wholeUnits -
                               (uint64_t)w * e.tupletAt / wholeUnits);
    return (unsigned long)((w * (uint32_t)nDmul[e.dots & 7]) >> (e.timeExp + 7u));
}

melodyReadObj::melodyReadObj(musicItem* first) : melodyReadObj(first, 0, 0, 4, 4) {}

melodyReadObj::melodyReadObj(musicItem* from, unsigned index, int s, unsigned b, unsigned n)
    : sharps(s), bpm(b), nwb(n), it(from), idx(index), pos(0), group(nullptr), groupLast(nullptr),
      groupFirst(false), groupAt(0), chord(nullptr), lyric(nullptr), tieKey(-1), tieAlter(natural), tieHz(0), tieRest(false)
{
    fillFromKey(sharps, acc);
    for (auto& a : shownAcc)
        a = nullptr;
}

int melodyReadObj::next(readEventObj& e)
{
    // e is written only with an event: after the last one it stays as it is.
    readEventObj n;
    int r;
    while ((r = step(n)) == 2)
        ;
    if (r)
        e = n;
    return r;
}

int melodyReadObj::step(readEventObj& e)
{
    while (it) {
        musicItem* m = it;
        unsigned at = idx;
        it = it->Pnext;
        idx++;
        classType t = m->type();
        const int before = sharps;

        if (t == Tacc) {
            accidentalObj* a = static_cast<accidentalObj*>(m);
            if (isLetter(a->pitch)) {
                acc[a->pitch - 1] = a->acc;
                shownAcc[a->pitch - 1] = m;
            }
        }

        e = readEventObj{};
        e.item = m;
        e.index = at;
        e.atUnits = pos;
        e.at = pos / unitsPer256;
        e.alter = natural;
        e.shown = natural;
        e.key = -1;
        e.pass = 1;

        if (t == Tbar || t == Ttime || t == Ttuplet)
            group = nullptr;        // a group ends where a bar line stops it
        if (t == Ttuplet) {
            tupletObj* g = static_cast<tupletObj*>(m);
            unsigned written, count;
            groupLast = g->group(written, count);
            group = groupLast ? g : nullptr;
            groupFirst = true;
        } else if (t == Tchord) {
            chord = static_cast<chordSymbolObj*>(m);
        } else if (t == Tlyric) {
            lyric = static_cast<lyricObj*>(m);
        }

        if (t == Tacc || t == Ttie || isNotationMark(t)) {
            // Folded into the notes: the accidentals shown before the next
            // note stay known.
            e.sharps = e.sharpsBefore = sharps;
            e.bpm = bpm;
            e.nwb = nwb;
            return 2;
        } else if (t == Trest || t == Tnote) {
            restObj* r = static_cast<restObj*>(m);
            e.f256 = r->getf256();
            e.timeExp = r->time_exp;
            e.dots = r->dots;
            e.units = (unsigned long)e.f256 * unitsPer256;
            if (group) {
                e.tuplet = group;
                e.tupletN = group->n;
                e.tupletM = group->m;
                e.units = group->unitsOf(e.f256);
                e.tupletFirst = groupFirst;
                e.tupletLast = m == groupLast;
                if (groupFirst)
                    groupAt = pos;
                e.tupletAt = pos - groupAt;
                groupFirst = false;
                if (e.tupletLast)
                    group = nullptr;
            }
            e.chord = chord;
            e.lyric = lyric;
            chord = nullptr;
            lyric = nullptr;
            pos += e.units;
            bool rest = soundsAsRest(m);
            e.kind = rest ? RKrest : RKnote;
            e.tiedFrom = rest ? tieRest : tieKey >= 0;
            musicItem* to = tiedTo(m);
            e.tieNext = to != nullptr;
            if (!rest) {
                noteObj* n = static_cast<noteObj*>(m);
                e.letter = n->pitch;
                e.octave = n->octave;
                accidentalObj* s = static_cast<accidentalObj*>(shownAcc[n->pitch - 1]);
                if (s && s->octave == n->octave) {
                    e.hasShown = true;
                    e.shown = s->acc;
                }
                if (e.tiedFrom) {
                    // The tie carries the sound, whatever the bar line reset.
                    e.alter = tieAlter;
                    e.key = tieKey;
                    e.hz = tieHz;
                } else {
                    e.alter = acc[n->pitch - 1];
                    e.key = keyNumber(n->pitch, n->octave, e.alter);
                    e.hz = n->getFreq(e.alter);
                }
            }
            tieKey = -1;
            tieRest = false;
            if (to) {
                if (rest) {
                    tieRest = true;
                } else {
                    tieKey = e.key;
                    tieAlter = e.alter;
                    tieHz = e.hz;
                }
            }
        } else if (t == Tkey) {
            e.kind = RKkey;
            sharps = static_cast<keyChangeObj*>(m)->sharps;
            e.minor = static_cast<keyChangeObj*>(m)->minor;
            fillFromKey(sharps, acc);
        } else if (t == Ttime) {
            e.kind = RKtime;
            timeChangeObj* tc = static_cast<timeChangeObj*>(m);
            bpm = tc->bpm;
            nwb = tc->nwb;
        } else if (t == Tbar) {
            e.kind = RKbar;
            e.thick = static_cast<barLineObj*>(m)->thick;
            e.marks = static_cast<barLineObj*>(m)->marks;
            fillFromKey(sharps, acc);
        } else {
            continue;
        }
        for (auto& a : shownAcc)
            a = nullptr;
        e.sharps = sharps;
        e.sharpsBefore = before;
        e.bpm = bpm;
        e.nwb = nwb;
        return 1;
    }
    return 0;
}

void melodyTones(musicItem* first, unsigned tempo, std::vector<toneObj>& out)
{
    out.clear();
    std::vector<readEventObj> played;
    playedOrder(first, played);
    unsigned long now = 0;
    bool joins = false; // the last tone goes on into the next value
    for (const readEventObj& e : played) {
        if (e.kind != RKnote && e.kind != RKrest)
            continue;
        unsigned long ms = eventMs(e, tempo);
        if (joins && e.tiedFrom && !out.empty()) {
            out.back().ms += ms;
        } else {
            toneObj t;
            t.hz = e.kind == RKnote ? e.hz : 0;
            t.key = e.key;
            t.startMs = now;
            t.ms = ms;
            t.index = e.index;
            t.item = e.item;
            out.push_back(t);
        }
        now += ms;
        joins = e.tieNext;
    }
}
