// SPDX-License-Identifier: GPL-3.0-or-later
// The melody's items in reading order in memory, between user actions.
#ifndef APP_MELODY_LAYOUT_H
#define APP_MELODY_LAYOUT_H

// After an edit: a melody whose items lie scattered in memory (placed one at
// a time here and there) is laid out again in reading order, so that every
// walk over it costs the same per item.  The staff's window start and the
// item it follows, and the entry point and the tie it waits to make, stay
// with their items.  Called where no tool or dialog holds an item.
void melodyKeepInOrder();

#endif
