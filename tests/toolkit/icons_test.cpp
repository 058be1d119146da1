// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "toolkit/icons.h"

namespace {

unsigned word(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Width, height and stored record length of every icon.
const struct { int w, h, n; } sizes[PXL_COUNT] = {
    {26, 64, 1046}, {24, 25, 422}, {12, 23, 198}, {12, 23, 198}, {12, 23, 198},
    {18, 23, 294}, {18, 23, 294}, {18, 23, 294}, {18, 23, 294}, {12, 4, 46},
    {12, 4, 46}, {7, 19, 86}, {11, 13, 118}, {12, 15, 134}, {13, 17, 150},
    {14, 19, 166}, {9, 17, 150}, {7, 19, 86}, {6, 15, 70}, {8, 8, 78},
    {11, 19, 166}, {19, 15, 198}, {19, 17, 222}, {14, 19, 166}, {16, 19, 246},
    {29, 17, 294}, {17, 17, 222}, {12, 17, 150}, {20, 9, 126}, {18, 9, 126},
    {9, 9, 86}, {18, 9, 126}, {20, 9, 126}, {120, 31, 2054}, {28, 5, 102},
};

// Colour of pixel (x, y) of an image: the sum of its four plane bits.
int colour(const void* img, int x, int y)
{
    const unsigned char* p = (const unsigned char*)img;
    int w = word(p) + 1, bytes = (w + 7) / 8;
    const unsigned char* row = p + 4 + y * 4 * bytes;
    int c = 0;
    for (int plane = 0; plane < 4; plane++)
        if (row[plane * bytes + x / 8] & (0x80 >> (x % 8)))
            c |= 1 << plane;
    return c;
}

TEST(IconBlockTest, RecordsAndTable)
{
    load_graphics();
    EXPECT_EQ(word(data_blk1), 35u);
    unsigned off = 2;
    for (int i = 0; i < PXL_COUNT; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(word(data_blk1 + off), (unsigned)sizes[i].n);
        EXPECT_EQ(pxl[i], (void*)(data_blk1 + off + 2));
        const unsigned char* img = data_blk1 + off + 2;
        EXPECT_EQ(word(img), (unsigned)sizes[i].w - 1);
        EXPECT_EQ(word(img + 2), (unsigned)sizes[i].h - 1);
        off += 2 + sizes[i].n;
    }
    EXPECT_EQ(off, 8850u);
    EXPECT_EQ(data_blk1[8850], 0);
}

TEST(IconBlockTest, ColoursAndUndrawnBits)
{
    load_graphics();
    for (int i = 0; i < PXL_COUNT; i++) {
        SCOPED_TRACE(i);
        int w = sizes[i].w, h = sizes[i].h, bytes = (w + 7) / 8, black = 0, yellow = 0;
        const unsigned char* img = (const unsigned char*)pxl[i];
        for (int y = 0; y < h; y++) {
            const unsigned char* row = img + 4 + y * 4 * bytes;
            for (int plane = 0; plane < 4; plane++)   // bits right of the width are clear
                EXPECT_EQ(row[plane * bytes + bytes - 1] & (0xFF >> (w - 8 * (bytes - 1)) & 0xFF), 0);
            for (int x = 0; x < w; x++) {
                int c = colour(img, x, y);
                black += c == 0;
                yellow += c == 14;
                if (i == 33)
                    EXPECT_TRUE(c == 0 || c == 14 || c == 15);
                else
                    EXPECT_TRUE(c == 0 || c == 15);
            }
        }
        EXPECT_GT(black, 0);
        EXPECT_EQ(yellow > 0, i == 33);
    }
}

// Black rows of a picture within columns x1..x2.
std::pair<int, int> blackRows(int icon, int x1, int x2, int y1, int y2)
{
    int top = 99, bottom = -1;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (colour(pxl[icon], x, y) == 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

TEST(IconArtTest, MarksSitWhereTheStaffPlacesThem)
{
    load_graphics();
    // Note heads are centred on row 19, the line or space the note stands on,
    // and fit between two staff lines (8 rows apart).
    for (int icon = 2; icon <= 8; icon++) {
        auto r = blackRows(icon, 0, 8, 12, 22);
        EXPECT_EQ(r.first + r.second, 38) << icon;
        EXPECT_LE(r.second - r.first, 6) << icon;
    }
    // Sharps and naturals are centred on their line (row 8), flats have
    // their bowls on it (row 14).
    auto sharp = blackRows(16, 0, 8, 0, 16);
    EXPECT_EQ(sharp.first + sharp.second, 16);
    auto bowl = blackRows(17, 2, 6, 0, 18);
    EXPECT_NEAR((bowl.first + bowl.second) / 2.0, 14, 1);
    // Whole rest hangs from the line at its top, half rest stands on its bottom.
    EXPECT_EQ(colour(pxl[9], 5, 0), 0);
    EXPECT_EQ(colour(pxl[10], 5, 3), 0);
    EXPECT_EQ(colour(pxl[9], 0, 3), 15);
    EXPECT_EQ(colour(pxl[10], 0, 0), 15);
}

TEST(IconBlockDeathTest, DamagedBlockStopsTheProgram)
{
    const char* count = "Internal error \\(pxl_size == \\*p\\+\\+\\) in line [0-9]+ of M_TOOLS";
    const char* end = "Internal error \\(p == \\(unsigned int \\*\\)\\(data_blk1\\+8850\\)\\) in line [0-9]+ of M_TOOLS";
    struct { const char* what; int offset; unsigned value; const char* message; } cases[] = {
        {"34 icons", 0, 34, count},
        {"a record one byte short", 2, 1045, end},
        {"a record running past the block", 2 + 2 + 1046, 0x40A6, end},
        {"one record filling the whole block", 2, 8850 - 4, end},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                dup2(2, 1);   // the message goes to standard output
                data_blk1[c.offset] = (unsigned char)(c.value & 0xFF);
                data_blk1[c.offset + 1] = (unsigned char)(c.value >> 8);
                load_graphics();
            },
            testing::ExitedWithCode(3), c.message);
    }
}

} // namespace
