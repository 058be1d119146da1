// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver: functions 0 to 9 of the classic software-interrupt
// interface, with the register conventions of that driver.
#ifndef PLATFORM_MOUSE_DRIVER_H
#define PLATFORM_MOUSE_DRIVER_H

struct REGS16 {
    unsigned short ax, bx, cx, dx, si, di, cflag, flags;
};

struct SREGS16 {
    unsigned short es, cs, ss, ds;
};

// Non-zero when a driver is installed (the vector is set and does not point
// at a bare interrupt return).
int mouse_driver_installed();

// Calls driver function r.ax with the other registers as the driver defines
// them; r is updated with the answer.  For function 9 (graphics pointer
// shape) esdx points at the 32 mask words.
void mouse_int33(REGS16& r, const void* esdx = nullptr);

// BIOS interrupt 10h function 0Fh: r.ax's low byte receives the video mode,
// r.bx's high byte the active page.
void bios_int10_getmode(REGS16& r);

#endif
