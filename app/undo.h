// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history of the melody and whether it has unsaved changes.
//
// The editor marks the end of every user action with undoCheckpoint(); what
// the action changed becomes one step of the history (an action that changed
// nothing adds none).  undoMarkClean() records that the melody as it stands
// has just been opened, saved or made new.
//
// The history keeps a compact image of the melody and of the clipboard, one
// 32-bit code an item.  A checkpoint compares the items with the image: the
// common head and tail stay, and only the changed middle is kept in the step,
// as the items it held.  Undo and redo swap that middle back into the chain,
// so they cost a walk to the place of the change, never a copy of the tune.
#ifndef APP_UNDO_H
#define APP_UNDO_H

#include <cstddef>

void undoCheckpoint();      // the end of one user action
void undoMarkClean();       // the melody was just opened, saved or made new
int undoModified();         // 1 when it changed since it was last marked clean
int undoStep(int redo);     // undo (0) or redo (1) one step; 1 when one was taken
void undoClear();           // forget the whole history (start-up)

// Ctrl+Z undoes; Ctrl+Y (and Ctrl+Shift+Z, which the window reports as
// Ctrl+Y) redoes.  1 when code is one of these keys (and it was served).
int undoKey(int code);

// The file the melody came from or was last saved to ("" for none).  It
// belongs to the state the history keeps: an undone Open takes it back.
void undoSetName(const char* name);
const char* undoName();

// A number that changes whenever the melody changes (for autosave).
unsigned long undoMelodyVersion();

// How often the melody was marked clean (opened, saved, made new).
unsigned long undoCleanMarks();

// What the history holds: steps, and bytes in all.  The history drops its
// oldest steps while it holds more than the budget (64 MB unless set).
std::size_t undoDepth();
std::size_t undoBytes();
void undoSetBudget(std::size_t bytes);
// Memory ran out: the oldest step is given up (an undone one when none is
// done), and the budget shrinks to what is left.  1 when a step went; 0
// when there was none, or the history is in the middle of a change.
int undoShed();

#endif
