// SPDX-License-Identifier: GPL-3.0-or-later
// Pop-out menus: a picture of a grid of choices that grows out of a small
// button while the left button is held and reports the cell under the
// pointer at the release.
#ifndef TOOLKIT_POPOUT_MENU_H
#define TOOLKIT_POPOUT_MENU_H

class popOutMenuObj {
public:
    short smX, smY, smWid, smHi;   // the small area (the button)
    short bgX, bgY, bgWid, bgHi;   // the big area (the picture)
    unsigned char choiceWid, choiceHi;
    unsigned char bColor;
    void* foreGround;              // the picture (the caller's), or null

    popOutMenuObj(int smX, int smY, int smWid, int smHi, int bgWid, int bgHi,
                  char nAcross, char nDown, void* image, char color);

    // Call right after a left press on the small area: -1 for no choice,
    // otherwise column + 256 * row of the cell under the release.
    int select();
};

#endif
