// SPDX-License-Identifier: GPL-3.0-or-later
// A saved screen rectangle: what lies under a box, a menu, a preview or a
// palette button, put back when it goes.
#ifndef TOOLKIT_SAVED_AREA_H
#define TOOLKIT_SAVED_AREA_H

class savedArea {
public:
    unsigned size;          // bytes of the image block (a full screen needs more than 16 bits)
    unsigned short width;   // extent minus one, as the image functions count
    unsigned short height;
    void* data;             // the image block, owned; null when none could be had
    unsigned short x;       // top left of the rectangle
    unsigned short y;

    // Room for w x h pixels, placed by the first capture(x1, y1).
    savedArea(unsigned w, unsigned h);
    // Room for the rectangle from (x1, y1) to (x2, y2), placed there.
    savedArea(int x1, int y1, int x2, int y2);
    ~savedArea();
    savedArea(const savedArea&) = delete;
    savedArea& operator=(const savedArea&) = delete;

    // Moves the rectangle's top left to (x1, y1) and saves the screen there.
    void capture(int x1, int y1);
    // Saves the screen under the rectangle.
    void capture();
    // Puts the saved screen back.
    void replace();
    // Puts the saved screen back with its colours inverted.
    void invert();

    operator void*() { return data; }
};

#endif
