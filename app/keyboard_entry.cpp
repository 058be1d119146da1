// Keyboard entry at the entry point.  Every edit goes through the staff's
// insertion and erasure at a screen x, as a press of the mouse there would,
// with the same tie checks, automatic bar lines and redraw; the window
// follows the entry point bar by bar.
//
// The entry point is kept as the item before it.  It is looked up in the
// melody before every use: an item that has left the melody (erased with
// the mouse, or a melody replaced) puts the entry point at the end.  The
// item before the entry point is never a tie: a tie belongs to the note it
// follows, and the entry point steps over it.
#include "app/keyboard_entry.h"

#include "app/mouse_tools.h"
#include "app/play_melody.h"
#include "app/undo.h"
#include "score/items.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"

namespace {

timeExpEnum value = quarter;   // the value keys 1 to 7 choose
musicItem* after = nullptr;    // the item before the entry point; null: see atStart
int atStart = 0;               // with after null: 1 before the first item, 0 after the last
musicItem* tieFrom = nullptr;  // T: tie this rest or note to the next one placed

// Where the entry point stands in the melody now.
struct spot {
    musicItem* before = nullptr;  // the item before it, null at the start
    musicItem* prev = nullptr;    // the item before that one
    unsigned index = 0;           // the number of items before it
};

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

// The item before m: from the bar line before it when m is a bar line, as
// the chain's own search does for the other items.
musicItem* predecessor(musicItem* m)
{
    musicItem* first = staff.getFirst();
    if (!m || m == first)
        return nullptr;
    if (m->type() == Tbar) {
        musicItem* b = static_cast<barLineObj*>(m)->prev;
        for (musicItem* q = b; q && q != m; q = q->next())
            if (q->next() == m)
                return q;
    }
    return m->prev(first);
}

// Looks for the item `after` from `from` (chain index base) on, at most
// limit items; sets the spot when it is found.
bool findFrom(spot& s, musicItem* from, unsigned base, unsigned long limit)
{
    musicItem* p = nullptr;
    unsigned i = base;
    for (musicItem* m = from; m && i - base < limit; p = m, m = m->next()) {
        ++i;
        if (m == after) {
            s.before = m;
            s.prev = m == from ? predecessor(m) : p;
            s.index = i;
            return true;
        }
    }
    return false;
}

spot locate()
{
    spot s;
    musicItem* first = staff.getFirst();
    if (!first) {
        after = nullptr;
        atStart = 0;
        return s;
    }
    if (!after && atStart)
        return s;
    // Near the window first, where the entry point mostly is; then the
    // whole melody.  An item not in it puts the entry point at the end.
    bool found = after && staff.getCur() && findFrom(s, staff.getCur(), staff.curNN(), 512);
    if (!found && after)
        found = findFrom(s, first, 0, ~0UL);
    if (!found) {
        musicItem *p = nullptr, *pp = nullptr;
        unsigned n = 0;
        for (musicItem* m = staff.getCur() ? staff.getCur() : first; m; pp = p, p = m, m = m->next())
            ++n;
        s.before = p;
        s.prev = pp ? pp : predecessor(p);
        s.index = staff.curNN() + n;
    }
    if (isTie(s.before)) {
        s.before = s.prev;
        s.index--;
        s.prev = predecessor(s.before);
    }
    after = s.before;
    atStart = !after;
    return s;
}

// The last note up to the entry point, or null: searched from the window
// start when it lies before the entry point, else (or when the window holds
// none) from the melody's start.
noteObj* lastNote(const spot& s)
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

// The number of window items drawn: an item appended where the window has
// no room counts as shown without being drawn, and records no width.
unsigned drawn()
{
    return staff.notesShown < staff.nIW() ? staff.notesShown : staff.nIW();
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
        else if (idx >= c + drawn())
            ++staff;
        else
            return 1;
        if (staff.curNN() == c)
            return 0;
    }
    if (idx >= staff.curNN() && idx < staff.curNN() + drawn())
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
    return idx >= staff.curNN() && idx < staff.curNN() + drawn();
}

// A screen x inside the drawn item of window index i; -1 when there is no
// such x (a zero-width item, or one past the recorded widths).
int windowX(unsigned i)
{
    if (i >= staff.nIW() || staff.getIW(i) == 0)
        return -1;
    unsigned sum = 0;
    for (unsigned k = 0; k < i; ++k)
        sum += staff.getIW(k);
    return staff.getX() + static_cast<int>(staff.leftSpace() + sum) + 1;
}

// An x that lies on the drawn item of chain index idx, the window moved to
// show it; -1 when the window cannot show it.
int itemX(unsigned idx)
{
    if (!reveal(idx))
        return -1;
    return windowX(idx - staff.curNN());
}

// Links ins into the melody after b (the item at chain index n - 1, or null
// for the melody's start) through the staff's insertion at a screen x, as a
// press there would.  0 when the window cannot reach the place.
int insertAt(musicItem* ins, musicItem* b, unsigned n)
{
    int x;
    if (!staff.getFirst()) {
        x = 0;
    } else if (!b) {
        if (staff.curNN())
            staff.goToStart();
        x = staff.getX() + static_cast<int>(staff.leftSpace()) - 4;   // left of the first item
    } else if (n == staff.numNN()) {
        reveal(n - 1);
        x = staff.getX() + static_cast<int>(staff.leftSpace()) + 64000;   // right of every item
    } else {
        x = itemX(n - 1);
        if (x < 0)
            return 0;
    }
    staff.insert(ins, x);
    return 1;
}

// What a placing tool does after each insertion.
void afterInsert()
{
    checkTies(staff.getCur());
    staff.numNotes = staff.getFirst() ? staff.getFirst()->numItems() : 0;
    staff.autoBar(0);
}

// The entry point goes after it, and after the pieces of its value f that
// the bar lines split off into the following items.
void settle(musicItem* it, unsigned f)
{
    after = it;
    atStart = 0;
    if (!hasValue(it) || !f)
        return;
    unsigned sum = static_cast<restObj*>(it)->getf256();
    for (musicItem* m = it->next(); m && sum < f; m = m->next()) {
        if (m->type() == Ttie || m->type() == Tbar)
            continue;
        if (m->type() != it->type())
            break;
        sum += static_cast<restObj*>(m)->getf256();
        after = m;
    }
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
    spot s = locate();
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
    musicItem* from = tieFrom;
    tieFrom = nullptr;
    if (!insertAt(item, s.before, s.index)) {
        delete item;
        return;
    }
    afterInsert();
    settle(item, f);
    if (from)
        tieAfter(from);
}

// The spot of the rest or note that the dot, accidental, step and tie keys
// work on: the item before the entry point, or the one before it when that
// is a bar line (as after End, behind the bar line that closes the melody).
spot valueSpot()
{
    spot s = locate();
    if (!s.before || s.before->type() != Tbar || !s.prev)
        return s;
    spot v;
    v.before = s.prev;
    v.index = s.index - 1;
    if (isTie(v.before)) {
        v.before = predecessor(v.before);
        v.index--;
    }
    v.prev = predecessor(v.before);
    return v;
}

// The first note of the tied run that ends at s.before: an accidental or a
// step goes to the note as it was placed, never between a tie and its
// continuation (a value split over a bar line is still one note).
spot runHead(spot s)
{
    while (s.before && s.before->type() == Tnote) {
        musicItem* p = s.prev;
        unsigned back = 1;
        if (p && p->type() == Tbar) {
            p = predecessor(p);
            ++back;
        }
        if (!isTie(p))
            break;
        musicItem* h = predecessor(p);
        if (!h || h->type() != Tnote)
            break;
        s.before = h;
        s.index -= back + 1;
        s.prev = predecessor(h);
    }
    return s;
}

void addDot()
{
    spot s = valueSpot();
    if (!hasValue(s.before))
        return;
    restObj* r = static_cast<restObj*>(s.before);
    r->setDots((r->getDots() + 1) % 8);
    unsigned f = r->getf256();
    staff.autoBar(0);
    redraw();
    settle(r, f);
}

void addAccidental(accEnum a)
{
    spot s = runHead(valueSpot());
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
    spot s = runHead(valueSpot());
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

void eraseBefore()
{
    spot s = locate();
    if (!s.before)
        return;
    musicItem* keep = s.prev;
    if (isTie(keep))
        keep = keep->prev(staff.getFirst());
    int x = itemX(s.index - 1);
    if (x < 0 || !staff.removeItem(x))
        return;
    staff.autoBar(1);
    after = keep;
    atStart = !keep;
}

void eraseAfter()
{
    spot s = locate();
    musicItem* t = s.before ? s.before->next() : staff.getFirst();
    unsigned idx = s.index;
    if (isTie(t)) {
        t = t->next();
        idx++;
    }
    if (!t)
        return;
    int x = itemX(idx);
    if (x < 0 || !staff.removeItem(x))
        return;
    staff.autoBar(1);
}

void stepLeft()
{
    spot s = locate();
    if (!s.before)
        return;
    musicItem* p = s.prev;
    if (isTie(p))
        p = p->prev(staff.getFirst());
    after = p;
    atStart = !p;
}

void stepRight()
{
    spot s = locate();
    musicItem* n = s.before ? s.before->next() : staff.getFirst();
    if (isTie(n))
        n = n->next();
    if (!n)
        return;
    after = n;
    atStart = 0;
}

// A bar line at the entry point, unless one stands there already (put
// there by the automatic bar lines, or typed just before): the entry point
// then goes after that one.
void placeBar()
{
    spot s = locate();
    if (s.before && s.before->type() == Tbar)
        return;
    musicItem* n = s.before ? s.before->next() : staff.getFirst();
    if (isTie(n))
        n = n->next();
    if (n && n->type() == Tbar) {
        settle(n, 0);
        return;
    }
    barLineObj* b = new barLineObj(0);
    if (insertAt(b, s.before, s.index))
        settle(b, 0);
    else
        delete b;
}

// The window shows the item before the entry point.
void follow()
{
    spot s = locate();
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

void entryShow()
{
    if (staff.hasRange()) {
        entryHide();
        return;
    }
    spot s = locate();
    unsigned char z = 253;
    unsigned c = staff.curNN();
    if (!staff.getFirst()) {
        // An empty staff: nothing to point at, the entry point is plain.
    } else if (!s.before) {
        if (c == 0)
            z = 254;
    } else if (s.index - 1 >= c && s.index - 1 < c + drawn()) {
        z = static_cast<unsigned char>(s.index - 1 - c);
    }
    mouse.hide();
    indSet(z);
    mouse.show();
}

void entryHide()
{
    mouse.hide();
    indSet(253);
    mouse.show();
}

void entryPlaced(musicItem* it, unsigned f)
{
    tieFrom = nullptr;
    settle(it, f);
}

void entryReset()
{
    after = nullptr;
    atStart = 0;
    tieFrom = nullptr;
}

void keyEntry(unsigned short code)
{
    const unsigned char ch = code & 0xFF, scan = code >> 8;
    if (ch >= '1' && ch <= '7') {
        value = static_cast<timeExpEnum>('7' - ch);
        return;
    }
    if (ch == 't' || ch == 'T') {
        spot s = valueSpot();
        tieFrom = hasValue(s.before) && !isTie(s.before->next()) ? s.before : nullptr;
        return;
    }
    enum { NONE, EDIT, MOVE, PLAY } kind = NONE;
    int letter = -2, accidental = -1, steps = 0, erase = 0, move = 0, bar = 0, dot = 0;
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
    else if (ch == 8)
        erase = -1;
    else if (ch == ' ')
        kind = PLAY;
    else if (ch == 0 || ch == 0xE0) {
        switch (scan) {
        case 0x48: steps = 1; break;    // Up
        case 0x50: steps = -1; break;   // Down
        case 0x8D: steps = 7; break;    // Ctrl+Up
        case 0x91: steps = -7; break;   // Ctrl+Down
        case 0x53: erase = 1; break;    // Del
        case 0x4B: move = 1; break;     // Left
        case 0x4D: move = 2; break;     // Right
        case 0x47: move = 3; break;     // Home
        case 0x4F: move = 4; break;     // End
        default: return;
        }
    } else {
        return;
    }
    if (kind == NONE)
        kind = move ? MOVE : EDIT;

    tieFrom = letter >= -1 ? tieFrom : nullptr;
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
            placeBar(); else if (erase < 0)
            eraseBefore();
        else if (erase > 0)
            eraseAfter();
        else if (move == 1)
            stepLeft();
        else if (move == 2)
            stepRight();
        else if (move == 3) {
            after = nullptr;
            atStart = 1;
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
