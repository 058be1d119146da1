// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/name_field.h"

#include "platform/key_codes.h"

// Edits a name in text while pos, first and selected follow along: key, place and offer change the
// text or the cursor, then call follow, which slides the window so that shown can cut it out.
// These methods keep the text within MAX_TEXT characters, and a window of zero cells is made one.
nameField::nameField(const std::string& offered, unsigned c)
    : pos(0), first(0), cells(c ? c : 1), selected(false), insert(true)
{
    offer(offered.substr(0, MAX_TEXT));
}

void nameField::offer(const std::string& name)
{
    text = name.substr(0, MAX_TEXT);
    pos = text.size();
    selected = !text.empty();
    follow();
}

void nameField::place(unsigned c)
{
    selected = false;
    pos = first + c;
    if (pos > text.size())
        pos = text.size();
    follow();
}

std::string nameField::shown() const
{
    // substr throws when its start lies past the end, hence the test.
    return first < text.size() ? text.substr(first, cells) : std::string();
}

void nameField::erase(std::size_t at, std::size_t n)
{
    text.erase(at, n);
    if (pos > text.size())
        pos = text.size();
}

// The window keeps the cursor in view, in one of its cells or in the cell
// after the last, and shows as much of the text as it can.
void nameField::follow()
{
    if (pos < first)
        first = pos;
    if (pos > first + cells)
        first = pos - cells;
    // With 10 cells and 25 characters, a cursor at the end gives first = 15; after a Backspace the
    // text has 24, most is 14 and first drops to 14, so no cell is wasted.
    std::size_t most = text.size() > cells ? text.size() - cells : 0;
    if (first > most)
        first = most;
}

int nameField::key(int code)
{
    // The keys as the box reports them: a character, else the whole code.
    enum { BACKSPACE = KEY_BACKSPACE & 0xFF, CTRL_Y = KEY_CTRL_Y & 0xFF, DEL = KEY_DEL, INS = KEY_INS, LEFT = KEY_LEFT,
           RIGHT = KEY_RIGHT, HOME = KEY_HOME, END = KEY_END };
    switch (code) {
    case CTRL_Y:
        text.clear();
        pos = 0;
        selected = false;
        break;
    case BACKSPACE:
    case DEL:
        if (selected) {
            text.clear();
            pos = 0;
            selected = false;
        } else if (code == BACKSPACE) {
            if (pos == 0)
                return 0;
            --pos;
            erase(pos, 1);
        } else {
            if (pos >= text.size())
                return 0;
            erase(pos, 1);
        }
        break;
    case LEFT:
        selected = false;
        if (pos > 0)
            --pos;
        break;
    case RIGHT:
        selected = false;
        if (pos < text.size())
            ++pos;
        break;
    case HOME:
        selected = false;
        pos = 0;
        break;
    case END:
        selected = false;
        pos = text.size();
        break;
    case INS:
        // Ins keeps the selection, so a character typed next still replaces the whole name.
        insert = !insert;
        break;
    default:
        if (code < 32 || code > 126)
            return 0;
        if (selected) {
            text.clear();
            pos = 0;
            selected = false;
        }
        // Overwriting does not lengthen the text, so it skips the limit; at the end there is
        // nothing to overwrite and the character is added in either mode.
        if (pos < text.size() && !insert) {
            text[pos++] = (char)code;
        } else {
            if (text.size() >= MAX_TEXT)
                return 0;
            text.insert(pos++, 1, (char)code);
        }
        break;
    }
    follow();
    return 1;
}
