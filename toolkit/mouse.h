// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse: a thin wrapper over the mouse driver (software interrupt 33h).
// Driver coordinates are turned into the caller's coordinates (pixels in the
// graphics modes, 1-based columns and rows in the colour text modes), and
// every query fills and returns the one status record mStat.
#ifndef TOOLKIT_MOUSE_H
#define TOOLKIT_MOUSE_H

#include "platform/mouse_driver.h"

struct mStat_t {
    short verify;     // -1 when a driver was found and reset, 0 otherwise
    short crtMode;    // BIOS video mode read at the last reset
    short cursorOn;   // -1 after a successful reset
    short buttons;    // bit 0 left, bit 1 right, bit 2 middle
    short numPress;   // press or release count of the last such query
    short x, y;       // pointer position in caller coordinates
    short minx, maxx; // limits in driver coordinates, used by setPos
    short miny, maxy;
    short crtPage;    // active display page read at the last reset
};

// Driver function numbers for getPorR.
enum { MS_PRESS = 5, MS_RELEASE = 6 };

class msMouse {
public:
    REGS16 reg;
    SREGS16 seg;
    mStat_t mStat;

    msMouse();
    ~msMouse();

    mStat_t* reset();
    int verify() { return mStat.verify; }
    void show();
    void hide();
    mStat_t* getPos();
    mStat_t* setPos(int x, int y);
    mStat_t* getPorR(int button, int fn);
    mStat_t* getPress(int button) { return getPorR(button, MS_PRESS); }
    mStat_t* getRelease(int button) { return getPorR(button, MS_RELEASE); }
    void zonex(int min, int max);
    void zoney(int min, int max);
    void setCursor(void* mask, int hotX, int hotY);
    void resetCursor();

private:
    int textOffset() const;    // 1 in the colour text modes 0 to 3, else 0
    unsigned xDiv() const;
    unsigned yDiv() const;
    short toCallerX(unsigned short v) const;
    short toCallerY(unsigned short v) const;
};

extern msMouse mouse;

#endif
