// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 24-pin ESC/P byte stream as a printer would, into pages of dots
// and text.  Bit images (ESC * 33) are 24 dots high, 120 dots an inch across
// and 180 down; text is set at 10 characters an inch.  Bytes it does not
// understand are skipped and counted; whatever the stream claims, the pages
// are bounded in number and width.
#ifndef PRINT_ESCP_RENDER_H
#define PRINT_ESCP_RENDER_H

#include <cstddef>
#include <string>
#include <vector>

// The printable width in dot columns (8 inches at 120 an inch).
constexpr int escpColumns = 960;
// Dot rows (1/180 inch) that one pass of the head covers.
constexpr int escpBandRows = 24;
// Dot columns of one character at 10 characters an inch.
constexpr int escpCharColumns = 12;
// No stream gives more pages than this; the rest is dropped.
constexpr int escpMaxPages = 200;

// One pass of the print head: columns from dot column x, the top pin on dot
// row y of its page; three bytes a column, the top pin in the most
// significant bit of the first byte.
struct escpBandObj {
    int x, y;
    std::vector<unsigned char> dots;
    int columns() const { return int(dots.size() / 3); }
    // Whether pin k (0 at the top) of column i fires.
    bool dot(int i, int k) const { return (dots[std::size_t(i) * 3 + std::size_t(k >> 3)] >> (7 - (k & 7))) & 1; }
};

// Characters printed from dot column x, the top of the line on dot row y.
struct escpTextObj {
    int x, y;
    std::string text;
};

struct escpPageObj {
    std::vector<escpBandObj> bands;
    std::vector<escpTextObj> texts;
};

struct escpDocObj {
    std::vector<escpPageObj> pages;   // at least one, the last one marked
    unsigned long unknown = 0;        // bytes skipped as not understood
    unsigned long clipped = 0;        // dot columns past the right margin, dropped
    bool truncated = false;           // the stream ended inside a command
    bool capped = false;              // escpMaxPages were full; the rest was dropped
};

// Takes the pages of a stream as each is finished.
struct escpPageSink {
    virtual ~escpPageSink() {}
    // Page index (0 first) is finished; non-zero for a failure, which
    // stops the reading.
    virtual int page(const escpPageObj& pg, int index) = 0;
};

// Reads a stream as it comes, in pieces of any size, onto pages of pageRows
// dot rows (the printable height), and hands out each page once nothing
// more can fall on it: only the page under the head is kept.  A band or a
// line of text never crosses a page end: it goes to the top of the next
// page.
class escpReaderObj {
public:
    escpReaderObj(int pageRows, escpPageSink& sink);
    ~escpReaderObj();
    escpReaderObj(const escpReaderObj&) = delete;
    escpReaderObj& operator=(const escpReaderObj&) = delete;
    // The next n bytes of the stream.  0, non-zero once the sink failed.
    int read(const unsigned char* bytes, std::size_t n);
    // The end of the stream: the last page goes out (one blank page when
    // nothing was marked).  0, non-zero when the sink failed.
    int finish();
    // Whether the page limit was reached: the rest of the stream is not
    // read and need not be made.
    bool full() const;
    // What was skipped, clipped or cut off so far (its pages stay empty).
    const escpDocObj& counts() const;

private:
    struct state;
    state* st;
};

// Reads n bytes onto pages of pageRows dot rows, all of them kept in doc.
// Returns 0.
int escpRender(const unsigned char* bytes, std::size_t n, int pageRows, escpDocObj& doc);

// What went wrong in reading, one sentence each, for a message; empty when
// everything was understood.
std::string escpWarnings(const escpDocObj& doc);

#endif
