// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keymap.h"

#include <cctype>

#include "platform/key_codes.h"

namespace plat {

// Turns key presses and typed characters into 16-bit BIOS codes. Special keys and Alt or Ctrl
// combinations go through keyCode, while plain and shifted characters get 0 there and are coded by
// textCode. Both take the scan code from scanOfChar, and nothing is kept between calls.
unsigned char scanOfChar(unsigned char c)
{
    static const char* const rows[] = {
        "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./",
        "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?",
    };
    // Scan code of each row's first key. Rows 4 to 7 are the shifted forms of rows 0 to 3, hence r
    // % 4 below: 'A' is row 6, place 0, and gives 0x1E like 'a'.
    static const unsigned char first[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c == ' ')
        return 0x39;
    if (c == '\\' || c == '|')
        return 0x2B;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if ((unsigned char)rows[r][i] == c)
                return (unsigned char)(first[r % 4] + i);
    return 0;
}

unsigned short keyCode(KeyName key, char ch, int mods)
{
    bool shift = mods & M_SHIFT, ctrl = mods & M_CTRL, alt = mods & M_ALT;
    switch (key) {
    case K_ENTER: return alt ? 0x1C00 : ctrl ? 0x1C0A : KEY_ENTER;
    case K_ESC: return alt ? 0x0100 : KEY_ESC;
    case K_BACKSPACE: return alt ? 0x0E00 : ctrl ? 0x0E7F : KEY_BACKSPACE;
    case K_TAB: return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : KEY_TAB;
    case K_LEFT: return ctrl ? 0x7300 : KEY_LEFT;
    case K_RIGHT: return ctrl ? 0x7400 : KEY_RIGHT;
    case K_UP: return ctrl ? KEY_CTRL_UP : KEY_UP;
    case K_DOWN: return ctrl ? KEY_CTRL_DOWN : KEY_DOWN;
    case K_HOME: return ctrl ? 0x7700 : KEY_HOME;
    case K_END: return ctrl ? 0x7500 : KEY_END;
    case K_PGUP: return ctrl ? 0x8400 : 0x4900;
    case K_PGDN: return ctrl ? 0x7600 : 0x5100;
    case K_INS: return KEY_INS;
    case K_DEL: return KEY_DEL;
    case K_F11: return 0x8500;
    case K_F12: return 0x8600;
    case K_CHAR: {
        unsigned char c = (unsigned char)std::tolower((unsigned char)ch);
        unsigned char scan = scanOfChar(c);
        if (!scan)
            return 0;
        if (alt)
            return (unsigned short)(scan << 8);
        // Ctrl+Shift+Z redoes, as Ctrl+Y does: the BIOS has no code of its
        // own for it, so it comes as Ctrl+Y.
        if (ctrl && shift && c == 'z')
            return KEY_CTRL_Y;
        // Letters become control characters 1 to 26: Ctrl+C gives 0x2E03.
        if (ctrl && c >= 'a' && c <= 'z')
            return (unsigned short)((scan << 8) | (c - 'a' + 1));
        return 0;
    }
    default:
        break;
    }
    if (key >= K_F1 && key <= K_F10) {
        int n = key - K_F1;
        // Relies on K_F1 to K_F10 being consecutive: Shift+F3 is 0x54 + 2, so 0x5600.
        int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return (unsigned short)((base + n) << 8);
    }
    return 0;
}

unsigned short textCode(unsigned char c)
{
    // A character no key types keeps its low byte under scan code 0.
    return (unsigned short)((scanOfChar(c) << 8) | c);
}

} // namespace plat
