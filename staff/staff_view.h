// SPDX-License-Identifier: GPL-3.0-or-later
// The staff: one five-line staff showing a window onto the melody, which it
// owns.  It keeps the window start (the editor's cursor), the widths of the
// drawn items, the selected range, the clef, the key and time signature in
// force at the window start and the link to the scroll bar; it carries out
// every edit of the melody, cutting and copying, transposition and playback.
//
// The window, its drawing and following are in staff_view.cpp; inserting,
// erasing and re-barring after edits in staff_edit.cpp; transposition in
// transpose.cpp; the playing loop with playback.
#ifndef STAFF_STAFF_VIEW_H
#define STAFF_STAFF_VIEW_H

#include "score/items.h"

class regionObj;
class menuBarObj;

// Window indices (an item's place among the drawn items) that name no drawn
// item.
enum windowIndexEnum : unsigned char {
    WI_NOT_DRAWN = 253,     // the item is not drawn in the window
    WI_BEFORE_FIRST = 254,  // left of the first drawn item
    WI_AFTER_LAST = 255     // right of the last drawn item
};

class staffObj {
public:
    enum {
        TOP_SPACE = 16,      // pixels from wpt to level 0
        LEFT_SPACE = 40,     // room for the clef
        RIGHT_SPACE = 30,    // items are drawn while drawX < wpw - RIGHT_SPACE
        LINE_SPACE = 4,      // pixels per level
        LINES = 33,          // levels 0 to 32
        BOTTOM_SPACE = 10,   // pixels below level 32
        BASS_OFS = 8,
        MAX_ITEM_WIDTHS = 70
    };

    // Window fields.  The printing code reads and sets them directly.
    unsigned short wpl;      // left edge of the window, screen x
    unsigned short wpt;      // top edge, screen y
    unsigned short wpw;      // width
    unsigned short wph;      // height
    unsigned drawX;          // offset from wpl where the next item is drawn
    unsigned leftSP;         // offset from wpl of the first window item
    unsigned curNote;        // index of cur in the chain
    unsigned numNotes;       // number of items in the chain
    unsigned char notesShown; // items drawn in the window
    unsigned char rng1;      // first window index of the selected range
    unsigned char rng2;      // last window index of the range, inclusive
    unsigned rngB : 1;       // a range is selected
    unsigned clef1 : 1;      // 1 bass clef, 0 treble clef
    unsigned visible : 1;    // the window has been drawn
    unsigned active : 1;     // moves and edits redraw at once
    unsigned bAutoBar : 1;   // automatic bar lines on
    unsigned scroll : 1;     // playback redraws the staff at each bar line
    unsigned marksWaiting : 1; // the window's marks of notation wait for items after its last
    musicItem* first;        // head of the melody; the staff owns the chain
    musicItem* cur;          // window start: the first item drawn
    regionObj* scBar;        // the scroll-bar strip, or null while it is off
    unsigned char* itemWidths; // widths of the drawn items, window order
    unsigned char numIW;     // widths recorded
    timeChangeObj stTime;    // time signature in force at the window start
    keyChangeObj stKey;      // key signature in force at the window start
    menuBarObj* menu;        // whose Cut and Copy are faded without a range
    musicItem* placed;       // the item the window follows after an insertion

    staffObj(unsigned x, unsigned y, unsigned c1);

    // Drawing and the window.
    void show(int frame);
    void hide();
    void activate();
    void deactivate() { active = 0; }
    void showMelody(int oneBar);
    unsigned char yLevel(int y);
    void ledger(int x, signed char level, int XOR);
    void goToStart();
    // The window shows the end of the melody, from the earliest bar that
    // leaves it in view.
    void goToEnd();
    // The scroll bar's moves.  showThrough: the window from the earliest
    // bar that still shows item last (from an item inside a bar wider than
    // the window).  pageForward: the first item not drawn comes to the left
    // end (with the start of its bar, when that is in the window now).
    // pageBack: the window ends just before its present start.  scrollTo:
    // the window starts at the bar that holds item idx (at idx in a bar
    // wider than the window).
    void showThrough(unsigned last);
    void pageForward();
    void pageBack();
    void scrollTo(unsigned idx);
    void operator++();
    void operator--();
    void moveTo(int x, int y);
    void setScBar(regionObj* sb);
    void upDateBar();
    void toggleClef();
    unsigned addIW(unsigned w);
    // Window index of the drawn item at offset x from the first one:
    // WI_BEFORE_FIRST left of it (an offset past 65000 is a negative one),
    // WI_AFTER_LAST right of the last.
    unsigned char itemAtX(unsigned short x);
    void findSignatures(musicItem* to);   // stKey and stTime: the last changes before to
    void follow();                  // bring the item just inserted into the window
    void setMenu(menuBarObj* m) { menu = m; }

    // The selected range.
    void setRange(unsigned char a, unsigned char b);
    int hasRange() { return rngB; }
    void invertRange();
    void invertRange(unsigned char a, unsigned char b);
    void invertColumns(unsigned x1, unsigned x2);
    void noRange();

    // Editing.  The mouse inserts and erases at a screen x; the keyboard at
    // a chain position n (the number of items before the place), which must
    // lie in or next to the drawn window (0 only with the window at the
    // head; n - 1 drawn, or n at the end).  insertAt, removeItem and eraseAt
    // return 0 when there is nothing they can do there.
    void insert(musicItem* ins, int x);
    int insertAt(musicItem* ins, unsigned n);
    int removeItem(int x);
    int eraseAt(unsigned n);        // the item at chain position n, which is drawn
    // A key (t 0) or time (t 1) signature placed at the head of a melody of
    // two items at most; 0 when the melody is longer.
    int insertSignature(musicItem* ins, int t);
    void setMelody(musicItem* m);
    void swapMelody(musicItem*& m);
    void autoBar(int f);
    int crunchTies();

    // Cutting and copying the selected range.
    musicItem* extractRange();
    musicItem* copyRange();

    // Transposition by xpn key steps (sharps gained, flats counting negative).
    void transpose(signed char xpn);

    // Playback from the melody's first item until its end or a key press
    // (defined with playback).
    void play();

    // Plain accessors.
    unsigned getX() { return wpl; }
    unsigned getY() { return wpt; }
    unsigned getW() { return wpw; }
    unsigned getH() { return wph; }
    unsigned curNN() { return curNote; }
    unsigned numNN() { return numNotes; }
    musicItem* getFirst() { return first; }
    musicItem* getCur() { return cur; }
    unsigned getDX() { return drawX; }
    unsigned leftSpace() { return leftSP; }
    // The lowest screen row that items may mark: below it lies the strip
    // where the tools underline the item under the pointer.
    int itemBottom() { return int(wpt + wph) - 7; }
    regionObj* getScBar() { return scBar; }
    unsigned char nIW() { return numIW; }
    unsigned char getIW(unsigned i) { return i < numIW ? itemWidths[i] : 0; }
    void resetIW() { numIW = 0; }
    void toggleAutoBar() { bAutoBar = !bAutoBar; }
    int getAutoBar() { return bAutoBar; }
    void setScroll(int b) { scroll = b ? 1 : 0; }
    int getScroll() { return scroll; }
    int getClef() { return clef1; }

private:
    void insertAtIndex(musicItem* ins, unsigned char z); // after window item z
    int removeAtIndex(unsigned char z); // the window item z
    void eraseAfter(musicItem* p); // unlink and destroy p's successor, count it
    musicItem* measureBefore();    // start of the measure before the window start
    void backOneBar();             // window start to the bar line before it
    int showsThrough(unsigned last); // drawn from its start, the window holds item last
    unsigned barStartOf(unsigned idx); // the bar line at or before chain index idx (0: the head)
    void startAt(unsigned idx);    // window start at chain index idx
    void retakeSignatures();               // key and time again after moving back
    int linkSignature(musicItem* ins, int t); // the placing of insertSignature
    int keyBeforeTime();           // clef, key, time at the melody's head
};

// The one staff, and its regions built from its window right after it.
extern staffObj staff;
extern regionObj staffR;      // the whole window
extern regionObj staffAcR;    // where the tools place, erase and select items
extern regionObj staffScBar;  // the scroll-bar strip under the window

#endif
