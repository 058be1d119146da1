// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and what each of its commands does, with the clipboard that
// the Edit commands work on and the repaint of the whole desktop.
#ifndef APP_MENU_COMMANDS_H
#define APP_MENU_COMMANDS_H

#include "toolkit/pulldown_menu.h"

class musicItem;

extern musicItem* clipboard;   // first item of the clipboard chain, or null
extern paneObj pane0, pane1, pane2, pane3, pane4, pane5;
extern menuBarObj mainPullMenu;

// Menu command codes: pane * 256 + item.
enum {
    CMD_ABOUT = 0, CMD_INSTRUCTIONS = 1, CMD_CLEAR_DESKTOP = 2, CMD_REPAINT = 3,
    CMD_OPEN = 256, CMD_NEW = 257, CMD_SAVE = 258, CMD_CHDIR = 259, CMD_PRINT = 260, CMD_QUIT = 261,
    CMD_CUT = 512, CMD_COPY = 513, CMD_PASTE = 514, CMD_CLEAR = 515, CMD_SWAP = 516,
    CMD_KEY = 768, CMD_TIME = 769, CMD_AUTOBAR = 770,
    CMD_START_REPEAT = 771, CMD_END_REPEAT = 772, CMD_ENDING = 773, CMD_PICKUP = 774,
    CMD_TEMPO = 1024, CMD_BASS = 1025, CMD_SCROLLBAR = 1026, CMD_SCROLLSTAFF = 1027,
    CMD_PATTERN = 1028, CMD_COLOR = 1029, CMD_INSTRUCTIONS_AT_START = 1030, CMD_INSTRUMENT = 1031,
    CMD_CRUNCH = 1280, CMD_TRANSPOSE = 1281, CMD_TUPLET = 1282, CMD_CHORD = 1283, CMD_LYRICS = 1284
};

// The menus' marks at start-up: no range, no clipboard, automatic bar lines
// on, "Show the instructions at start" as the setting says (instructions);
// the staff marks the menus from then on.
void menusPrepare(int instructions);

// Cut and Copy can be chosen (OP_none) while a range is selected, else not
// (OP_fade).
void markRange(optionEnum m);

// Puts the staff in the bass clef (bass 1) or the treble clef (0), with the
// Options menu's mark, as if chosen there; nothing when it is in it already.
void useClef(int bass);

// Runs the command of code; 1 when Quit was confirmed, else 0.
char menuHandler(unsigned code);

// Repaints the whole desktop from the current state.
void refresh_screen();

#endif
