// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a file-name box: a whole path, of any length, of which the box
// shows a window of a few characters that follows the cursor.  The name the
// box offers starts selected, so that typing replaces it; the arrows and
// Home and End move the cursor and keep the name.
#ifndef TOOLKIT_NAME_FIELD_H
#define TOOLKIT_NAME_FIELD_H

#include <cstddef>
#include <string>

class nameField {
public:
    enum { MAX_TEXT = 4095 };  // the longest path the system opens

    std::string text;
    std::size_t pos;           // the cursor stands before character pos
    std::size_t first;         // the first character shown
    unsigned cells;            // characters the box shows
    bool selected;             // the whole text is selected
    bool insert;               // insert mode (else overwrite)

    nameField(const std::string& offered, unsigned cells);

    // Serves one key, as the box reports it (a character, or a scan code
    // times 256 for a key without one): 1 when the text or the cursor
    // changed, 0 when the key means nothing to the field.
    int key(int code);

    // A name put in from elsewhere (picked from a list): selected, the
    // cursor after it.
    void offer(const std::string& name);

    // Puts the cursor before the character shown in cell c, and drops the
    // selection.
    void place(unsigned c);

    // The characters the box shows now.
    std::string shown() const;

private:
    void erase(std::size_t at, std::size_t n);
    void follow();
};

#endif
