// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own icon, drawn from its artwork: the eighth note of the
// palette on a white card on the desktop's blue.
#ifndef APP_PROGRAM_ICON_H
#define APP_PROGRAM_ICON_H

// Fills rgba (size x size pixels of red, green, blue, alpha) with the icon;
// size must be a multiple of 16.  Returns 0, or 1 for another size.
int programIcon(int size, unsigned char* rgba);

#endif
