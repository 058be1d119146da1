// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS codes of the keys the editor answers: the character in the low
// byte (0 for a key without one), the key's scan code in the high byte.
// The function keys F1 to F10 run from KEY_F1 to KEY_F10 in steps of 100h.
#ifndef PLATFORM_KEY_CODES_H
#define PLATFORM_KEY_CODES_H

enum keyCodeEnum : unsigned short {
    KEY_ENTER = 0x1C0D,
    KEY_ESC = 0x011B,
    KEY_BACKSPACE = 0x0E08,
    KEY_TAB = 0x0F09,
    KEY_SPACE = 0x3920,
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_HOME = 0x4700,
    KEY_END = 0x4F00,
    KEY_INS = 0x5200,
    KEY_DEL = 0x5300,
    KEY_CTRL_UP = 0x8D00,
    KEY_CTRL_DOWN = 0x9100,
    KEY_F1 = 0x3B00,
    KEY_F10 = 0x4400,
    KEY_CTRL_Y = 0x1519,   // redo; Ctrl+Shift+Z comes as this code too
    KEY_CTRL_Z = 0x2C1A,   // undo
};

// The scan code of a key, as the entry keys compare it once the character
// byte said that the key has none.
constexpr unsigned char keyScan(keyCodeEnum k)
{
    return static_cast<unsigned char>(k >> 8);
}

#endif
