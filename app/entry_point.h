// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point, where the keys edit the melody, and the item indicator,
// the blue mark under the staff that shows it.  While a tool runs the
// indicator follows the item under the pointer instead, and while the
// melody plays it stands under the value that sounds.
#ifndef APP_ENTRY_POINT_H
#define APP_ENTRY_POINT_H

class musicItem;

// Where the entry point stands in the melody now.
struct entrySpot {
    musicItem* before = nullptr;  // the item before it, null at the start
    musicItem* prev = nullptr;    // the item before that one
    unsigned index = 0;           // the number of items before it
};

// Looks the entry point up in the melody; an item that has left the melody
// puts it at the end, and it steps back over a tie.
entrySpot entryLocate();

// The item before m: from the bar line before it when m is a bar line, as
// the chain's own search does for the other items.
musicItem* itemBefore(musicItem* m);

// The entry point goes after it (null: before the first item).
void entryAfter(musicItem* it);

// The entry point goes after it, and after the pieces of its value f (in
// 256ths, 0 for an item without one) that the bar lines split off into the
// following items.
void entrySettle(musicItem* it, unsigned f);

// The mouse placed it: the entry point goes after it, as entrySettle does,
// and a tie waiting for the next note placed is forgotten.
void entryPlaced(musicItem* it, unsigned f);

// A new melody took the old one's place: the entry point goes to its end.
void entryReset();

// The rest or note that T ties to the next one placed (null: none).
musicItem* entryTie();
void entrySetTie(musicItem* it);

// Where the entry point keeps its items (the item before it, the tie's), for
// a melody laid out again in memory, whose items they follow.
void entryItems(musicItem**& after, musicItem**& tie);

// Shows the entry point with the item indicator (not while a range is
// selected), or takes the indicator away.
void entryShow();
void entryHide();

// The number of window items drawn: an item appended where the window has
// no room counts as shown without being drawn, and records no width.
unsigned windowItemsDrawn();

// Window index of the item under screen x: WI_BEFORE_FIRST left of the
// first, WI_AFTER_LAST right of the last.
unsigned char windowIndexAt(int x);

// Moves the indicator to the item at screen x, or erases it for x = -1.
void indicatorAtX(unsigned x);

// Moves the indicator to window index nz (WI_NOT_DRAWN erases it).
void indicatorAt(unsigned char nz);

#endif
