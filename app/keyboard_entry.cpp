// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard entry at the entry point.  Every edit goes through the staff's
// insertion and erasure at a chain position, with the tie checks, automatic
// bar lines and redraw of the mouse's edits; the window follows the entry
// point bar by bar.
#include "app/keyboard_entry.h"

#include "app/entry_point.h"
#include "app/mouse_tools.h"
#include "app/notation_commands.h"
#include "app/notation_marks.h"
#include "app/play_melody.h"
#include "app/undo.h"
#include "platform/key_codes.h"
#include "score/items.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"

namespace {

timeExpEnum value = quarter;   // the value keys 1 to 7 choose

// '(' waits for the digit of a tuplet; the group of n values it gives
// starts at the next note or rest placed (tupletN 0: none waiting).
int tupletDigit = 0;
unsigned tupletN = 0;

// In the time of how many a group of n plays, as musicians write them
// without saying: 2 in the time of 3, 3 of 2, 4 of 3, 5 to 7 of 4, 8 of 6,
// 9 of 8.
unsigned tupletM(unsigned n)
{
    static const unsigned m[] = {0, 0, 3, 2, 3, 4, 4, 4, 6, 8};
    return n <= 9 ? m[n] : 0;
}

int isTie(musicItem* m)
{
    return m && m->type() == Ttie;
}

int hasValue(musicItem* m)
{
    return m && (m->type() == Tnote || m->type() == Trest);
}

int inMelody(musicItem* it)
{
    for (musicItem* m = staff.getFirst(); m; m = m->next())
        if (m == it)
            return 1;
    return 0;
}

// The last note up to the entry point, or null: searched from the window
// start when it lies before the entry point, else (or when the window holds
// none) from the melody's start.
noteObj* lastNote(const entrySpot& s)
{
    if (!s.before)
        return nullptr;
    musicItem* first = staff.getFirst();
    musicItem* from = s.index - 1 >= staff.curNN() && staff.getCur() ? staff.getCur() : first;
    for (;;) {
        noteObj* ln = nullptr;
        for (musicItem* m = from; m; m = m->next()) {
            if (m->type() == Tnote)
                ln = static_cast<noteObj*>(m);
            if (m == s.before)
                break;
        }
        if (ln || from == first)
            return ln;
        from = first;
    }
}

void redraw()
{
    mouse.hide();
    staff.show(0);
    staff.showMelody(0);
    mouse.show();
}

// The window moved while inactive: draw it at its new place.
void redrawMoved()
{
    staff.activate();
    mouse.hide();
    staff.noRange();
    staff.show(0);
    staff.showMelody(0);
    staff.upDateBar();
    mouse.show();
}

// Moves the window until the item at chain index idx is drawn; 1 when it
// is.  A bar or two the window steps as the transport buttons do; further
// it jumps, drawn once, to the bar the item is in.  An item beyond the
// drawn part of a bar longer than the window cannot be shown.
int reveal(unsigned idx)
{
    for (int step = 0; step < 2; ++step) {
        unsigned c = staff.curNN();
        if (idx < c)
            --staff;
        else if (idx >= c + windowItemsDrawn())
            ++staff;
        else
            return 1;
        if (staff.curNN() == c)
            return 0;
    }
    if (idx >= staff.curNN() && idx < staff.curNN() + windowItemsDrawn())
        return 1;
    staff.deactivate();
    while (idx < staff.curNN()) {
        unsigned c = staff.curNN();
        --staff;
        if (staff.curNN() == c)
            break;
    }
    for (;;) {
        unsigned c = staff.curNN();
        ++staff;
        if (staff.curNN() == c)
            break;
        if (idx < staff.curNN()) {
            --staff;
            break;
        }
    }
    redrawMoved();
    return idx >= staff.curNN() && idx < staff.curNN() + windowItemsDrawn();
}

// Links ins into the melody after b (the item at chain index n - 1, or null
// for the melody's start), the window moved to show the place first.  0 when
// the window cannot reach the place.
int insertAt(musicItem* ins, musicItem* b, unsigned n)
{
    if (staff.getFirst()) {
        if (!b) {
            if (staff.curNN())
                staff.goToStart();
        } else if (n == staff.numNN()) {
            reveal(n - 1);
        } else if (!reveal(n - 1)) {
            return 0;
        }
    }
    return staff.insertAt(ins, n);
}

// Erases the item at chain index idx, the window moved to show it first.
int eraseAt(unsigned idx)
{
    return reveal(idx) && staff.eraseAt(idx);
}

// The staff's pitch range under the present clef (levels 32 to 0 of the
// tools' area), as 7 x octave + letter - 1.
int lowest() { return clefOffset() + 16; }
int highest() { return clefOffset() + 48; }

// The level of letter (0 for C to 6 for B) nearest to level d0 on the staff.
char nearestLevel(int letter, int d0)
{
    int best = -1;
    for (int o = 0; o <= 9; ++o) {
        int d = 7 * o + letter;
        if (d < lowest() || d > highest())
            continue;
        if (best < 0 || (d > d0 ? d - d0 : d0 - d) < (best > d0 ? best - d0 : d0 - best))
            best = d;
    }
    return static_cast<char>(best);
}

void tieAfter(musicItem* a)
{
    if (!inMelody(a))
        return;
    musicItem* n = a->next();
    if (n && (tiesTo(a, n) || (n->type() == Tbar && tiesTo(a, n->next())))) {
        a->insAfter(new tieObj());
        staff.numNotes++;
        redraw();
    }
}

void place(int letter)   // 0 to 6 a note of that letter, -1 a rest
{
    entrySpot s = entryLocate();
    restObj* item;
    if (letter >= 0) {
        noteObj* ln = lastNote(s);
        // With no note before, the letter goes in the octave that sits on
        // the staff: C4 to B4 under the treble clef, C3 to B3 under the bass.
        int d0 = ln ? ln->level() : 7 * (staff.getClef() ? 3 : 4) + letter;
        item = new noteObj(nearestLevel(letter, d0), value, 0);
    } else {
        item = new restObj(value, 0);
    }
    unsigned f = item->getf256();
    musicItem* from = entryTie();
    entrySetTie(nullptr);
    unsigned n = tupletN;
    tupletN = 0;
    if (!insertAt(item, s.before, s.index)) {
        delete item;
        return;
    }
    // The waiting group starts here, before the bar lines are measured,
    // unless it could only stand across one.
    if (n) {
        int r = setTuplet(item, n, tupletM(n), value, true);
        if (r < 0)
            takeOut(item);
        redraw();
        if (r < 0) {
            G_message(r == -2 ? tupletFitMessage : tupletMessage);
            return;
        }
    } else if (groupRunsOver(item)) {
        // a value too long for the rest of its group
        takeOut(item);
        redraw();
        G_message(tupletFitMessage);
        return;
    }
    afterInsert();
    entrySettle(item, f);
    if (from)
        tieAfter(from);
}

// The spot of the rest or note that the dot, accidental, step and tie keys
// work on: the item before the entry point, or the one before it when that
// is a bar line (as after End, behind the bar line that closes the melody).
entrySpot valueSpot()
{
    entrySpot s = entryLocate();
    if (!s.before || s.before->type() != Tbar || !s.prev)
        return s;
    entrySpot v;
    v.before = s.prev;
    v.index = s.index - 1;
    if (isTie(v.before)) {
        v.before = itemBefore(v.before);
        v.index--;
    }
    v.prev = itemBefore(v.before);
    return v;
}

// The first note of the tied run that ends at s.before: an accidental or a
// step goes to the note as it was placed, never between a tie and its
// continuation (a value split over a bar line is still one note).
entrySpot runHead(entrySpot s)
{
    while (s.before && s.before->type() == Tnote) {
        musicItem* p = s.prev;
        unsigned back = 1;
        if (p && p->type() == Tbar) {
            p = itemBefore(p);
            ++back;
        }
        if (!isTie(p))
            break;
        musicItem* h = itemBefore(p);
        if (!h || h->type() != Tnote)
            break;
        s.before = h;
        s.index -= back + 1;
        s.prev = itemBefore(h);
    }
    return s;
}

void addDot()
{
    entrySpot s = valueSpot();
    if (!hasValue(s.before))
        return;
    restObj* r = static_cast<restObj*>(s.before);
    unsigned had = r->getDots();
    r->setDots((had + 1) % 8);
    if (groupRunsOver(r)) {
        // the dot would make it too long for the rest of its group
        r->setDots(had);
        G_message(tupletFitMessage);
        return;
    }
    unsigned f = r->getf256();
    staff.autoBar(0);
    redraw();
    entrySettle(r, f);
}

void addAccidental(accEnum a)
{
    entrySpot s = runHead(valueSpot());
    if (!s.before || s.before->type() != Tnote)
        return;
    noteObj* n = static_cast<noteObj*>(s.before);
    if (s.prev && s.prev->type() == Tacc) {
        accidentalObj* old = static_cast<accidentalObj*>(s.prev);
        old->setAcc(a);
        old->setPitch(n->getPitch());
        old->setOctave(n->getOctave());
        redraw();
        return;
    }
    musicItem* acc = new accidentalObj(a, n->getPitch(), static_cast<unsigned char>(n->getOctave()));
    if (!insertAt(acc, s.prev, s.index - 1)) {
        delete acc;
        return;
    }
    afterInsert();
}

void moveNote(int steps)
{
    entrySpot s = runHead(valueSpot());
    if (!s.before || s.before->type() != Tnote)
        return;
    noteObj* n = static_cast<noteObj*>(s.before);
    int d = n->level() + steps;
    if (d < lowest() || d > highest())
        return;
    // An accidental written for the note moves with it.
    if (s.prev && s.prev->type() == Tacc) {
        accidentalObj* a = static_cast<accidentalObj*>(s.prev);
        if (a->getLvl() == n->level())
            a->setLvl(static_cast<char>(d));
    }
    // Every piece of the tied run moves, so that the tie stays.
    for (musicItem* m = n; m && m->type() == Tnote;) {
        static_cast<noteObj*>(m)->setOctave(static_cast<unsigned>(d / 7));
        static_cast<noteObj*>(m)->setPitch(static_cast<pitchEnum>(d % 7 + 1));
        m = m->next();
        if (!isTie(m))
            break;
        m = m->next();
        if (m && m->type() == Tbar)
            m = m->next();
    }
    checkTies(staff.getFirst());
    staff.numNotes = staff.getFirst()->numItems();
    staff.autoBar(1);
}

// The item that a place after it steps back to: before a tie, and before
// the marks that belong to the value after it.
musicItem* backOverMarks(musicItem* p)
{
    if (isTie(p))
        p = p->prev(staff.getFirst());
    while (isMark(p))
        p = itemBefore(p);
    return p;
}

void eraseBefore()
{
    entrySpot s = entryLocate();
    if (!s.before)
        return;
    musicItem* keep = backOverMarks(s.prev);
    eraseMarksObj marks;
    marks.before(s.before);
    if (!eraseAt(s.index - 1))
        return;
    marks.after();
    staff.autoBar(1);
    if (marks.settle())
        redraw();
    entryAfter(marks.rest ? marks.rest : keep);
}

void eraseAfter()
{
    entrySpot s = entryLocate();
    musicItem* t = s.before ? s.before->next() : staff.getFirst();
    unsigned idx = s.index;
    if (isTie(t)) {
        t = t->next();
        idx++;
    }
    // past the marks to the value they belong to, which takes them along
    musicItem* v = t;
    unsigned vi = idx;
    for (; isMark(v); v = v->next())
        vi++;
    if (hasValue(v)) {
        t = v;
        idx = vi;
    }
    if (!t)
        return;
    eraseMarksObj marks;
    marks.before(t);
    if (!eraseAt(idx))
        return;
    marks.after();
    staff.autoBar(1);
    if (marks.settle())
        redraw();
}

void stepLeft()
{
    entrySpot s = entryLocate();
    if (!s.before)
        return;
    entryAfter(backOverMarks(s.prev));
}

void stepRight()
{
    entrySpot s = entryLocate();
    musicItem* n = s.before ? s.before->next() : staff.getFirst();
    if (isTie(n))
        n = n->next();
    while (isMark(n) && n->next())
        n = n->next();
    if (!n)
        return;
    entryAfter(n);
}

// A bar line at the entry point, unless one stands there already (put
// there by the automatic bar lines, or typed just before): the entry point
// then goes after that one.
void placeBar()
{
    entrySpot s = entryLocate();
    if (s.before && s.before->type() == Tbar)
        return;
    musicItem* n = s.before ? s.before->next() : staff.getFirst();
    if (isTie(n))
        n = n->next();
    if (n && n->type() == Tbar) {
        entrySettle(n, 0);
        return;
    }
    barLineObj* b = new barLineObj(0);
    tupletObj* across = groupAcrossBar();
    if (!insertAt(b, s.before, s.index)) {
        delete b;
        return;
    }
    if (!across && groupAcrossBar()) {
        // a bar line never splits a tuplet group
        takeOut(b);
        redraw();
        G_message(tupletMessage);
        return;
    }
    entrySettle(b, 0);
}

// P: the pickup ends at the entry point (or ends there no more), the bars
// after it measured from it at once.
void placePickup()
{
    entrySpot s = entryLocate();
    if (!s.before)
        return;
    musicItem* b = flipPickup(s.before);
    if (!b)
        return;
    entrySettle(b, 0);
    marksChanged(1);
}

// [ and ]: a start or end repeat at the entry point, on the bar line there
// (put in when there is none); again, the sign goes.
void placeRepeat(unsigned mark)
{
    if (!staff.getFirst())
        return;
    entrySpot s = entryLocate();
    musicItem* b = flipRepeatAfter(s.before, mark);
    entrySettle(b, 0);
    marksChanged(1);
}

// The value that the chord symbol and lyric keys start at: the one the
// indicator marks, or at the melody's start its first value.
musicItem* markedValue()
{
    entrySpot s = valueSpot();
    if (hasValue(s.before))
        return s.before;
    for (musicItem* m = s.before ? s.before->next() : staff.getFirst(); m; m = m->next())
        if (hasValue(m))
            return m;
    return nullptr;
}

// The window shows the item before the entry point.
void follow()
{
    entrySpot s = entryLocate();
    if (!staff.getFirst())
        return;
    if (!s.before) {
        if (staff.curNN())
            staff.goToStart();
        return;
    }
    reveal(s.index - 1);
}

} // namespace

void keyEntry(unsigned short code)
{
    const unsigned char ch = code & 0xFF, scan = code >> 8;
    if (tupletDigit) {
        tupletDigit = 0;
        if (ch >= '2' && ch <= '9') {
            tupletN = ch - '0';
            return;
        }
    }
    if (ch >= '1' && ch <= '7') {
        value = static_cast<timeExpEnum>('7' - ch);
        return;
    }
    if (ch == '(') {
        tupletDigit = 1;
        return;
    }
    if (ch == '"' || ch == 'l' || ch == 'L') {
        entrySetTie(nullptr);
        tupletN = 0;
        entryHide();
        staff.noRange();
        if (ch == '"') {
            askChord(markedValue());
        } else if (musicItem* last = askLyrics(markedValue())) {
            entryAfter(last);
        }
        follow();
        undoCheckpoint();
        entryShow();
        return;
    }
    if (ch == 't' || ch == 'T') {
        entrySpot s = valueSpot();
        entrySetTie(hasValue(s.before) && !isTie(s.before->next()) ? s.before : nullptr);
        return;
    }
    enum { NONE, EDIT, MOVE, PLAY } kind = NONE;
    int letter = -2, accidental = -1, steps = 0, erase = 0, move = 0, bar = 0, dot = 0, pickup = 0;
    unsigned repeat = 0;
    if (ch >= 'a' && ch <= 'g')
        letter = (ch - 'a' + 5) % 7;   // A is the sixth letter from C
    else if (ch >= 'A' && ch <= 'G')
        letter = (ch - 'A' + 5) % 7;
    else if (ch == '0' || ch == 'r' || ch == 'R')
        letter = -1;
    else if (ch == '.')
        dot = 1;
    else if (ch == '+')
        accidental = sharp;
    else if (ch == '-')
        accidental = flat;
    else if (ch == '=')
        accidental = natural;
    else if (ch == '|')
        bar = 1;
    else if (ch == 'p' || ch == 'P')
        pickup = 1;
    else if (ch == '[')
        repeat = BMstartRepeat;
    else if (ch == ']')
        repeat = BMendRepeat;
    else if (ch == 8)
        erase = -1;
    else if (ch == ' ')
        kind = PLAY;
    else if (ch == 0 || ch == 0xE0) {
        switch (scan) {
        case keyScan(KEY_UP): steps = 1; break;
        case keyScan(KEY_DOWN): steps = -1; break;
        case keyScan(KEY_CTRL_UP): steps = 7; break;
        case keyScan(KEY_CTRL_DOWN): steps = -7; break;
        case keyScan(KEY_DEL): erase = 1; break;
        case keyScan(KEY_LEFT): move = 1; break;
        case keyScan(KEY_RIGHT): move = 2; break;
        case keyScan(KEY_HOME): move = 3; break;
        case keyScan(KEY_END): move = 4; break;
        default: return;
        }
    } else {
        return;
    }
    if (kind == NONE)
        kind = move ? MOVE : EDIT;

    if (letter < -1) {
        entrySetTie(nullptr);
        tupletN = 0;
    }
    entryHide();
    if (kind == PLAY) {
        playMelody();
    } else {
        staff.noRange();
        if (letter >= -1)
            place(letter);
        else if (dot)
            addDot();
        else if (accidental >= 0)
            addAccidental(static_cast<accEnum>(accidental));
        else if (steps)
            moveNote(steps);
        else if (bar)
            placeBar();
        else if (pickup)
            placePickup();
        else if (repeat)
            placeRepeat(repeat);
        else if (erase < 0)
            eraseBefore();
        else if (erase > 0)
            eraseAfter();
        else if (move == 1)
            stepLeft();
        else if (move == 2)
            stepRight();
        else if (move == 3) {
            entryAfter(nullptr);
        } else if (move == 4) {
            entryReset();
            staff.goToEnd();
        }
        follow();
        // An edit is one step; a move makes none, but the history learns
        // where the window stands, so that undoing the next action comes
        // back to it.
        undoCheckpoint();
    }
    entryShow();
}
