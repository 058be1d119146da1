// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/icons.h"

#include <cstring>

#include "toolkit/icon_art.h"
#include "platform/verify.h"

alignas(4) unsigned char data_blk1[DATA_BLK1_SIZE];
void* pxl[PXL_COUNT];

// Pointer shapes: the screen mask draws the shape in black, the cursor mask
// is empty.
unsigned short rCursor[32] = {
    0xc3c3, 0xfdbf, 0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f,
    0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f, 0xfe7f, 0xfdbf, 0xc3c3,
};
unsigned short dCursor[32] = {
    0xf7f7, 0xe3e3, 0xc3e1, 0x81c0, 0xc1c1, 0xf087, 0xfc9f, 0xff7f,
    0xfc9f, 0xf087, 0xc1c1, 0x81c0, 0xc3e3, 0xe3e3, 0xf7f7, 0xffff,
};
unsigned short iCursor[32] = {
    0xffff, 0xff3f, 0xfedf, 0xfedf, 0xc8df, 0xb6df, 0xb6df, 0xb6df,
    0xbfdf, 0xbfdf, 0xbfe3, 0xbffd, 0xdffd, 0xdfc3, 0xdfbf, 0xdfbf,
};

namespace {

// Colour number of one character of a picture.
unsigned colourOf(char c)
{
    switch (c) {
    case '#': return 0;
    case 'y': return 14;
    default: return 15;
    }
}

// Packs the text pictures into the block: the icon count, then for every
// icon its stored length and its image (four plane rows per pixel row),
// padded with zeros to that length, then the closing zero byte.
bool packIcons()
{
    unsigned p = 0;
    auto word = [&p](unsigned v) {
        data_blk1[p++] = (unsigned char)(v & 0xFF);
        data_blk1[p++] = (unsigned char)(v >> 8);
    };
    word(PXL_COUNT);
    for (const iconArt& a : iconSet) {
        word(a.stored);
        unsigned start = p;
        word(a.w - 1);
        word(a.h - 1);
        unsigned bytes = (a.w + 7) / 8;
        for (int r = 0; r < a.h; r++)
            for (unsigned plane = 1; plane <= 8; plane <<= 1)
                for (unsigned b = 0; b < bytes; b++) {
                    unsigned char v = 0;
                    for (unsigned bit = 0; bit < 8; bit++) {
                        unsigned x = b * 8 + bit;
                        if (x < (unsigned)a.w && (colourOf(a.rows[r][x]) & plane))
                            v |= (unsigned char)(0x80 >> bit);
                    }
                    data_blk1[p++] = v;
                }
        while (p < start + a.stored)
            data_blk1[p++] = 0;
    }
    data_blk1[p] = 0;
    return true;
}

const bool iconsPacked = packIcons();

} // namespace

void load_graphics()
{
    (void)iconsPacked;
    const unsigned char* p = data_blk1;
    auto word = [](const unsigned char* q) { return (unsigned)q[0] | ((unsigned)q[1] << 8); };
    unsigned pxl_size = word(p);
    p += 2;
    verify(pxl_size == PXL_COUNT, "pxl_size == *p++", "M_TOOLS", __LINE__);
    // A record running past the block is as wrong as records ending short.
    const unsigned char* end = data_blk1 + 8850;
    int indx = 0;
    for (; indx < PXL_COUNT; indx++) {
        if (p + 2 > end)
            break;
        unsigned nextsize = word(p);
        p += 2;
        pxl[indx] = (void*)p;
        if (nextsize > (unsigned)(end - p))
            break;
        p += nextsize;
    }
    verify(indx == PXL_COUNT && p == end, "p == (unsigned int *)(data_blk1+8850)", "M_TOOLS", __LINE__);
}

void iconSize(int i, int& w, int& h)
{
    unsigned short v[2];
    std::memcpy(v, pxl[i], sizeof v);
    w = v[0] + 1;
    h = v[1] + 1;
}
