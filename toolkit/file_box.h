// SPDX-License-Identifier: GPL-3.0-or-later
// The box in which Open and Save take a file name: a field that holds a
// whole path (the offered name selected, the text scrolling in the field),
// and for Open a list of names to pick from with the mouse or the arrows.
// It is the entry box of the other questions, with the same frame, font,
// colours and buttons.
#ifndef TOOLKIT_FILE_BOX_H
#define TOOLKIT_FILE_BOX_H

#include <string>
#include <vector>

// Edits name in place.  With a list (may be empty), Up and Down walk the
// list and a click picks a name into the field; a second click on the
// picked name, like Enter or "Ok", confirms it.  13 when confirmed, 27 for
// Esc or "Cancel", a function key's code (3B00h to 4400h).
int G_fileName(std::string& name, const char* prompt, const std::vector<std::string>* list);

// The box's geometry on the 640 x 350 screen, for the pointer and tests.
enum {
    FILE_BOX_TOP = 100,
    FILE_BOX_CELLS = 25,        // characters the field shows without a list
    FILE_BOX_LIST_CELLS = 40,   // ... and with one
    FILE_BOX_ROWS = 8,          // names the list shows at a time
    FILE_BOX_ROW_TOP = 137,     // text of the list's first row
    FILE_BOX_ROW_H = 10
};

#endif
