// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard entry.  While no tool runs and no box is open, keys edit the
// melody at the entry point, which the item indicator shows under the staff:
// 1 to 7 choose the value, A to G place notes, 0 and R rests, '.' adds a dot,
// '+', '-' and '=' put an accidental before the note, Up and Down move it,
// T ties it to the next note placed, '|' places a bar line, Backspace and
// Del erase, Left, Right, Home and End move the entry point, Space plays.
// '(' and a digit make the next values placed a tuplet, '[' and ']' put
// repeat signs, P ends the pickup, '"' asks for a chord symbol and L for
// lyrics, note by note.
#ifndef APP_KEYBOARD_ENTRY_H
#define APP_KEYBOARD_ENTRY_H

// Serves one key of the main loop (a BIOS code); a key the table does not
// name is ignored.
void keyEntry(unsigned short code);

#endif
