// SPDX-License-Identifier: GPL-3.0-or-later
// What the small dialogs share: reading a key from the console, their
// outlined boxes, centred texts and their "Ok" and "Cancel" buttons.
#ifndef DIALOGS_DIALOG_PARTS_H
#define DIALOGS_DIALOG_PARTS_H

class regionList;

// Reads one key from the console; an extended key (0 and its scan code)
// is taken whole and answered as 0, so that its scan code is never mistaken
// for a typed character.
int readKey();

// A box filled with the current fill and outlined in the current colour.
void box(int l, int t, int r, int b);

// Text s centred on screen x cx, its top at y, in the current text style.
void writeCentred(int cx, int y, const char* s);

// "Cancel" at the right, its right edge at r, and "Ok" to its left with the
// default's second outline, both 22 pixels high from t in the current text
// style, fill and colour; the buttons go into the list as okName and
// cancelName.
void okCancelButtons(regionList& buttons, int r, int t, int okName, int cancelName);

#endif
