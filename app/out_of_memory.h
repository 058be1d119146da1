// SPDX-License-Identifier: GPL-3.0-or-later
// Memory that runs out never ends the editor unasked.  Within a work that
// can fail on its own (a save, an open: a memoryMayFailObj is alive) the
// work fails, with its own message, and the melody and its undo history
// stay as they were.  Anywhere else (an edit, a paste, the history itself)
// the undo history's oldest steps are given up, one at a time until the
// memory can be had; once the history holds nothing more, the melody is
// written as the autosaved copy (offered at the next start) and the editor
// ends with a sentence saying so on the error output.
#ifndef APP_OUT_OF_MEMORY_H
#define APP_OUT_OF_MEMORY_H

// Puts the rule in place for the rest of the run (start-up).
void memoryGuardInstall();

// While one lives, memory that cannot be had (after the history gave up
// what it could) fails the allocation, as std::bad_alloc, for the work to
// catch.
struct memoryMayFailObj {
    memoryMayFailObj();
    ~memoryMayFailObj();
    memoryMayFailObj(const memoryMayFailObj&) = delete;
    memoryMayFailObj& operator=(const memoryMayFailObj&) = delete;
};

#endif
