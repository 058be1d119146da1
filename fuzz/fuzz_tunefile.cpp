// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary bytes as a tune and runs every operation of the score
// model on the result, checking the chain after each one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "score/items.h"
#include "score/melody_reader.h"
#include "score/notation.h"
#include "tests/support/melody_text.h"
#include "tests/support/scratch_file.h"
#include "tunefile/tune_file.h"

static void quiet(const char*) {}

static void fault(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

static void sound(const char* after, musicItem* m, unsigned numNotes)
{
    std::string f = chainFault(m, &numNotes);
    if (!f.empty())
        fault(after, f);
}

static std::string bytesOf(musicItem* m)
{
    std::ostringstream out;
    writeMelody(out, m);
    return out.str();
}

static const unsigned char times[][2] = {
    {4, 4}, {3, 4}, {6, 8}, {2, 2}, {1, 65}, {1, 255}, {3, 7}, {5, 9}, {99, 1}, {7, 64}, {1, 1}, {255, 255},
};

static std::string* scratchName = nullptr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    musicMessage = quiet;
    std::istringstream in(std::string((const char*)data, size));
    musicItem* m = readMelody(in);
    if (!m)
        return 0;
    unsigned n = m->numItems();
    sound("load", m, n);
    uint8_t k0 = size ? data[0] : 0;
    uint8_t k1 = size > 1 ? data[size - 1] : 0;

    // save and reload give the same tune
    std::string saved = bytesOf(m);
    {
        std::istringstream again(saved);
        musicItem* r = readMelody(again);
        if (bytesOf(r) != saved)
            fault("reload", textOf(r));
        delete r;
    }

    // the reading: times go forward and add up; the played order ends, and
    // plays every value at most once a pass
    {
        melodyReadObj rd(m);
        readEventObj e;
        unsigned long at = 0, values = 0;
        while (rd.next(e)) {
            if (e.atUnits != at)
                fault("reading", "time " + std::to_string(e.atUnits) + " after " + std::to_string(at));
            if (e.kind == RKnote || e.kind == RKrest) {
                at += e.units;
                ++values;
                eventMs(e, 1 + k0);
            }
        }
        std::vector<readEventObj> played;
        playedOrder(m, played);
        unsigned long playedValues = 0, last = 0;
        for (auto& p : played) {
            if (p.atUnits < last || p.pass < 1 || p.pass > 8)
                fault("played order", std::to_string(p.index));
            last = p.atUnits;
            playedValues += p.kind == RKnote || p.kind == RKrest;
        }
        if (playedValues > 8 * values)
            fault("played order", "too long");
        tupletOverBar(m, 4, 4, k0 & 1);
    }

    // chord symbols read, written and moved
    for (musicItem* p = m; p; p = p->next())
        if (p->type() == Tchord) {
            chordSymbolObj c(*static_cast<chordSymbolObj*>(p));
            c.Pnext = nullptr;      // the copy owns nothing
            chordReadObj r;
            char text[chordTextMax + 1];
            if (parseChord(c.text, r) && (chordText(r, text) || std::string(text) != c.text))
                fault("chord text", c.text);
            transposeChord(&c, (int)(k0 % 15) - 7, (int)(k1 % 25) - 12);
            if (!textFits(c.text, chordTextMax))
                fault("transposed chord", c.text);
        }

    // the chain walks: indexing, predecessors, bars
    for (unsigned i = 1; i < n; i += 1 + n / 8) {
        musicItem* p = (*m)[i];
        if (p->prev(m) != (*m)[i - 1])
            fault("prev", std::to_string(i));
        p->numToBar();
        if (p->nextBar() && p->nextBar()->type() != Tbar)
            fault("nextBar", std::to_string(i));
    }

    // bar lines under several time signatures, each on a copy
    for (int t = 0; t < 3; ++t) {
        const unsigned char* ts = times[(k0 + t * 5) % (sizeof times / sizeof times[0])];
        musicItem* c = copyList(m);
        c->remapBars();
        unsigned cn = c->numItems();
        current_time.set(ts[0], ts[1]);
        c->autoBar(c, cn);
        sound("autoBar", c, cn);
        // a second pass finds every bar where the first one left it
        std::string barred = textOf(c);
        if (c->autoBar(c, cn) != 0 || textOf(c) != barred)
            fault("autoBar again", std::to_string(ts[0]) + "/" + std::to_string(ts[1]) + " " + barred);
        checkTies(c);
        cn = c->numItems();
        sound("checkTies", c, cn);
        // from a bar line inside the melody, as the staff does
        if (barLineObj* b = (*c)[cn / 2] ? (*c)[cn / 2]->nextBar() : nullptr) {
            b->autoBar(c, cn);
            sound("autoBar from a bar line", c, cn);
        }
        c->consolidateTies(cn);
        sound("consolidateTies", c, cn);
        delete c;
    }

    // merging on the loaded chain, then barring again
    m->consolidateTies(n);
    sound("consolidateTies", m, n);
    current_time.set(4, 4);
    m->autoBar(m, n);
    sound("autoBar", m, n);

    // splitting a value at every point inside it
    for (musicItem* p = m; p; p = p->next()) {
        classType t = p->type();
        if ((t == Trest || t == Tnote) && static_cast<restObj*>(p)->getf256() > 1) {
            restObj* r = static_cast<restObj*>(p);
            unsigned f = 1 + k1 % (r->getf256() - 1);
            r->split(f, m, n);
            sound("split", m, n);
            break;
        }
    }

    // durations and frequencies of every value
    for (musicItem* p = m; p; p = p->next()) {
        if (p->type() == Trest || p->type() == Tnote)
            static_cast<restObj*>(p)->length(1 + k0 * 40);
        if (p->type() == Tnote)
            for (int a = doubleFlat; a <= doubleSharp; ++a)
                static_cast<noteObj*>(p)->getFreq(accEnum(a));
        if (p->type() == Tkey) {
            keyChangeObj* kc = static_cast<keyChangeObj*>(p);
            kc->setAccSet(accSet);
            kc->keyNameNote();
            kc->keyNameAcc();
        }
    }

    // cutting a piece out, as a range is cut
    n = m->numItems();
    if (n > 1) {
        musicItem* at = (*m)[k0 % n];
        musicItem* piece = at->cut(1 + k1 % n);
        if (piece) {
            // checkTies looks at the ties after its first item only; a piece
            // that starts with a tie is checked from there
            checkTies(piece);
            while (piece && piece->type() == Ttie) {
                musicItem* after = piece->next();
                piece->Pnext = nullptr;
                delete piece;
                piece = after;
            }
        }
        if (piece) {
            piece->remapBars();
            unsigned pn = piece->numItems();
            sound("cut piece", piece, pn);
            // and pasting it back at the head's successor
            m->insAfter(piece);
        }
        checkTies(m);
        m->remapBars();
        n = m->numItems();
        sound("cut", m, n);
    }

    // a file on disk now and then
    if ((k0 & 15) == 3) {
        static std::string name;
        if (name.empty()) {
            name = scratchFile("fuzz_tunefile");
            scratchName = &name;
            std::atexit([] { std::remove(scratchName->c_str()); });
        }
        if (saveMelody(name.c_str(), m) != 0)
            fault("save", name);
        musicItem* r = loadMelody(name.c_str());
        if (bytesOf(r) != bytesOf(m))
            fault("load", name);
        delete r;
    }
    delete m;
    return 0;
}
