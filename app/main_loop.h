// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's top level: start-up, and the main loop that serves every key
// and every press of the left button until Quit.
#ifndef APP_MAIN_LOOP_H
#define APP_MAIN_LOOP_H

extern char checkMouse;        // serve the pointer's position at once, without a new press

// The whole run; ends the process (status 0) after Quit.
int melodeck_main();

#endif
