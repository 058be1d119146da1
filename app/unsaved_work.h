// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the user's work: the questions asked before unsaved changes could
// be lost, the replace question of Save, the autosaved copy of the melody in
// the user's state folder, its offer at the next start, and the end by a
// termination signal, which writes the copy first.
#ifndef APP_UNSAVED_WORK_H
#define APP_UNSAVED_WORK_H

// Before the melody is replaced or the editor ends: with unsaved changes,
// asks "Save changes to NAME? (Y/N)" (Yes, No, Cancel) and on Yes saves it
// (asking for a name when it never had one).  1 to go on, 0 when the user
// cancelled or the save did not happen.  Without unsaved changes: 1 at once.
int keepAskSave();

// Whether the melody may be saved to name: 1 when no regular file of that
// name exists, when it is the melody's own file, or when the user agreed to
// replace it.
int keepMayReplace(const char* name);

// Called by the waits of the editor itself (its main loop, its tools):
// writes the copy after 30 seconds of editing with unsaved changes.  Once
// keepStart has run, every other wait (boxes, dialogs, menus, a print that
// the printer keeps waiting) keeps the same rhythm.
void keepIdle();

// Start-up (graphics shown): catches the termination signals and offers the
// copies that editors no longer running left behind.  1 when one of them
// was recovered: the desktop needs repainting.
int keepStart();

// A normal end: the copy and its lock go.
void keepEnd();

// Writes the copy now; 0 when it was written (or nothing needed keeping).
int keepWriteCopy();
// The same without ending the action under way: the melody as it stands.
int keepWriteCopyNow();
// The copy's full name ("" until one was written).
const char* keepCopyPath();

#endif
