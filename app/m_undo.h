// The undo history of the melody and whether it has unsaved changes.
//
// The editor marks the end of every user action with undoCheckpoint(); what
// the action changed becomes one step of the history (an action that changed
// nothing adds none).  undoMarkClean() records that the melody as it stands
// has just been opened, saved or made new.
#ifndef APP_M_UNDO_H
#define APP_M_UNDO_H

void undoCheckpoint();      // the end of one user action
void undoMarkClean();       // the melody was just opened, saved or made new
int undoModified();         // 1 when it changed since it was last marked clean
int undoStep(int redo);     // undo (0) or redo (1) one step; 1 when one was taken
void undoClear();           // forget the whole history (start-up)

#endif
