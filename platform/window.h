// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the desktop: its title and its icon.  On the headless
// backend they are only kept, for tests.
#ifndef PLATFORM_WINDOW_H
#define PLATFORM_WINDOW_H

// The window's title, UTF-8.
void window_title(const char* title);
const char* window_title_now();   // the title last set ("" before any)

// The window's icon: w x h pixels of 8-bit red, green, blue and alpha.
void window_icon(const unsigned char* rgba, int w, int h);

// What has been drawn is finished: the window shows it now, without waiting
// for the program's next look at its input (work that follows a redraw, such
// as recording an edit, does not hold the picture back).
void window_show();

#endif
