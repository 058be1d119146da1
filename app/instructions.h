// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up texts: two instruction screens and the four texts of the
// information box, kept scrambled in the program and unscrambled once at
// start-up, and the sign-off banner with its animated underline.
#ifndef APP_INSTRUCTIONS_H
#define APP_INSTRUCTIONS_H


// The six stored texts, in this order: the two instruction screens, then the
// information box's title, version line, notice line and memory-line format
// (one unsigned long).
enum { INST1, INST2, INFO_TITLE, INFO_VERSION, INFO_NOTICE, INFO_MEM };
extern char* slist[6];
extern const char signOff[];  // printed after graphics mode is closed

// The byte every stored text is XORed with.
enum { INSTR_KEY = 0xA5 };

// Unscrambles one text in place, up to its stored zero byte.
void dec1(char* s);
// Unscrambles the six texts of slist; call exactly once per run.
void decode();
// Shows the two instruction screens on the text console, each until a key.
void instruct();
// Sweeps an underline across text row y, columns 1 to w.
void nifty_underline(char y, char w);

#endif
