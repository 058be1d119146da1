// The editor's top level: start-up, the main loop, the desktop and the menu
// commands, with the globals of the run.
#ifndef APP_MAIN_LOOP_H
#define APP_MAIN_LOOP_H

#include "toolkit/pulldown_menu.h"

class musicItem;

extern musicItem* clipboard;   // first item of the clipboard chain, or null
extern char filename[26];      // the last tune file name typed
extern char checkMouse;        // serve the pointer's position at once, without a new press
extern paneObj pane0, pane1, pane2, pane3, pane4, pane5;
extern menuBarObj mainPullMenu;

// Menu command codes: pane * 256 + item.
enum {
    CMD_ABOUT = 0, CMD_INSTRUCTIONS = 1, CMD_CLEAR_DESKTOP = 2, CMD_REPAINT = 3,
    CMD_OPEN = 256, CMD_NEW = 257, CMD_SAVE = 258, CMD_CHDIR = 259, CMD_PRINT = 260, CMD_QUIT = 261,
    CMD_CUT = 512, CMD_COPY = 513, CMD_PASTE = 514, CMD_CLEAR = 515, CMD_SWAP = 516,
    CMD_KEY = 768, CMD_TIME = 769, CMD_AUTOBAR = 770,
    CMD_TEMPO = 1024, CMD_BASS = 1025, CMD_SCROLLBAR = 1026, CMD_SCROLLSTAFF = 1027,
    CMD_PATTERN = 1028, CMD_COLOR = 1029, CMD_INSTRUCTIONS_AT_START = 1030,
    CMD_CRUNCH = 1280, CMD_TRANSPOSE = 1281
};

// The whole run; ends the process (status 0) after Quit.
int melodeck_main();

// Repaints the whole desktop from the current state.
void refresh_screen();

// Runs the command of code; 1 when Quit was confirmed, else 0.
char menuHandler(unsigned code);

// Reads the tune file name and shows it as the melody, as Open... does once
// the name is typed; "Unable to open file." and 0 when it cannot be read.
int openTune(const char* name);

// Saves the melody as name in the format of its extension (".MZK", or an
// other program's format): 0 saved, 1 not.
int saveTune(const char* name);

// Whether the file name's format gives the melody back when opened, so that
// saving to it keeps the melody (an engraving or a sound file does not).
int reopenable(const char* name);

// Adds ".MZK" to a name without a dot that is shorter than 22 characters.
void addTuneExtension(char* name);

#endif
