// SPDX-License-Identifier: GPL-3.0-or-later
// Device and system services: speaker, timing, keyboard, text console,
// printer, directories, memory, process end and the BIOS video mode.
#ifndef PLATFORM_DEVICES_H
#define PLATFORM_DEVICES_H

#include <cstddef>
#include <vector>

#include "platform/instrument_synth.h"

// Speaker and timing.
void sound(unsigned hertz);
void nosound();
void delay(unsigned milliseconds);
// Non-zero when there is no sound device: the speaker's tones are silent.
int sound_missing();

// The sampled instrument, beside the speaker.  instrument_open loads the
// sound font and the samples of the General MIDI program (0 when it can
// play, 1 when there is no sound device or the font cannot be read);
// instrument_play plays a timetable of notes on the
// General MIDI program, starting with the next sound the device makes (0
// playing, 1 when it cannot: the speaker then plays); instrument_stop
// releases the sounding note at once and drops the rest.
int instrument_open(const char* soundFont, int program);
int instrument_play(int program, const std::vector<plat::NoteMark>& notes);
void instrument_stop();

// Keyboard: one queue of 16-bit BIOS codes (ASCII low byte, scan code high).
int kbhit();          // non-zero when a key press is waiting, without taking it
int getch();          // takes one key; an extended key gives 0, then its scan code
int bioskey(int cmd); // 0: wait for and take one key, return its code; 1: peek (non-zero when waiting)

// A print or playback under way, from its start to its end (the calls
// nest).  The scripted runner does not end a run while one is.
void busy_begin();
void busy_end();

// Text console (80 x 25 cells of 8 x 14, code page 437).
void clrscr();
void cputs(const char* s);
void cnewline();
void gotoxy(int column, int row);   // 1-based
void putch(int c);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// BIOS video mode: 3 while the text console is shown, 16 in graphics mode.
int biosvideomode();

// Printer: one stream, byte by byte.  Returns 0 when the byte went out,
// non-zero when the printer could not be opened or written (the byte is
// dropped).  prn_close ends the job and reports any failure of it.
int prn_putc(int byte);
int prn_close();
// The printer's destination: a file name, or a command after "|"; empty when
// the bytes are only kept in memory.  A name ending in .pdf or .png takes
// rendered pages instead of the bytes themselves (see print/).
const char* prn_destination();

// Directories.  dir_get fills buf (len bytes, terminating zero included) with
// the current directory and returns 0, non-zero when it does not fit.
// dir_change returns non-zero on failure.
int dir_get(char* buf, int len);
int dir_change(const char* path);

// Memory: bytes the machine has available.
unsigned long coreleft();

// Process.
[[noreturn]] void sys_exit(int status);
[[noreturn]] void sys_abnormal_end();   // "Abnormal program termination", status 3

// The clock the program runs by, in milliseconds from an arbitrary start
// (virtual time in the headless backend).
unsigned long sys_msec();

// Termination signals (SIGTERM, SIGHUP, SIGINT).  Once handler is set, a
// caught signal only raises a flag; the next poll of the input (every wait
// of the program polls) calls handler(sig) there, outside the signal, then
// gives the terminal back and ends the process as the signal would.
void sys_on_termination(void (*handler)(int sig));

// Work to do whenever the program waits: for input (every poll of the
// keyboard or the mouse, in menus, boxes and dialogs as in the editor
// itself) or for the printer.  Called outside any signal; not called again
// from within itself.
void sys_on_wait(void (*work)());

// Quit request: set when the user closes the window; the main loop reads it
// and serves it like its Quit command.
int quit_requested();
void clear_quit_request();

#endif
