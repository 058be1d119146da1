// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that write the marks of notation: repeat signs, endings,
// tuplets, chord symbols and lyrics, from the menus (the user presses on the
// staff where they go) and from the keys (at the entry point).  Each asks
// what it needs in the program's entry box, refuses what cannot be with a
// message, and redraws the staff.
#ifndef APP_NOTATION_COMMANDS_H
#define APP_NOTATION_COMMANDS_H

class musicItem;

// Runs the menu command of code (CMD_START_REPEAT to CMD_PICKUP, CMD_TUPLET
// to CMD_LYRICS).
void notationMarkCommand(unsigned code);

// Asks for the chord symbol of value v, starting from the one it carries.
void askChord(musicItem* v);

// Asks for the lyric syllables note by note from note v: Space goes to the
// next note, '-' with a hyphen, '_' with an extender; Enter ends after the
// syllable, Esc at once.  The last note given a syllable, or null.
musicItem* askLyrics(musicItem* v);

// Redraws the staff after marks changed, the bars measured again.
void marksChanged(int rebar);

#endif
