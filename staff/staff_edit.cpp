// SPDX-License-Identifier: GPL-3.0-or-later
// The staff's edits of the melody: inserting and erasing, at a screen x for
// the mouse and at a chain position for the keyboard; the signatures at the
// melody's head, a whole new melody, the automatic bar lines after an edit,
// crunching ties, and cutting and copying the selected range.
#define VERIFY_MODULE "M_STAFF"

#include "staff/staff_view.h"

#include "platform/verify.h"
#include "score/notation.h"
#include "staff/item_drawing.h"
#include "toolkit/mouse.h"

namespace {

bool isType(musicItem* m, classType t) { return m && m->type() == t; }

barLineObj* asBar(musicItem* m) { return static_cast<barLineObj*>(m); }

} // namespace

// ---------------------------------------------------------------------------
// Inserting and erasing

void staffObj::eraseAfter(musicItem* p)
{
    p->delAfter();
    numNotes--;
}

// The item of a placed chain that the window follows: its last item that
// no later edit of the same step can take away (ties go with checkTies,
// plain bar lines with the automatic bar lines).
static musicItem* lastKept(musicItem* ins)
{
    musicItem* keep = nullptr;
    for (musicItem* it = ins; it; it = it->next())
        if (it->type() != Ttie && !(it->type() == Tbar && asBar(it)->thick == 0))
            keep = it;
    return keep ? keep : ins->getLast();
}

void staffObj::insert(musicItem* ins, int x)
{
    insertAtIndex(ins, itemAtX((unsigned short)(x - wpl - leftSP)));
}

// The window index the mouse would press for the place before chain position
// n; with the window at the head, the head is left of the first item.
int staffObj::insertAt(musicItem* ins, unsigned n)
{
    unsigned char z;
    if (!first || n >= numNotes)
        z = WI_AFTER_LAST;
    else if (n == 0 && curNote == 0)
        z = WI_BEFORE_FIRST;
    else if (n > curNote && n - 1 - curNote < notesShown && n - 1 - curNote < WI_NOT_DRAWN)
        z = (unsigned char)(n - 1 - curNote);
    else
        return 0;
    insertAtIndex(ins, z);
    return 1;
}

void staffObj::insertAtIndex(musicItem* ins, unsigned char z)
{
    VERIFY(ins);
    int afterLast = 0;
    int chain = ins->next() != nullptr;
    int mark = isNotationMark(ins->type());   // asked now: checkTies may take a lone tie away
    placed = lastKept(ins);
    if (!first) {
        first = cur = ins;
        curNote = 0;
        numNotes = ins->numItems();
        first->remapBars();
    } else {
        afterLast = z == WI_AFTER_LAST;
        VERIFY(cur);
        numNotes += ins->numItems();
        if (z == WI_BEFORE_FIRST && curNote == 0) {
            ins->getLast()->insAfter(first);
            first = cur = ins;
            first->remapBars();
            findSignatures(cur);
        } else {
            musicItem* mi;
            if (z == WI_BEFORE_FIRST) {
                mi = (*first)[curNote - 1];
                cur = ins;
            } else if (afterLast) {
                mi = first->getLast();
            } else {
                mi = (*cur)[z];
            }
            VERIFY(mi);
            mi->insAfter(ins);
            if (chain)
                first->remapBars();
            else if (ins->type() == Tbar)
                asBar(ins)->insAdj(first);
        }
        unsigned linked = numNotes;
        checkTies(cur);
        numNotes = first->numItems();
        // A tie removed anywhere in the window (a lone tie put at the end
        // among them) leaves the drawing and its width list behind the
        // chain: the whole window is drawn again, never the new item alone.
        if (numNotes != linked)
            afterLast = 0;
        if (keyBeforeTime())
            afterLast = 0;
        // A mark of notation, or an item that a mark drawn before it waits
        // for (a chord symbol's value, a tuplet's member, the bar line that
        // closes an ending), is drawn with the whole window while it has
        // room for it.
        if ((marksWaiting || mark) && drawX < unsigned(wpw - RIGHT_SPACE))
            afterLast = 0;
    }
    if (active) {
        if (afterLast && !chain) {
            if (drawX < unsigned(wpw - RIGHT_SPACE)) {
                // Drawn after the window's last item, in the key and time
                // in force there, which it may change.
                mouse.hide();
                drawItem(ins, drawX, current_key.sharps);
                if (ins->type() == Tkey) {
                    current_key.set(static_cast<keyChangeObj*>(ins)->sharps);
                    current_key.minor = static_cast<keyChangeObj*>(ins)->minor;
                } else if (ins->type() == Ttime)
                    current_time.set(static_cast<timeChangeObj*>(ins)->bpm, static_cast<timeChangeObj*>(ins)->nwb);
                mouse.show();
            }
            notesShown++;
        } else {
            if (!afterLast)
                show(0);
            showMelody(0);
        }
    }
}

int staffObj::removeItem(int x)
{
    return removeAtIndex(itemAtX((unsigned short)(x - wpl - leftSP)));
}

int staffObj::eraseAt(unsigned n)
{
    if (!cur || n < curNote || n - curNote >= notesShown || n - curNote >= WI_NOT_DRAWN)
        return 0;
    return removeAtIndex((unsigned char)(n - curNote));
}

int staffObj::removeAtIndex(unsigned char z)
{
    if (z == WI_BEFORE_FIRST || z == WI_AFTER_LAST || !cur)
        return 0;
    if (z > 0) {
        musicItem* mi = (*cur)[z - 1];
        if (!mi || !mi->next())
            return 0;
        musicItem* t = mi->next();
        musicItem* before = mi; // the item left in front of t's place
        if (t->type() == Tbar) {
            if (barLineObj* nb = t->nextBar())
                nb->prev = asBar(t)->prev;
            eraseAfter(mi);
        } else if (mi->type() == Ttie && z > 1) {
            // The tie joins the item before it to t: both go.
            VERIFY(z>1);
            mi = (*cur)[z - 2];
            VERIFY(mi);
            eraseAfter(mi);
            eraseAfter(mi);
            before = mi;
        } else if (mi->type() == Tbar && z > 2 && isType((*cur)[z - 2], Ttie)) {
            // A tie across the bar line into t.
            musicItem* m3 = (*cur)[z - 3];
            VERIFY(m3);
            eraseAfter(m3);
            eraseAfter(mi);
        } else {
            eraseAfter(mi);
        }
        // t's own tie to the next item.
        if (isType(before->next(), Ttie))
            eraseAfter(before);
    } else if (curNote > 0) {
        musicItem* mi = (*first)[curNote - 1];
        VERIFY(mi->next() == cur);
        if (cur->type() == Tbar)
            if (barLineObj* nb = cur->nextBar())
                nb->prev = asBar(cur)->prev;
        eraseAfter(mi);
        if (isType(mi->next(), Ttie))
            eraseAfter(mi);
        if (mi->next()) {
            cur = mi->next();
        } else {
            // The window start was the last item: the window moves to the
            // melody's last bar line.
            cur = first;
            curNote = 0;
            unsigned idx = 0;
            for (musicItem* it = first; it; it = it->next(), idx++)
                if (it->type() == Tbar) {
                    cur = it;
                    curNote = idx;
                }
            findSignatures(cur);
        }
    } else {
        do {
            musicItem* old = first;
            first = old->next();
            cur = first;
            old->Pnext = nullptr;
            delete old;
            numNotes--;
        } while (first && first->type() == Ttie);
        if (first)
            first->remapBars();
        findSignatures(cur);
    }
    keyBeforeTime();
    VERIFY(numNotes < 0xFFFFFFF0u);
    return 1;
}

int staffObj::insertSignature(musicItem* ins, int t)
{
    int r = linkSignature(ins, t);
    if (r)
        findSignatures(cur);
    return r;
}

int staffObj::linkSignature(musicItem* ins, int t)
{
    if (numNotes > 2)
        return 0;
    VERIFY(ins);
    verify(ins->type() == (t ? Ttime : Tkey), "ins->type() == t ? Ttime : Tkey", VERIFY_MODULE,
           __LINE__);
    if (!first) {
        first = cur = ins;
        numNotes = 1;
        curNote = 0;
        return 1;
    }
    if (t) {
        if (first->type() == Tkey) {
            first->insAfter(ins);
            numNotes++;
            musicItem* after = ins->next();
            int curGone = 0;
            if (isType(after, Ttime)) {
                curGone = after == cur;
                eraseAfter(ins);
            }
            if (curGone) {
                // The window started at the replaced time change.
                cur = ins;
                curNote = 1;
            } else if (cur != first) {
                curNote++;
            }
            return 1;
        }
        if (first->type() == Ttime && !first->next()) {
            delete first;
            first = cur = ins;
            curNote = 0;
            return 1;
        }
        return 0;
    }
    if (first->type() == Tkey &&
        (!first->next() || (first->next()->type() == Ttime && !first->next()->next()))) {
        musicItem* old = first;
        ins->Pnext = old->next();
        old->Pnext = nullptr;
        delete old;
        first = cur = ins;
        curNote = 0;
        return 1;
    }
    if (first->type() == Ttime && !first->next()) {
        ins->insAfter(first);
        first = cur = ins;
        numNotes++;
        curNote = 0;
        return 1;
    }
    return 0;
}

void staffObj::setMelody(musicItem* m)
{
    delete first;
    first = cur = m;
    curNote = 0;
    numNotes = m ? m->numItems() : 0;
    placed = nullptr;
    findSignatures(cur);
}

void staffObj::swapMelody(musicItem*& m)
{
    musicItem* t = first;
    first = m;
    m = t;
    cur = first;
    curNote = 0;
    numNotes = first ? first->numItems() : 0;
    if (first)
        first->remapBars();
    placed = nullptr;
    findSignatures(cur);
}

// The walk of the automatic bar lines starts where a bar starts: at the
// window start when it is the melody's head or a bar line, otherwise (after
// an insertion in front of the window start or the erasing of the bar line
// it was) at the bar line before it, or at a time change between that bar
// line and the window start, which starts a bar of its own.  Counting a bar
// from an item inside it would lengthen that bar and lose its bar line.
void staffObj::autoBar(int f)
{
    int changed = 0;
    if (bAutoBar && first) {
        current_time.set(stTime.bpm, stTime.nwb);   // the time the bar lines count in
        musicItem* start = cur;
        unsigned before = 0;
        if (cur != first && cur->type() != Tbar) {
            start = measureBefore();
            for (musicItem* it = start; it != cur; it = it->next()) {
                VERIFY(it);
                if (it->type() == Ttime)
                    start = it;
            }
            for (musicItem* it = start; it != cur; it = it->next())
                before++;
        }
        changed = start->autoBar(first, numNotes);
        if (start != cur) {
            // bar lines may have come in between the bar start and the window start
            unsigned after = 0;
            for (musicItem* it = start; it != cur; it = it->next()) {
                VERIFY(it);
                after++;
            }
            curNote = curNote - before + after;
        }
    }
    if ((changed && active) || f) {
        noRange();
        show(0);
        showMelody(0);
    }
    follow();
}
int staffObj::keyBeforeTime()
{
    unsigned run = 0;
    int sawTime = 0, out = 0;
    musicItem* it = first;
    for (; it && (it->type() == Tkey || it->type() == Ttime); it = it->next(), run++) {
        if (it->type() == Ttime)
            sawTime = 1;
        else if (sawTime)
            out = 1;
    }
    if (!out)
        return 0;
    musicItem* rest = it;
    musicItem *keys = nullptr, *keysEnd = nullptr, *times = nullptr, *timesEnd = nullptr;
    for (it = first; it != rest;) {
        musicItem* n = it->next();
        it->Pnext = nullptr;
        musicItem*& head = it->type() == Tkey ? keys : times;
        musicItem*& end = it->type() == Tkey ? keysEnd : timesEnd;
        if (end)
            end->Pnext = it;
        else
            head = it;
        end = it;
        it = n;
    }
    keysEnd->Pnext = times;
    timesEnd->Pnext = rest;
    first = keys;
    if (curNote < run) {
        cur = first;
        curNote = 0;
    }
    first->remapBars();
    findSignatures(cur);
    return 1;
}

int staffObj::crunchTies()
{
    if (!first)
        return 0;
    int n = first->consolidateTies(numNotes);
    // A merge removes items from the end of a tied run; when the window
    // started inside such a run, it moves back to the melody's start.
    unsigned idx = 0;
    musicItem* it = first;
    for (; it && it != cur; it = it->next())
        idx++;
    if (it) {
        curNote = idx;
    } else {
        cur = first;
        curNote = 0;
    }
    findSignatures(cur);
    return n;
}

// ---------------------------------------------------------------------------
// Cutting and copying

musicItem* staffObj::extractRange()
{
    VERIFY(rngB && cur);
    musicItem* head;
    musicItem* last;
    if (rng1 == 0) {
        if (curNote == 0) {
            head = first;
            last = (*first)[rng2];
            if (!last)
                last = first->getLast();
            first = cur = last->next();
        } else {
            musicItem* XBf = cur->prev(first);
            VERIFY(XBf);
            head = cur;
            // The window start leaves the melody: the window moves back to
            // the measure before it.
            backOneBar();
            last = (*head)[rng2];
            if (!last)
                last = head->getLast();
            XBf->Pnext = last->next();
        }
    } else {
        musicItem* XBf = cur;
        for (unsigned i = 1; i < rng1; i++) {
            XBf = XBf->next();
            VERIFY(XBf);
        }
        musicItem* Xlast = XBf;
        for (unsigned i = rng1; i <= rng2; i++) {
            Xlast = Xlast->next();
            VERIFY(Xlast);
        }
        head = XBf->next();
        XBf->Pnext = Xlast->next();
        last = Xlast;
    }
    last->Pnext = nullptr;
    if (cur)
        checkTies(cur);
    checkTies(head);
    numNotes = first ? first->numItems() : 0;
    if (first)
        first->remapBars();
    keyBeforeTime();
    findSignatures(cur);
    return head;
}

musicItem* staffObj::copyRange()
{
    VERIFY(rngB);
    musicItem* cFirst = cur;
    for (unsigned i = 0; i < rng1; i++) {
        VERIFY(cFirst);
        cFirst = cFirst->next();
    }
    VERIFY(cFirst);
    musicItem* last = cFirst;
    for (unsigned i = rng1; i < rng2 && last->next(); i++)
        last = last->next();
    musicItem* after = last->next();
    last->Pnext = nullptr;
    musicItem* copy = copyList(cFirst);
    last->Pnext = after;
    checkTies(copy);
    return copy;
}

