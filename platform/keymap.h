// SPDX-License-Identifier: GPL-3.0-or-later
// BIOS keyboard codes (ASCII in the low byte, scan code in the high byte)
// for the keys a window system reports.
#ifndef PLATFORM_KEYMAP_H
#define PLATFORM_KEYMAP_H

namespace plat {

enum KeyName {
    K_NONE, K_ENTER, K_ESC, K_BACKSPACE, K_TAB, K_LEFT, K_RIGHT, K_UP, K_DOWN,
    K_HOME, K_END, K_PGUP, K_PGDN, K_INS, K_DEL,
    K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12,
    K_CHAR   // a character key: its unshifted ASCII is given separately
};

enum { M_SHIFT = 1, M_CTRL = 2, M_ALT = 4 };

// Scan code of the key that types the code-page-437 character c on a US
// keyboard, 0 when none does.
unsigned char scanOfChar(unsigned char c);

// The code for a key press.  ch is the key's unshifted character for K_CHAR
// ('a', '1', ' ', ...).  Returns 0 when the press makes no code of its own:
// plain and shifted character keys come through text input instead
// (textCode), so that keyboard layouts are honoured.
unsigned short keyCode(KeyName key, char ch, int mods);

// The code for one typed character of code page 437.
unsigned short textCode(unsigned char c);

} // namespace plat

#endif
