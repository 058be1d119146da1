// SPDX-License-Identifier: GPL-3.0-or-later
// The editing tools: placing notes, rests and accidentals with a live
// preview, the eraser, dots and ties, placing one prepared item and
// dragging a range.  While a tool waits, the item indicator follows the
// pointer over the staff.
#ifndef APP_MOUSE_TOOLS_H
#define APP_MOUSE_TOOLS_H

class musicItem;

// Tool numbers: 0 to 6 notes, 7 to 13 rests, 14 to 18 accidentals, 24 the
// eraser, 25 the range tool.
enum { TOOL_ERASER = 24, TOOL_RANGE = 25 };

// Runs a placing tool (0 to 18) or the eraser (24) until a press outside
// the staff's active area; the caller serves that press.
void cursorTool(unsigned iconN);

// The dot (tie 0) or tie (tie 1) tool; del non-zero removes, zero adds.
void dot_tie_tool(char del, char tie);

// Whether b continues a tie from a, by the tie tool's rule: a rest after a
// rest, or a note of the same letter and octave after a note.
int tiesTo(musicItem* a, musicItem* b);

// Lets the user place ins with one press.  Non-zero when it went into the
// melody; zero for a press outside the active area (the caller still owns
// ins then).  mh non-zero hides the pointer during the insertion.
int cursorIns(musicItem* ins, char mh);

// Lets the user press once on the staff, as cursorIns does, without placing
// anything: 1 with the window index pressed (WI_BEFORE_FIRST,
// WI_AFTER_LAST included), 0 for a press outside the active area.
int pickPlace(unsigned char& z);

// After an item went in, by the mouse or the keys: drops ties that no
// longer join equal items, counts the melody again and lets the automatic
// bar lines follow.
void afterInsert();

// Lets the user drag a range; 1 and the staff's range set when one was made.
int rangeTool(unsigned iconN);

#endif
