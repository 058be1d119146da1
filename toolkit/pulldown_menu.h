// SPDX-License-Identifier: GPL-3.0-or-later
// Pull-down menus: a bar of titles across the top of the screen, each with a
// pane of choices that drops while the left button is held.
#ifndef TOOLKIT_PULLDOWN_MENU_H
#define TOOLKIT_PULLDOWN_MENU_H

class savedArea;

enum optionEnum : unsigned char { OP_none = 0, OP_fade = 1, OP_check = 2 };

enum {
    MENU_OTHER_TITLE = 0xFE,  // paneObj::loop: the pointer went onto the bar beside the title
    MENU_NO_PANE = 0xFF,      // menuBarObj::which: the point lies on no title
    MENU_NOT_CHOSEN = 0xFFFF  // menuBarObj::select: the pointer was over no title
};

class paneObj {
public:
    unsigned char width;        // characters of the longest choice
    unsigned char height;       // number of choices; 0 is an empty pane
    const char* const* choices; // the caller's texts
    optionEnum* special;        // one mark per choice, owned
    const char* title;          // the caller's text
    unsigned short right;       // title zone on the bar, set by menuBarObj::show
    unsigned short left;

    static savedArea* map;      // the screen under the open pane

    paneObj();
    paneObj(char n, const char* title, const char* const* choices);
    ~paneObj();
    paneObj(const paneObj&) = delete;
    paneObj& operator=(const paneObj&) = delete;

    void show();
    void hide();
    // Follows the pointer over the open pane while the left button is held:
    // the choice released on (from 0), FFh for none or a faded one, or
    // MENU_OTHER_TITLE.
    unsigned char loop();
    void setSpecial(unsigned char i, optionEnum o);
    optionEnum getSpecial(unsigned char i) const;
};

class menuBarObj {
public:
    unsigned char numPanes;
    paneObj** panes;

    menuBarObj(unsigned n, ...); // n paneObj* follow (n is a whole unsigned: a variable list cannot start after a char)
    ~menuBarObj();
    menuBarObj(const menuBarObj&) = delete;
    menuBarObj& operator=(const menuBarObj&) = delete;

    void show();
    unsigned char which(unsigned x, unsigned y) const;
    // Runs the menu after a press on the bar: pane * 256 + choice, the low
    // byte FFh when the pane closed without a choice, FFFFh when the pointer
    // was over no title.
    unsigned short select();
    void setSpecial(unsigned char pane, unsigned char i, optionEnum o);
    optionEnum getSpecial(unsigned char pane, unsigned char i) const;
};

// Inverts the colours of a rectangle; doing it twice restores it.
void highlight(unsigned x1, unsigned y1, unsigned x2, unsigned y2);

#endif
