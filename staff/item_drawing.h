// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the score items on the staff: one function that draws an item
// by its kind, the placement tables, dots and single accidentals; a preview
// draws over a savedArea of the screen.
#ifndef STAFF_ITEM_DRAWING_H
#define STAFF_ITEM_DRAWING_H

#include "score/items.h"
#include "toolkit/saved_area.h"

// Placement tables, indexed by timeExpEnum (whole to sixty4th) or accEnum.
extern const signed char restYadj[7];        // rest icon top below wpt
extern const signed char RdotXadj[7];        // first rest dot right of the icon
extern const signed char RdotYadj[7];        // rest dot row below the icon top
extern const accEnum acc_icon_order[5];      // accidental of each palette slot
extern const signed char acc_icon_inverse[5]; // palette slot of each accidental
extern const signed char accYadj[5];         // accidental top against its line

// Draws item m at window offset x and advances x by its width, which the
// staff's width list records.  keyBefore is the key in force before m, as the
// reading of the melody gives it: a key change draws naturals for the signs
// of that key that it drops.  With preview set, a note or rest is drawn as
// the placing tool's preview instead: the background under its icon is saved
// in preview first, its ledger lines are drawn in XOR, no width is recorded
// and x stays as it is.  Nothing but the screen and the width list changes.
void drawItem(musicItem* m, unsigned& x, int keyBefore = 0, savedArea* preview = nullptr);

// Called with every item drawItem draws and its window offset, before it is
// drawn; null when nothing watches (the tests watch which print line holds
// which item).
extern void (*itemDrawn)(musicItem* m, unsigned x);

// A 2 x 2 dot with its top left at screen (x, y).
void fatDot(int x, int y);

// The icon of accidental acc for letter p in octave o, at window offset x.
void showAcc(unsigned x, accEnum acc, pitchEnum p, unsigned o);

// The clef's offset in the mapping of letters and octaves to staff levels:
// letter p of octave o stands on level (7 - o) x 7 + clefOffset() - p, and
// level L holds the note 7 x octave + letter - 1 = clefOffset() + 48 - L.
// 2 under the treble clef (top line F5, bottom line E4); -10 under the bass
// clef (top line A3, bottom line G2, middle C on the first ledger line
// above the staff).
int clefOffset();

// Staff level of letter p in octave o under the current clef.
int noteLevel(pitchEnum p, unsigned o);

// Width in pixels of icon i of the icon table.
unsigned iconWidth(int i);

#endif
