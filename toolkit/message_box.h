// SPDX-License-Identifier: GPL-3.0-or-later
// Modal boxes in the graphics screen: a message with "Ok" and
// "Cancel", and a one-line text entry with an optional prompt.
#ifndef TOOLKIT_MESSAGE_BOX_H
#define TOOLKIT_MESSAGE_BOX_H

#include "toolkit/region.h"

// A message of several lines holds them separated by new lines (eight at
// most).  121 ('y') for "Ok", 110 ('n') for "Cancel", otherwise the key
// pressed.
int G_message(const char* message);

// A key's answer as the boxes give it: its character (signed) when it has
// one, else the whole code (a scan code times 256).
int keyAnswer(int code);

// Edits buf (room for len characters and the zero) in place.  13 for Enter
// or "Ok", 27 for Esc or "Cancel", a function key's code (3B00h to 4400h),
// or -1 when the arguments are refused or the box would not fit.
int G_edit(char* buf, unsigned char len, const char* prompt);

// G_edit for one word of a run of words: a character of enders (a space,
// say) also closes the box, and is returned; it is not entered.
int G_editWord(char* buf, unsigned char len, const char* prompt, const char* enders);

// Blinks the boxes' text cursor, 8 pixels wide from (x, y), in colours on
// and off (thick in insert mode) until a key is waiting or press(regions)
// names a region (> 0).  Returns the key's code, or 0 when a press ended it;
// handle is the region pressed, -1 when a key came (a key overrides a press
// of the same pass).  The line is left in off, the colour set to on.
int blinkCursor(int x, int y, bool thick, unsigned char on, unsigned char off,
                int (*press)(regionList&), regionList& regions, int& handle);

// Blinks the cursor under column p of a text at (x, y) until a key or a
// button of the list answers; returns that answer.
int G_cursor(unsigned x, unsigned char p, unsigned y, unsigned char ins, regionList& buttons);

void G_setcolors(char text_color, char border_color, char fill_color, char prompt_color, char fill_type);

// The colours the boxes use now, for the other boxes drawn in their style.
struct boxColors {
    unsigned char text, border, fill, prompt, fillStyle;
};
boxColors G_colors();

// A question with three answers in the program's message box: "Yes", "No"
// and "Cancel", for the questions asked before edits could be lost.
// 'y' for Y, y or "Yes"; 'n' for N, n or "No"; 27 for Esc or "Cancel".
// Other keys are ignored: the box stays until one of the three is given.
int G_question(const char* question);

#endif
