// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on the desktop: the file named on the command line, the
// window's title and the program's icon.
#ifndef APP_DESKTOP_TITLE_H
#define APP_DESKTOP_TITLE_H

// The file to open at start, after the instruction screens (null: none).
void deskStartFile(const char* name);
// Opens it as Open... would; called once the desktop is painted.
void deskOpenStartFile();

// The name of the melody's file as the title shows it.
const char* deskName();

// Puts "NAME - Melodeck" on the window, marked with a leading "*" while the
// melody has unsaved changes.  Cheap when nothing changed.
void titleFollow();

// Gives the window the program's icon.
void deskIcon();

#endif
