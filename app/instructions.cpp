// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up texts.  The six texts of slist are stored XORed with
// INSTR_KEY so that they do not show in a plain dump of the program; decode()
// turns them back into plain text once, before the first instruction screen.
#include "app/instructions.h"

#include <cstddef>

#include "platform/devices.h"

namespace {

// Turns string literals into XORed char arrays during compilation and hands out pointers to them
// through slist. The arrays are writable, because decode() restores the readable text in the same
// memory by way of dec1(). instruct() prints the first two entries, so decode() has to run before
// it; a second decode() would scramble the texts again. signOff and nifty_underline() stand apart
// and use neither slist nor the key.
template <std::size_t N>
struct stored {
    // The array sits in a struct because a function cannot return a bare array.
    char s[N];
};

// Scrambles a text while the program is compiled.
template <std::size_t N>
constexpr stored<N> scramble(const char (&t)[N])
{
    stored<N> r{};
    // N counts the terminator, which i + 1 < N leaves out. With the key 0xA5 an 'M', 0x4D, is
    // stored as 0xE8.
    for (std::size_t i = 0; i + 1 < N; ++i)
        r.s[i] = static_cast<char>(static_cast<unsigned char>(t[i]) ^ INSTR_KEY);
    // The terminator stays a plain zero, since dec1() finds the end of the text by it.
    r.s[N - 1] = 0;
    return r;
}

// A stored byte equal to zero would end the text early: no text may hold the
// key byte itself.
template <std::size_t N>
constexpr bool keyFree(const char (&t)[N])
{
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (static_cast<unsigned char>(t[i]) == INSTR_KEY)
            return false;
    return true;
}

// A text with the byte 0xA5 in it stops the build. The array is not const, as dec1() writes to it,
// and the macro leaves the closing semicolon to the place that uses it.
#define STORED_TEXT(name, text)                                   \
    static_assert(keyFree(text), #name " holds the scramble key"); \
    stored<sizeof(text)> name = scramble(text)

STORED_TEXT(s_inst1,
    "                              M E L O D E C K   1.0\r\n"
    "                       An editor for single-line melodies\r\n"
    "\r\n"
    "  Work with the mouse (move it, press the left button), or type the notes.\r\n"
    "\r\n"
    "  THE PALETTE  (the two rows of buttons at the bottom of the screen)\r\n"
    "    Top row: seven notes (whole to 1/64), seven rests (whole to 1/64) and\r\n"
    "    the accidentals sharp, flat, natural, double sharp and double flat.\r\n"
    "    Press one, then press on the staff: a preview follows the pointer and\r\n"
    "    snaps to the lines and spaces; the item goes where you press, at the\r\n"
    "    pitch under the pointer. Press again to place more. A press outside\r\n"
    "    the staff ends the tool, and also works the button you pressed on.\r\n"
    "    Second row: add tie, remove tie, add dot, remove dots, bar line (hold\r\n"
    "    the button down, release on a kind), eraser, and range (drag across\r\n"
    "    items to select them for Cut and Copy).\r\n"
    "    The blue mark under the staff shows which item the pointer is over.\r\n"
    "\r\n"
    "  THE KEYBOARD  (typing goes after the item marked under the staff)\r\n"
    "    1 to 7  the value, 1/64 to whole   A to G  a note   0 or R  a rest\r\n"
    "    .  a dot   + - =  sharp, flat, natural   Up, Down  a step (Ctrl: an octave)\r\n"
    "    T  tie to the next   |  bar line   Backspace, Del  erase   Space  play\r\n"
    "    Left, Right, Home, End  move   Ctrl+Z  undo   Ctrl+Y  redo\r\n"
    "\r\n"
    "           Press any key to continue, Esc to start at once.");

// The space after \x0e ends the escape; a hex digit right behind it would be read as part of the
// number.
STORED_TEXT(s_inst2,
    "  THE TRANSPORT BUTTONS  (the small row above the palette)\r\n"
    "    |<<  to the start      <<  back one bar      >  play the tune\r\n"
    "    >>   forward one bar   >>|  to the end\r\n"
    "    Playing stops at any key.\r\n"
    "\r\n"
    "  THE MENUS  (the bar at the top of the screen)\r\n"
    "    Press on a title, keep the button down and release on a command.\r\n"
    "    \x0e        About Melodeck, these instructions, clear or repaint the desktop\r\n"
    "    File     Open, New, Save, Change dir, Print, Quit\r\n"
    "    Edit     Cut, Copy, Paste, Clear the clipboard, Swap tune and clipboard\r\n"
    "    Flow     Key, Time, Autobar (bar lines for you), repeats, endings, pickup\r\n"
    "    Options  Tempo, Bass clef, Scroll Bar, Scroll Staff, desktop colours,\r\n"
    "             and whether these screens come at start\r\n"
    "    Notes    Crunch Ties, Transpose; tuplets, chord symbols and lyrics\r\n"
    "\r\n"
    "  MORE KEYS  (for the item marked under the staff)\r\n"
    "    ( 3  triplet (( 2 to ( 9 others)   [ ]  repeat start, end   P  pickup end\r\n"
    "    \"  chord symbol   L  lyrics: Space next note, - hyphen, _ extender, Enter\r\n"
    "\r\n"
    "  Ctrl+Z undoes the last action, Ctrl+Y redoes it.\r\n"
    "  Tunes are kept in files; a name without a dot gets \".MZK\" added.\r\n"
    "  Answer a question with Y (or Ok) for yes, any other key for no.\r\n"
    "\r\n"
    "                          Press any key to start.\r\n");

STORED_TEXT(s_title, "Melodeck");
STORED_TEXT(s_version, "Version 1.0");
STORED_TEXT(s_notice, "Write, play, print");
// One unsigned long, the free bytes; the box gives large numbers in K or M.
STORED_TEXT(s_mem, "%lu bytes free");

} // namespace

// The order has to match the header's enum, where INST1 is 0 and INFO_MEM is 5.
char* slist[6] = {s_inst1.s, s_inst2.s, s_title.s, s_version.s, s_notice.s, s_mem.s};

const char signOff[] = "Thank you for using Melodeck 1.0.";

void dec1(char* s)
{
    // XOR with the same key undoes itself: 0xE8 becomes 0x4D, 'M', again. Each byte is tested
    // before it is changed, and keyFree() has ruled out a stored zero ahead of the terminator.
    for (; *s; ++s)
        *s = static_cast<char>(static_cast<unsigned char>(*s) ^ INSTR_KEY);
}

void decode()
{
    for (char* s : slist)
        dec1(s);
}

void instruct()
{
    clrscr();
    cputs(slist[0]);
    // The first text ends without a line break, unlike the second, so its last line is finished
    // here.
    cnewline();
    // Esc passes both screens at once.
    if ((bioskey(0) & 0xFF) == 27)
        return;
    clrscr();
    cputs(slist[1]);
    // This key only ends the wait; its value is dropped.
    bioskey(0);
}

// Writes 196 from left to right, 205 on the way back and 196 once more, so the row ends up holding
// 196 in columns 1 to w. The call returns only after all its delays, 1 + 3 * 5 * w in total, or
// 151 for w = 10. With w zero or less no column is written.
void nifty_underline(char y, char w)
{
    delay(1);
    // An int can step past w even when w is the largest char value, so the loop ends.
    for (int x = 1; x <= w; ++x) {
        gotoxy(x, y);
        putch(196);
        delay(5);
    }
    for (int x = w; x >= 1; --x) {
        gotoxy(x, y);
        putch(205);
        delay(5);
    }
    for (int x = 1; x <= w; ++x) {
        gotoxy(x, y);
        putch(196);
        delay(5);
    }
}
