// SPDX-License-Identifier: GPL-3.0-or-later
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform_fixture.h"

namespace {

// Draws through the graphics calls on a 640 x 350 screen of 16 colours and reads the result back
// with getpixel, countColour or a snapshot of the whole screen. Colour, write mode, line style and
// fill style stay in force from one call to the next, so the tests set what a case depends on
// before drawing. A Drawing pairs a label for failure traces with a callable. Two tables are built
// from it: shapes that must undo themselves when drawn twice in XOR, and shapes that must leave
// the screen untouched.
struct Drawing {
    const char* name;
    std::function<void()> draw;
};

// Every shape the screen uses in XOR, including thick lines, steep and flat
// diagonals, degenerate boxes and shapes that leave the screen.
const std::vector<Drawing>& xorDrawings()
{
    // Built on the first call and shared afterwards. Entries set at most the line style; colour
    // and write mode are the caller's, and so is putting the thin solid line back before the next
    // entry.
    static const std::vector<Drawing> d = {
        {"flat line", [] { line(10, 20, 300, 20); }},
        {"steep line", [] { line(40, 5, 47, 340); }},
        {"shallow diagonal", [] { line(600, 10, 3, 44); }},
        {"thick flat", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); line(5, 100, 500, 130); }},
        {"thick steep", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); line(200, 0, 180, 349); }},
        {"rectangle", [] { rectangle(30, 40, 90, 60); }},
        {"thick rectangle", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); rectangle(30, 40, 90, 60); }},
        {"one-pixel box", [] { rectangle(7, 7, 7, 7); }},
        {"flat box", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); rectangle(100, 200, 140, 200); }},
        {"off the edges", [] { line(-50, -50, 700, 400); rectangle(-10, 300, 650, 360); }},
        {"dotted", [] { setlinestyle(DOTTED_LINE, 0, NORM_WIDTH); rectangle(300, 100, 420, 180); }},
    };
    return d;
}

} // namespace

TEST_F(Screen, XorDrawingTwiceRestoresTheScreen)
{
    // XOR with the same colour twice gives the old value back: 5 ^ 11 = 14, then 14 ^ 11 = 5.
    for (const Drawing& d : xorDrawings()) {
        SCOPED_TRACE(d.name);
        // The previous entry may have left a thick or dotted style behind.
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        scribble();
        auto before = snapshot();
        setwritemode(XOR_MODE);
        setcolor(LIGHTCYAN);
        d.draw();
        // Without this check a shape that draws nothing would pass, since an untouched screen also
        // equals the snapshot.
        EXPECT_NE(snapshot(), before) << "the drawing changed nothing";
        d.draw();
        // Leaves XOR before the next round calls scribble again.
        setwritemode(COPY_MODE);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Screen, XorOutlineInvertsEveryPixelOnceCornersIncluded)
{
    setwritemode(XOR_MODE);
    setcolor(WHITE);
    // The box is 11 x 6 pixels with its edges: two rows of 11 and two columns of 4 between them,
    // 30 in all. A corner drawn by both its sides would be inverted twice and turn black again,
    // leaving 26.
    rectangle(10, 10, 20, 15);
    EXPECT_EQ(countColour(0, 0, 639, 349, WHITE), 2 * 11 + 2 * 4);
    for (int x : {10, 20})
        for (int y : {10, 15})
            EXPECT_EQ(getpixel(x, y), unsigned(WHITE)) << x << "," << y;

    cleardevice();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    // The outline spans 49 to 61, 13 pixels each way, around a hole of 7 x 7 (52 to 58). Thick
    // sides are widened but not lengthened, so the four outermost corner pixels, such as (49, 49),
    // belong to no side: 169 - 49 - 4 = 116.
    rectangle(50, 50, 60, 60);
    // each side is three pixels wide, centred on the given edge
    EXPECT_EQ(countColour(49, 49, 61, 61, WHITE), 13 * 13 - 7 * 7 - 4);
    // This corner lies where two thick sides overlap, so it is white only if the overlap is
    // inverted once.
    EXPECT_EQ(getpixel(50, 50), unsigned(WHITE));
    EXPECT_EQ(getpixel(55, 55), 0u);
}

TEST_F(Screen, LinesIncludeBothEndsAndThickLinesAreThreeWide)
{
    setcolor(YELLOW);
    line(5, 5, 15, 5);
    // Columns 5 to 15 with both ends make 11 pixels, not 10.
    EXPECT_EQ(countColour(0, 0, 639, 349, YELLOW), 11);
    EXPECT_EQ(getpixel(4, 5), 0u);
    EXPECT_EQ(getpixel(16, 5), 0u);

    cleardevice();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(100, 20, 100, 40);   // vertical: widened sideways
    // The first count shows that the 3 x 21 area is full, the second that nothing lies outside it,
    // so the thick line is not lengthened at its ends.
    EXPECT_EQ(countColour(99, 20, 101, 40, YELLOW), 3 * 21);
    EXPECT_EQ(countColour(0, 0, 639, 349, YELLOW), 3 * 21);

    // lineto and linerel draw from the current position and move it
    cleardevice();
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    moveto(10, 10);
    // Draws 11 pixels and leaves the position at (20, 10). The next line starts on that same
    // pixel, so going down to (20, 15) adds only 5 new ones; moverel then shifts to (23, 15)
    // without drawing.
    lineto(20, 10);
    linerel(0, 5);
    moverel(3, 0);
    EXPECT_EQ(getx(), 23);
    EXPECT_EQ(gety(), 15);
    EXPECT_EQ(countColour(0, 0, 639, 349, YELLOW), 11 + 5);
}

TEST_F(Screen, ImageFormatHoldsFourPlaneRowsPerRow)
{
    // 10 x 2 fixture: colours 0..9 in the first row, 15 then 1 in the second
    for (int x = 0; x < 10; ++x) {
        putpixel(100 + x, 50, x);
        putpixel(100 + x, 51, x == 0 ? 15 : 1);
    }
    // Ten pixels need two bytes in each plane, so the size is a 4-byte header plus 2 rows x 4
    // planes x 2 bytes, 20 in all.
    ASSERT_EQ(imagesize(100, 50, 109, 51), 4u + 4 * 2 * 2);
    std::vector<unsigned char> img(imagesize(100, 50, 109, 51));
    getimage(100, 50, 109, 51, img.data());
    // The header holds width - 1 and height - 1, low byte first. In a plane the leftmost pixel is
    // the high bit: colour bit 1 is set in pixels 1, 3, 5, 7 and 9, giving 01010101 01000000, or
    // 0x55 0x40. Unused bits at the end of a row are 0.
    const std::vector<unsigned char> expected = {
        9, 0, 1, 0,
        // row 0: colour bits 1, 2, 4, 8 of pixels 0..9, two bytes a plane
        0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0,
        // row 1: 15 then nine 1s
        0xFF, 0xC0, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00,
    };
    EXPECT_EQ(img, expected);
}

TEST_F(Screen, GetThenCopyRestoresAnAreaExactly)
{
    const int boxes[][4] = {
        {0, 0, 639, 349},      // the whole screen
        {13, 7, 13, 7},        // one pixel
        {101, 33, 157, 90},    // width not a multiple of 8
        {120, 90, 100, 70},    // corners given the other way round
        {630, 340, 639, 349},  // bottom right corner
    };
    for (auto& b : boxes) {
        SCOPED_TRACE(testing::Message() << b[0] << "," << b[1] << "-" << b[2] << "," << b[3]);
        scribble();
        auto before = snapshot();
        std::vector<unsigned char> img(imagesize(b[0], b[1], b[2], b[3]));
        getimage(b[0], b[1], b[2], b[3], img.data());
        // Painting everything white first means the area can match the snapshot only if putimage
        // really writes it back.
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, 639, 349);
        // getimage takes the corners in either order, but putimage wants the top left one, hence
        // the minimum of each pair.
        putimage(std::min(b[0], b[2]), std::min(b[1], b[3]), img.data(), COPY_PUT);
        for (int y = std::min(b[1], b[3]); y <= std::max(b[1], b[3]); ++y)
            for (int x = std::min(b[0], b[2]); x <= std::max(b[0], b[2]); ++x)
                ASSERT_EQ(getpixel(x, y), before[y * 640 + x]) << x << "," << y;
    }
}

TEST_F(Screen, PutOperationsCombineEachPixel)
{
    // source row: every colour; the screen below it: colour 10 (1010b)
    for (int x = 0; x < 16; ++x)
        putpixel(x, 0, x);
    std::vector<unsigned char> img(imagesize(0, 0, 15, 0));
    getimage(0, 0, 15, 0, img.data());
    // Worked for source pixel 3 (0011b) over 10 (1010b): copy gives 3, XOR 9, OR 11, AND 2 and NOT
    // 12. NOT inverts the source alone and is masked to four bits.
    struct Case {
        int op;
        unsigned (*expect)(unsigned src, unsigned dst);
    } cases[] = {
        {COPY_PUT, [](unsigned s, unsigned) { return s; }},
        {XOR_PUT, [](unsigned s, unsigned d) { return s ^ d; }},
        {OR_PUT, [](unsigned s, unsigned d) { return s | d; }},
        {AND_PUT, [](unsigned s, unsigned d) { return s & d; }},
        {NOT_PUT, [](unsigned s, unsigned) { return ~s & 15u; }},
    };
    for (auto& c : cases) {
        setfillstyle(SOLID_FILL, LIGHTGREEN);
        // Restores the background for each operation. It runs on to column 20, past the 16-pixel
        // image, so that a write beyond the image's end shows at column 16.
        bar(0, 10, 20, 10);
        putimage(0, 10, img.data(), c.op);
        for (unsigned x = 0; x < 16; ++x)
            EXPECT_EQ(getpixel(x, 10), c.expect(x, LIGHTGREEN)) << "op " << c.op << " pixel " << x;
        EXPECT_EQ(getpixel(16, 10), unsigned(LIGHTGREEN)) << "op " << c.op << " wrote past the image";
    }
}

TEST_F(Screen, ImageSizesAllowTheFullScreen)
{
    EXPECT_EQ(imagesize(0, 0, 0, 0), 8u);
    // Widths of 1 to 8 share one byte per plane, 4 + 4 x 1 = 8; the ninth pixel starts a second
    // byte and makes it 12.
    EXPECT_EQ(imagesize(0, 0, 7, 0), 8u);
    EXPECT_EQ(imagesize(0, 0, 8, 0), 12u);
    EXPECT_EQ(imagesize(8, 3, 0, 0), imagesize(0, 0, 8, 3));
    // This is 112004 bytes, more than a 16-bit size can hold.
    EXPECT_EQ(imagesize(0, 0, 639, 349), 4u + 4u * 350 * 80);
}

TEST_F(Screen, BarFillsTheInclusiveBoxWithThePattern)
{
    setfillstyle(SOLID_FILL, CYAN);
    bar(10, 20, 14, 22);
    EXPECT_EQ(countColour(0, 0, 639, 349, CYAN), 5 * 3);
    EXPECT_EQ(countColour(10, 20, 14, 22, CYAN), 5 * 3);

    // the patterns repeat every 8 pixels from the screen's origin
    for (int p = LINE_FILL; p <= CLOSE_DOT_FILL; ++p) {
        SCOPED_TRACE(p);
        // White is neither the pattern's colour nor its background, so pixels the bar misses are
        // counted in neither total.
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, 639, 349);
        setfillstyle(p, MAGENTA);
        bar(16, 16, 47, 47);
        int fg = countColour(16, 16, 47, 47, MAGENTA), bg = countColour(16, 16, 47, 47, BLACK);
        EXPECT_GT(fg, 0);
        EXPECT_GT(bg, 0);
        // Clear pattern bits are painted black rather than left as they were, so the two colours
        // together fill the box.
        EXPECT_EQ(fg + bg, 32 * 32);
        // Stops at 39 so that the pixel 8 further on, at most 47, is still inside the box.
        for (int y = 16; y < 40; ++y)
            for (int x = 16; x < 40; ++x)
                ASSERT_EQ(getpixel(x, y), getpixel(x + 8, y + 8));
        EXPECT_EQ(getpixel(15, 16), unsigned(WHITE));
    }
    setfillstyle(EMPTY_FILL, MAGENTA);
    bar(16, 16, 47, 47);
    EXPECT_EQ(countColour(16, 16, 47, 47, BLACK), 32 * 32);

    const char mask[8] = {char(0x80), 0, 0, 0, 0, 0, 0, 0x01};
    setfillpattern(mask, YELLOW);
    // The box starts at column 3, off the 8-pixel grid, so this also shows that the pattern is
    // aligned to the screen and not to the box. Row 0's bit falls on columns 8 and 16 in rows 0
    // and 8, row 7's on columns 7 and 15 in rows 7 and 15: 8 pixels.
    bar(3, 0, 20, 15);
    EXPECT_EQ(getpixel(8, 0), unsigned(YELLOW));    // x 8, row 0: bit 7
    EXPECT_EQ(getpixel(15, 7), unsigned(YELLOW));   // x 15, row 7: bit 0
    EXPECT_EQ(getpixel(9, 0), 0u);
    EXPECT_EQ(countColour(3, 0, 20, 15, YELLOW), 8);
}

TEST_F(Screen, Bar3dOutlinesTheBoxInTheLineColour)
{
    // depth 0: the whole box is outlined whatever the top flag
    for (int topflag : {1, 0}) {
        SCOPED_TRACE(topflag);
        setcolor(BLACK);
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, 100, 100);
        setfillstyle(SOLID_FILL, LIGHTBLUE);
        bar3d(10, 10, 40, 30, 0, topflag);
        EXPECT_EQ(countColour(11, 11, 39, 29, LIGHTBLUE), 29 * 19);
        // The box is 31 x 21 with its outline: two rows of 31 and two columns of 19 between them.
        // The fill keeps the 29 x 19 inside.
        EXPECT_EQ(countColour(10, 10, 40, 30, BLACK), 2 * 31 + 2 * 19);
        EXPECT_EQ(countColour(0, 0, 100, 100, BLACK), 2 * 31 + 2 * 19) << "nothing drawn outside the box";
    }

    // with a depth the front stays outlined whole; the top flag adds the
    // receding top above it
    for (int topflag : {1, 0}) {
        SCOPED_TRACE(topflag);
        // The line colour is still the black set in the loop above.
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, 100, 100);
        setfillstyle(SOLID_FILL, LIGHTBLUE);
        bar3d(10, 20, 40, 40, 5, topflag);
        EXPECT_EQ(countColour(10, 20, 40, 20, BLACK), 31) << "front top edge";
        EXPECT_EQ(getpixel(45, 30), unsigned(BLACK)) << "receding side";
        // A depth of 5 puts the back edge 5 pixels right and 5 up, on row 15. Column 45 is left
        // out of the count because the receding side uses it with either flag.
        EXPECT_EQ(countColour(16, 15, 44, 15, BLACK), topflag ? 29 : 0) << "receding top";
    }
}

TEST_F(Screen, DrawingFarOutsideTheScreenWritesNothing)
{
    // The extreme coordinates matter because a span such as INT_MAX - INT_MIN does not fit in an
    // int, so clipping must not compute it in one.
    const std::vector<Drawing> outside = {
        {"lines", [] { line(-100000, -5, -20, 200); line(INT_MIN, INT_MIN, INT_MAX, -1); }},
        {"boxes", [] { rectangle(-1000000, -1000000, -1, 1000000); bar(700, 0, INT_MAX, 349); }},
        {"bar3d", [] { bar3d(INT_MIN, INT_MIN, -2, -2, 0, 1); }},
        {"pixels", [] { putpixel(-1, 0, 1); putpixel(640, 0, 1); putpixel(0, 350, 1); }},
        {"text", [] { outtextxy(-1000, 10, "far left"); outtextxy(10, 100000, "far below"); }},
        {"image", [] {
             // A 4 x 4 image, one byte per plane and row; the 0xFF bytes make every pixel white.
             // Placed at -4 or 640 it ends or begins right beside the screen, where an error of
             // one pixel would show.
             static unsigned char img[4 + 4 * 4 * 1] = {3, 0, 3, 0};
             std::memset(img + 4, 0xFF, sizeof img - 4);
             putimage(-4, 10, img, COPY_PUT);
             putimage(640, 10, img, COPY_PUT);
             putimage(10, -4, img, COPY_PUT);
             putimage(INT_MIN + 5, INT_MAX - 5, img, COPY_PUT);
         }},
    };
    for (const Drawing& d : outside) {
        SCOPED_TRACE(d.name);
        scribble();
        auto before = snapshot();
        setcolor(WHITE);
        setfillstyle(SOLID_FILL, WHITE);
        d.draw();
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(getpixel(-1, -1), 0u);
    EXPECT_EQ(getpixel(INT_MAX, 0), 0u);
}

TEST_F(Screen, DrawingAcrossTheEdgeKeepsTheVisiblePart)
{
    setcolor(WHITE);
    // Of this line only the pixels with x equal to y in 0 to 349 are visible, one for each row,
    // hence 350.
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);   // slope 1 through the origin
    for (int i : {0, 100, 349})
        EXPECT_EQ(getpixel(i, i), unsigned(WHITE)) << i;
    EXPECT_EQ(countColour(0, 0, 639, 349, WHITE), 350);

    cleardevice();
    setfillstyle(SOLID_FILL, CYAN);
    bar(INT_MIN, 10, INT_MAX, 12);
    EXPECT_EQ(countColour(0, 10, 639, 12, CYAN), 3 * 640);

    // an image saved across the corner is black outside the screen and
    // puts back what was visible
    scribble();
    auto before = snapshot();
    // The image is 20 x 20, but only its top left 10 x 10 pixels lie on the screen.
    std::vector<unsigned char> img(imagesize(630, 340, 649, 359));
    getimage(630, 340, 649, 359, img.data());
    // Twenty pixels take 3 bytes per plane, so a row takes 12. The index is the third byte of the
    // last row's first plane, which covers columns 646 to 649.
    EXPECT_EQ(img[4 + 19 * 4 * 3 + 2], 0) << "bottom-right pixels lie off the screen";
    cleardevice();
    putimage(630, 340, img.data(), COPY_PUT);
    for (int y = 340; y < 350; ++y)
        for (int x = 630; x < 640; ++x)
            ASSERT_EQ(getpixel(x, y), before[y * 640 + x]);
}

TEST_F(Screen, TextWidthAndHeightMatchWhatIsDrawn)
{
    struct Style {
        int font, size;
    } styles[] = {{DEFAULT_FONT, 1}, {DEFAULT_FONT, 2}, {SMALL_FONT, 4}, {SMALL_FONT, 5},
                  {SANS_SERIF_FONT, 1}, {SANS_SERIF_FONT, 2}, {SANS_SERIF_FONT, 4}};
    // If registration failed, text would fall back to the 8 x 8 font and the stroke sizes below
    // would measure the wrong glyphs.
    ASSERT_GE(registerbgifont(sansserif_font), 0);
    ASSERT_GE(registerbgifont(small_font), 0);
    for (const char* text : {"Cancel", "Ok", "Time Select", "M", "iiii", "WWW 42"}) {
        for (auto st : styles) {
            SCOPED_TRACE(testing::Message() << text << " font " << st.font << " size " << st.size);
            cleardevice();
            settextstyle(st.font, HORIZ_DIR, st.size);
            setcolor(WHITE);
            int w = textwidth(text), h = textheight(text);
            outtextxy(100, 100, text);
            // The starting values lie outside the screen, so a maxX still at -1 means that no
            // pixel was found.
            int minX = 640, maxX = -1, maxCapY = -1;
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x)
                    if (getpixel(x, y)) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        maxCapY = std::max(maxCapY, y);
                    }
            ASSERT_GE(maxX, 0) << "nothing drawn";
            EXPECT_GE(minX, 100);
            // Ink may end short of the width because glyphs carry space on their right. For "Ok"
            // in the 8 x 8 font at size 2 the width is 32, so the last inked column must lie
            // between 125 and 132.
            EXPECT_LE(maxX, 100 + w);
            // the ink fills the width but for the side bearings
            EXPECT_GE(maxX, 100 + w - 1 - (st.font == DEFAULT_FONT ? 3 * st.size : w / 5 + 2));
            EXPECT_LE(maxCapY, 100 + h);   // no descenders in these texts
            EXPECT_GE(maxCapY, 100 + h - 2 - (st.font == DEFAULT_FONT ? st.size : 0));
            // widths add up along a string
            std::string twice = std::string(text) + text;
            EXPECT_NEAR(textwidth(twice.c_str()), 2 * w, 1);
        }
    }
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    EXPECT_EQ(textwidth("abc"), 24);
    EXPECT_EQ(textheight("abc"), 8);
    moveto(10, 10);
    // outtext moves the current position by the text's width: 10 + 24 = 34.
    outtext("abc");
    EXPECT_EQ(getx(), 34);
}

TEST_F(Screen, GraphicsModeSwitchesAndErrors)
{
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(getgraphmode(), EGA64HI);
    putpixel(3, 3, WHITE);
    restorecrtmode();
    setgraphmode(getgraphmode());
    EXPECT_EQ(getpixel(3, 3), 0u) << "setting the mode clears the screen";
    EXPECT_EQ(getcolor(), WHITE);

    int d = EGA64, m = 0;
    initgraph(&d, &m, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_EQ(graphresult(), grOk) << "reading the result clears it";

    headless::setGraphicsAvailable(false);
    d = EGA64;
    m = EGA64HI;
    initgraph(&d, &m, "");
    // Kept in a variable because reading the result clears it; the same code must also have been
    // stored in the driver argument.
    int r = graphresult();
    EXPECT_LT(r, 0);
    EXPECT_EQ(d, r);
    EXPECT_STRNE(grapherrormsg(r), "");
    EXPECT_GE(registerbgidriver(EGAVGA_driver), 0);
}
