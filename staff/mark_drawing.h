// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of notation on the staff: the bracket of an ending above the
// staff with its passes ("1.", "1.,2."), the bracket of a tuplet over its
// members with its number, chord symbols above the staff and lyric
// syllables under it, with their hyphens and extender lines.  The marks take
// no room of their own (their width is 0): each is drawn with the values and
// bar lines it belongs to, at their places, so that nothing moves when they
// are added.  Repeat bar lines are drawn with the other bar lines
// (item_drawing.h).
#ifndef STAFF_MARK_DRAWING_H
#define STAFF_MARK_DRAWING_H

#include <vector>

#include "score/melody_reader.h"

// Rows of the marks, in pixels below the window's top edge (the staff's
// top line is at 64, its bottom line at 96), where the notes leave them
// room.  A mark whose notes reach into its row moves out of their way:
// the marks above the staff go up, the lyrics go down, as far as the
// window lets them.
enum markRowEnum {
    MR_ENDING_LINE = 6,     // the ending's bracket line; its hooks reach down 10
    MR_CHORD_TEXT = 22,     // top of the chord symbols' text cells
    MR_TUPLET_HIGH = 58,    // a tuplet's bracket line stands no lower than this: its hooks clear of the top line
    MR_LYRIC_TEXT = 112     // top of the lyric syllables' text cells
};

// Where the marks of one drawing are painted, and the rows they may take:
// the staff window itself unless told otherwise.  Offsets are from the
// window's left edge along the drawing, rows from its top edge.
class markCanvasObj {
public:
    markCanvasObj();
    virtual ~markCanvasObj() {}
    // A line between two points, cut at right().
    virtual void line(int x1, int y1, int x2, int y2);
    // Text with its cell's top left at (x, y); the caller has cut it to
    // what fits before right().
    virtual void text(int x, int y, const char* s);
    // The last column the marks may mark.
    virtual int right();
    // Where a bracket still open at the end of the drawing stops.
    virtual int lineEnd();

    int top;                // the highest row the marks may take
    int bottom;             // the lowest
    int endingRow;          // an ending line's row where the notes leave room
    int chordRow;           // a chord symbol's row, likewise
};

// The painter of one drawing of the window: it follows the reading of the
// window's items, one step at a time, is told where each item was drawn,
// and paints the marks once the drawing is finished, in rows clear of the
// notes they stand over.
class markDrawingObj {
public:
    // windowStart is the window's first item, first the melody's head: an
    // ending that begins before the window and covers its start is drawn
    // from the left end, without its hook and text.  canvas, when given,
    // is where the marks go instead of the staff window.
    markDrawingObj(musicItem* first, musicItem* windowStart, markCanvasObj* canvas = nullptr);
    virtual ~markDrawingObj() {}

    // The item of e (the step of the reading gave it, step 1 for an event
    // of its own, 2 for the others) was drawn at window offset x, w wide.
    void drawn(int step, const readEventObj& e, unsigned x, unsigned w);
    // No more items are drawn; x is where the next would have been.  A
    // bracket still open runs to there, open at its right end; a hyphen
    // with no syllable after it stands just after its syllable.  The marks
    // are painted now.
    void finish(unsigned x);
    // After finish: whether the drawing was waiting for items after the last one drawn
    // (an open bracket, a chord symbol or syllable before its value, a
    // hyphen or an extender, a text that runs on past the last item): an
    // item appended after it needs the whole window drawn again.
    int pending();

private:
    // What the marks must keep clear of: a drawn icon's columns and rows.
    struct spanObj {
        int x1, x2, top, bottom;
    };
    struct textObj {
        int x;
        const char* text;
        int w;              // the width written
        int row;
        unsigned chars;     // the characters of text written, when it is cut to its room (0: all)
    };
    struct bracketObj {
        int x1, x2;
        int hookLeft, hookRight;
        unsigned n, m;      // a tuplet's numbers
        unsigned char passes; // an ending's passes
        int row;
    };

    void openEnding(endingObj* m, unsigned x, int hooked);
    void closeEnding(unsigned x, int hooked);
    void tupletBracket(unsigned x2, int closed);
    void lyric(const readEventObj& e, unsigned x, unsigned w);
    void writeSyllable(int limit);
    void endExtender();
    void obstacle(int x1, int x2, int top, int bottom);
    int topOver(int x1, int x2);
    int bottomUnder(int x1, int x2);
    int fitText(int x, const char* text, char* out);
    void paint();

    markCanvasObj ownCanvas;
    markCanvasObj* cv;

    // the ending being drawn
    int endingOpen;
    int endingHooked;           // drawn from its own start, with hook and text
    unsigned endingX;
    unsigned endingBars;        // bar lines still to come, the closing one included
    unsigned char endingPasses;
    // the tuplet being drawn
    int tupletOpen;
    unsigned tupletX;
    unsigned tupletN, tupletM;
    // a chord symbol, syllable or tuplet read, its value not yet drawn, or
    // a tuplet group that ends with the melody
    int marksWaiting;
    // lyrics: where the last syllable's text ends, and whether a hyphen or an
    // extender goes from there
    int hyphenFrom;             // window offset, -1 for none
    int extenderFrom;           // window offset, -1 for none
    int extenderTo;             // the end of the last note under the extender
    // the syllable read and placed, written once the next one shows how much
    // room it has
    lyricObj* syllable;
    int syllableX;              // where its text starts
    int syllableHead;           // the middle of its note's head
    int lyricRight;             // the first offset free for the next syllable
    int waiting;                // what pending() tells

    // what the drawing holds, painted by finish
    std::vector<spanObj> icons;
    std::vector<bracketObj> endings, tuplets;
    std::vector<textObj> chords, syllables;
    std::vector<spanObj> hyphens, extenders;    // x1 to x2 on the lyric line
};

// The text of a tuplet's number: n, or n:m when m is not the usual count
// for n (3:2, 2:3, 4:3, 5:4, 6:4, 7:4, 8:6, 9:8).  out holds 8 bytes.
void tupletLabel(unsigned n, unsigned m, char* out);

// The text of an ending's passes: "1.", "1.,2." ...  out holds 24 bytes.
void endingLabel(unsigned char passes, char* out);

#endif
