// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition of the melody by key steps: every key change moves by the
// same number of sharps, every note by the matching interval, spelled for its
// new key with the accidental items that spelling needs.
#define VERIFY_MODULE "M_STAFF"

#include "staff/transpose.h"

#include "platform/verify.h"
#include "score/notation.h"
#include "staff/staff_view.h"

namespace {

int wrapKey(int v)
{
    int r = (v + 7) % 15;
    if (r < 0)
        r += 15;
    return r - 7;
}

int mod12(int v)
{
    int r = v % 12;
    return r < 0 ? r + 12 : r;
}

// Octaves are 4-bit: a note or sign carried past either end stays at the
// nearest octave that can be stored.
int clampOctave(int o) { return o < 0 ? 0 : o > 15 ? 15 : o; }

} // namespace

int spellChromatic(int ch, accEnum* aSet, accEnum& acc, pitchEnum& pitch, int& newOct, int flats)
{
    static const pitchEnum nnms[12] = {C, C, D, D, E, F, F, G, G, A, A, B};
    static const accEnum nacs[12] = {natural, sharp, natural, sharp, natural, natural,
                                     sharp, natural, sharp, natural, sharp, natural};
    // In a flat key the black keys are named as flats of the letter above.
    static const pitchEnum fnms[12] = {C, D, D, E, E, F, G, G, A, A, B, B};
    static const accEnum facs[12] = {natural, flat, natural, flat, natural, natural,
                                     flat, natural, flat, natural, flat, natural};
    int tc1 = newOct * 12 + ch;
    int r = mod12(ch);
    pitch = flats ? fnms[r] : nnms[r];
    acc = flats ? facs[r] : nacs[r];
    int c2 = getChromatic(pitch, acc);
    verify(r == c2 % 12, "ch % 12 == c2 % 12", VERIFY_MODULE, __LINE__);
    newOct += (ch - c2) / 12;
    int tc2 = newOct * 12 + c2;
    VERIFY(tc1 == tc2);
    return acc != aSet[pitch - 1];
}

// The range goes; the window starts again at the melody's head and is drawn
// anew.
void staffObj::transpose(signed char xpn)
{
    noRange();
    show(0);
    // The melody's head is in C major until its first key change.
    int oldK = 0;
    int newK = wrapKey(oldK + xpn);
    accEnum oldAset[7], newAset[7];
    keyChangeObj oldKey(oldK), newKey(newK);
    oldKey.setAccSet(oldAset);
    newKey.setAccSet(newAset);
    if (!first)
        return;

    // Semitone shift: a fifth per sharp gained, folded to the nearest octave.
    int s = xpn;
    if (xpn & 1)
        s = xpn > 0 ? xpn - 6 : xpn + 6;

    musicItem* iter = first;
    musicItem* prev = nullptr;
    if (first->type() != Tkey) {
        keyChangeObj* k = new keyChangeObj(newK);
        k->insAfter(first);
        first = k;
        prev = k;
    }
    accidentalObj* prevAcc = nullptr;
    musicItem* aprev = nullptr;
    // An accidental item that no note directly follows (it stands before a
    // rest, a bar line or another accidental, or ends the melody) still
    // alters later notes of its letter in its bar: the sign itself is moved
    // by the shift, so that it means in the new melody what it meant before.
    auto moveSign = [&](accidentalObj* a) {
        int ch = getChromatic(a->getPitch(), a->getAcc()) + s;
        int oct = a->getOctave();
        accEnum acc;
        pitchEnum np;
        spellChromatic(ch, newAset, acc, np, oct, newK < 0);
        a->setAcc(acc);
        a->setPitch(np);
        a->setOctave(clampOctave(oct));
        a->setAccSet(newAset);
    };
    // A note after a tie (across a bar line or not) sounds the pitch of the
    // note before the tie and is written as that note: it takes the new
    // spelling of that note, with no sign of its own, so that the tie still
    // joins two equal notes.  tiedFrom is the note a tie passed last
    // continues from, with its letter and octave before the move.
    noteObj* tiedFrom = nullptr;
    noteObj* lastNote = nullptr;
    pitchEnum lastOldPitch = C, tiedOldPitch = C;
    unsigned lastOldOct = 0, tiedOldOct = 0;
    while (iter) {
        musicItem* next = iter->next();
        int keepAcc = 0;
        classType kind = iter->type();
        noteObj* continues = nullptr;
        if (kind == Tnote && tiedFrom) {
            noteObj* n = static_cast<noteObj*>(iter);
            if (n->getPitch() == tiedOldPitch && n->getOctave() == tiedOldOct)
                continues = tiedFrom;
        }
        if (kind == Ttie && lastNote) {
            tiedFrom = lastNote;
            tiedOldPitch = lastOldPitch;
            tiedOldOct = lastOldOct;
        } else if (kind != Tbar && !isNotationMark(kind)) {
            tiedFrom = nullptr;
        }
        if (kind != Ttie)
            lastNote = nullptr;
        if (prevAcc && iter->type() != Tnote)
            moveSign(prevAcc);
        switch (iter->type()) {
        case Tkey: {
            keyChangeObj* k = static_cast<keyChangeObj*>(iter);
            oldK = k->sharps;
            newK = wrapKey(oldK + xpn);
            oldKey.set(oldK);
            newKey.set(newK);
            oldKey.setAccSet(oldAset);
            newKey.setAccSet(newAset);
            k->set(newK);
            break;
        }
        case Tacc:
            prevAcc = static_cast<accidentalObj*>(iter);
            aprev = prev;
            prevAcc->setAccSet(oldAset);
            keepAcc = 1;
            break;
        case Tbar:
            oldKey.setAccSet(oldAset);
            newKey.setAccSet(newAset);
            break;
        case Tnote: {
            noteObj* n = static_cast<noteObj*>(iter);
            pitchEnum p = n->getPitch();
            if (p < C || p > B)
                break;
            lastNote = n;
            lastOldPitch = p;
            lastOldOct = n->getOctave();
            if (continues) {
                n->setPitch(continues->getPitch());
                n->setOctave(continues->getOctave());
                break;
            }
            int ch = getChromatic(p, oldAset[p - 1]) + s;
            int newOct = n->getOctave();
            accEnum acc;
            pitchEnum np;
            int need = spellChromatic(ch, newAset, acc, np, newOct, newK < 0);
            newOct = clampOctave(newOct);
            n->setPitch(np);
            n->setOctave(newOct);
            if (need) {
                if (prevAcc) {
                    prevAcc->setAcc(acc);
                    prevAcc->setPitch(np);
                    prevAcc->setOctave(newOct);
                } else {
                    VERIFY(prev);
                    prevAcc = new accidentalObj(acc, np, (unsigned char)newOct);
                    prev->insAfter(prevAcc);
                }
                prevAcc->setAccSet(newAset);
            } else if (prevAcc) {
                VERIFY(aprev);
                aprev->delAfter();
                prevAcc = nullptr;
            }
            break;
        }
        case Tchord: {
            // The root and bass move from the old key's tonic to the new
            // one's: by the letters between them and the shift.
            int steps = ((int)newKey.keyNameNote() - (int)oldKey.keyNameNote() + 14) % 7;
            if (steps * 12 > s * 7 + 42)
                steps -= 7;
            transposeChord(static_cast<chordSymbolObj*>(iter), steps, s);
            break;
        }
        default:
            break;
        }
        if (!keepAcc)
            prevAcc = nullptr;
        prev = iter;
        iter = next;
    }
    if (prevAcc)
        moveSign(prevAcc);
    // A key change put in front, or a sign removed from the head, leaves
    // the first bar line linking to an item that is no longer the head.
    first->remapBars();
    cur = first;
    curNote = 0;
    numNotes = first->numItems();
    placed = nullptr;
    findSignatures(cur);
    showMelody(0);
}
