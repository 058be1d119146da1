// SPDX-License-Identifier: GPL-3.0-or-later
// The window painter and the scroll bar shared by the staff, the boxes and
// the dialogs, the dialogs' button captions, and the desktop's pattern.
#ifndef TOOLKIT_WINDOW_FRAME_H
#define TOOLKIT_WINDOW_FRAME_H

extern const char* ok;     // "Ok"
extern const char* cancel; // "Cancel"

extern unsigned char BG_FILL;  // desktop fill pattern (solid)
extern unsigned char BG_COLOR; // desktop colour (blue)

// bt 10 paints a raised three-pixel frame and outlines the panel with a solid
// line; any other bt is the panel outline's line style.
void paintWindow(int left, int top, int right, int bottom, int bt, int bc, int bft, int bfc);

// A horizontal bar whose thumb covers elements place .. place + width of total.
void scrollBar(unsigned x1, unsigned y1, unsigned x2, unsigned y2,
               unsigned place, unsigned width, unsigned total);

// The thumb's left and right x in such a bar from x1 to x2 (the whole bar
// when every element is visible).
void scrollThumb(unsigned x1, unsigned x2, unsigned place, unsigned width, unsigned total, unsigned& t1,
                 unsigned& t2);

#endif
