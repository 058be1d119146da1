// SPDX-License-Identifier: GPL-3.0-or-later
// What the small dialogs share: reading a key from the console, their
// outlined boxes and centred texts.
#ifndef DIALOGS_DIALOG_PARTS_H
#define DIALOGS_DIALOG_PARTS_H

// Reads one key from the console; an extended key (0 and its scan code)
// is taken whole and answered as 0, so that its scan code is never mistaken
// for a typed character.
int readKey();

// A box filled with the current fill and outlined in the current colour.
void box(int l, int t, int r, int b);

// Text s centred on screen x cx, its top at y, in the current text style.
void writeCentred(int cx, int y, const char* s);

#endif
