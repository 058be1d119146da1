// SPDX-License-Identifier: GPL-3.0-or-later
// The icon set: one data block of 35 images, the table of pointers into it,
// and the three mouse pointer shapes of the editing tools.
#ifndef TOOLKIT_ICONS_H
#define TOOLKIT_ICONS_H

enum { PXL_COUNT = 35, DATA_BLK1_SIZE = 8851 };

// Word 35, then 35 records (a length word and an image of that many bytes,
// padding included), then a closing zero byte.
extern unsigned char data_blk1[DATA_BLK1_SIZE];

// Entry i points at the image of record i inside data_blk1.
extern void* pxl[PXL_COUNT];

// Checks data_blk1 and fills pxl; called once at start-up.
void load_graphics();

// Width and height of icon i (its first two words plus one).
void iconSize(int i, int& w, int& h);

// Pointer shapes: 16 screen-mask words, then 16 cursor-mask words.
extern unsigned short rCursor[32]; // range, I-beam, hot spot (8, 8)
extern unsigned short dCursor[32]; // eraser, X, hot spot (8, 8)
extern unsigned short iCursor[32]; // insert, hand, hot spot (0, 0)

#endif
