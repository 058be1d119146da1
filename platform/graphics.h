// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface: one 640 x 350 screen of 16 EGA colour numbers, reached
// through the classic BGI-named operations.  Every operation is clipped to the
// screen; nothing is ever read or written outside it.
#ifndef PLATFORM_GRAPHICS_H
#define PLATFORM_GRAPHICS_H

enum COLORS {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

enum graphics_drivers { DETECT = 0, EGA = 3, EGA64 = 4 };
enum graphics_modes { EGALO = 0, EGAHI = 1, EGA64LO = 0, EGA64HI = 1 };

enum graphics_errors {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grNoScanMem = -6,
    grNoFloodMem = -7,
    grFontNotFound = -8,
    grNoFontMem = -9,
    grInvalidMode = -10,
    grError = -11,
    grIOerror = -12,
    grInvalidFont = -13,
    grInvalidFontNum = -14,
    grInvalidVersion = -18
};

enum putimage_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

enum fill_patterns {
    EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL,
    LTBKSLASH_FILL, HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL,
    CLOSE_DOT_FILL, USER_FILL
};

enum line_styles { SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE };
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum write_modes { COPY_MODE = 0, XOR_MODE = 1 };

enum font_names { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2, SANS_SERIF_FONT = 3, GOTHIC_FONT = 4 };
enum { HORIZ_DIR = 0, VERT_DIR = 1 };

// Built-in driver and font handles for registerbgidriver / registerbgifont.
extern char EGAVGA_driver[];
extern char sansserif_font[];
extern char small_font[];

// Start and end.  registerbgifont reads the font's file from the installed
// packages and returns a negative code (after naming the missing file on the
// error output) when it cannot.
int registerbgidriver(void* driver);
int registerbgifont(void* font);
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
const char* grapherrormsg(int errorcode);
void closegraph();
int getgraphmode();
void restorecrtmode();
void setgraphmode(int mode);
int getmaxx();
int getmaxy();
void cleardevice();

// Lines.
void setcolor(int color);
int getcolor();
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void setwritemode(int mode);
void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();

// Fills.  bar3d outlines the box in the line colour; with a depth it also
// draws the receding side, and its receding top when topflag is non-zero.
void setfillstyle(int pattern, int color);
void setfillpattern(const char* upattern, int color);
void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);

// Pixels.
void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);

// Images: two words (width - 1, height - 1), then for every row four plane
// rows (colour bits 1, 2, 4, 8) of ceil(width / 8) bytes, leftmost pixel in
// the most significant bit.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// Text, positioned by its top left corner.
void settextstyle(int font, int direction, int charsize);
void outtext(const char* textstring);
void outtextxy(int x, int y, const char* textstring);
int textwidth(const char* textstring);
int textheight(const char* textstring);

#endif
