// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the backend.  A program picks one at the very start of main;
// until then (and in command-line tools that pick none) the services behave
// as the headless backend with nothing queued.  Platform state is usable
// during static initialisation of other modules (the global mouse object
// resets the driver before main runs).
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

// The real window, mouse, keyboard and sound.  Returns 0 on success; when no
// display can be opened the console falls back to the terminal and initgraph
// fails with a graphics error.
int platform_use_sdl();

// The page's canvas, pointer, keys and sound in a browser (the web build).
int platform_use_web();

// The screen in memory, a virtual clock and scripted input (platform/headless.h).
void platform_use_headless();

#endif
