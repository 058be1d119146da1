// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/escp_render.h"

#include <algorithm>

namespace {

// Bytes a column of ESC * m takes, 0 for a density this printer does not know.
int bytesPerColumn(unsigned m)
{
    switch (m) {
    case 0: case 1: case 2: case 3: case 4: case 6:
        return 1;
    case 32: case 33: case 38: case 39: case 40:
        return 3;
    case 71: case 72: case 73:
        return 6;
    default:
        return 0;
    }
}

// The printer's state while it reads the stream.  Of the pages only the
// last one is kept: the head never goes back, and what is marked always
// falls on the page under it.
struct headObj {
    escpDocObj& doc;      // the counts; its pages stay empty
    escpPageSink& sink;
    int pageRows;
    int page = 0;         // page the head is on
    int x = 0;            // dot column
    int y = 0;            // dot row on the page
    int spacing = 30;     // line spacing in dot rows (1/6 inch at power-on)
    bool stopped = false; // the page limit was reached
    bool failed = false;  // the sink failed
    int count = 0;        // pages that exist: those given out and the last
    escpPageObj last;     // page count - 1, when count > 0

    headObj(escpDocObj& d, escpPageSink& s, int rows) : doc(d), sink(s), pageRows(rows) {}

    void give(const escpPageObj& pg, int index)
    {
        if (!failed && sink.page(pg, index) != 0) {
            failed = true;
            stopped = true;
        }
    }

    // Makes pages up to page to - 1 exist, the last of them empty: the
    // page that was last goes out, and so does every blank page between.
    void grow(int to)
    {
        if (count >= to)
            return;
        if (count > 0)
            give(last, count - 1);
        last = escpPageObj();
        for (int i = count; i < to - 1; i++)
            give(last, i);
        count = to;
    }

    void newPage()
    {
        x = 0;
        y = 0;
        if (page + 1 >= escpMaxPages) {
            doc.capped = true;
            stopped = true;
            return;
        }
        ++page;
    }

    void feed(int rows)
    {
        x = 0;
        y += rows;
        if (y >= pageRows)
            newPage();
    }

    // Moves the head to the top of the next page when a line of
    // escpBandRows rows would not fit; false when the page limit stops it.
    bool fit()
    {
        if (y + escpBandRows > pageRows && y > 0) {
            int keepX = x;
            breakPage();
            x = keepX;
        }
        return !stopped;
    }

    // The best place to end the page where the head is: a row where a pass
    // of the head begins, in the page's lower half, with the most blank rows
    // around it (so that a staff is not cut between pages); 0 for none.
    int bestCut(const escpPageObj& pg) const
    {
        std::vector<char> used(std::size_t(pageRows) + escpBandRows, 0);
        std::vector<int> starts;
        for (const escpBandObj& b : pg.bands) {
            unsigned long pins = 0;
            for (int i = 0, cols = b.columns(); i < cols; i++)
                pins |= (unsigned long)b.dots[std::size_t(i) * 3] << 16 | (unsigned long)b.dots[std::size_t(i) * 3 + 1] << 8 |
                        b.dots[std::size_t(i) * 3 + 2];
            for (int k = 0; k < escpBandRows; k++)
                if (pins >> (23 - k) & 1)
                    used[std::size_t(b.y + k)] = 1;
            starts.push_back(b.y);
            starts.push_back(b.y + escpBandRows);
        }
        for (const escpTextObj& t : pg.texts) {
            for (int k = 0; k < escpBandRows; k++)
                used[std::size_t(t.y + k)] = 1;
            starts.push_back(t.y);
            starts.push_back(t.y + escpBandRows);
        }
        int best = 0, bestGap = 3;   // a cut needs a few blank rows to be worth it
        for (int c : starts) {
            if (c < pageRows / 2 || c >= y)
                continue;
            int gap = 0;
            for (int r = c - 1; r >= 0 && r >= c - 2 * escpBandRows && !used[std::size_t(r)]; r--)
                gap++;
            for (int r = c; r < y && r < c + 2 * escpBandRows && !used[std::size_t(r)]; r++)
                gap++;
            if (gap > bestGap || (gap == bestGap && c > best)) {
                best = c;
                bestGap = gap;
            }
        }
        return best;
    }

    // Ends the page before the next pass of the head: what lies below the
    // best cut moves with it to the top of the next page.
    void breakPage()
    {
        int cut = 0;
        if (count > page)   // the page under the head exists: it is the last
            cut = bestCut(last);
        int oldY = y;
        newPage();
        if (stopped || cut == 0)
            return;
        escpPageObj moved;
        auto take = [cut](auto& stay, auto& go) {
            auto keep = stay.begin();
            for (auto it = stay.begin(); it != stay.end(); ++it) {
                if (it->y >= cut) {
                    go.push_back(std::move(*it));
                    go.back().y -= cut;
                } else {
                    if (keep != it)
                        *keep = std::move(*it);
                    ++keep;
                }
            }
            stay.erase(keep, stay.end());
        };
        take(last.bands, moved.bands);
        take(last.texts, moved.texts);
        grow(page + 1);
        last = std::move(moved);
        y = oldY - cut;
    }

    // The page under the head, to mark; null when the page limit stops it.
    escpPageObj* markPage()
    {
        if (!fit())
            return nullptr;
        grow(page + 1);
        return stopped ? nullptr : &last;
    }

    void text(unsigned char c)
    {
        if (x + escpCharColumns > escpColumns)
            feed(spacing);   // text wraps at the right margin
        if (stopped)
            return;
        escpPageObj* pg = markPage();
        if (!pg)
            return;
        if (pg->texts.empty() || pg->texts.back().y != y ||
            pg->texts.back().x + int(pg->texts.back().text.size()) * escpCharColumns != x)
            pg->texts.push_back({x, y, std::string()});
        pg->texts.back().text += char(c);
        x += escpCharColumns;
    }

    // Reads commands from bytes[0, n).  At the end of the stream (final) a
    // command cut short is read as far as it goes; before it, reading stops
    // at the start of the command that is not complete yet.  Returns the
    // bytes read.
    std::size_t step(const unsigned char* bytes, std::size_t n, bool final)
    {
        std::size_t i = 0;
        while (i < n && !stopped) {
            unsigned char c = bytes[i];
            if (c >= 0x20 && c < 0x7F) {
                text(c);
                ++i;
                continue;
            }
            switch (c) {
            case 0x0A:
                feed(spacing);
                ++i;
                continue;
            case 0x0D:
                x = 0;
                ++i;
                continue;
            case 0x0C:
                newPage();
                ++i;
                continue;
            case 0x1B:
                break;
            default:
                doc.unknown++;
                ++i;
                continue;
            }
            // ESC sequences.
            if (i + 1 >= n) {
                if (!final)
                    return i;
                doc.truncated = true;
                return n;
            }
            unsigned char cmd = bytes[i + 1];
            if (cmd == '@') {
                spacing = 30;
                i += 2;
            } else if (cmd == '2') {
                spacing = 30;
                i += 2;
            } else if (cmd == '3' || cmd == 'J') {
                if (i + 2 >= n) {
                    if (!final)
                        return i;
                    doc.truncated = true;
                    return n;
                }
                if (cmd == '3')
                    spacing = bytes[i + 2];
                else if (bytes[i + 2])
                    feed(bytes[i + 2]);
                i += 3;
            } else if (cmd == '*') {
                if (i + 4 >= n) {
                    if (!final)
                        return i;
                    doc.truncated = true;
                    return n;
                }
                unsigned m = bytes[i + 2];
                std::size_t cols = std::size_t(bytes[i + 3]) | (std::size_t(bytes[i + 4]) << 8);
                int per = bytesPerColumn(m);
                if (per == 0) {
                    // no way to know how long the data is: skip the command only
                    doc.unknown += 5;
                    i += 5;
                    continue;
                }
                std::size_t start = i + 5;
                std::size_t have = std::min(cols, (n - start) / std::size_t(per));
                if (have < cols) {
                    if (!final)
                        return i;
                    doc.truncated = true;
                }
                if (m != 33) {
                    doc.unknown += 5 + have * std::size_t(per);
                    x += int(have);   // the head moves over it all the same
                } else {
                    if (!fit())
                        return n;
                    std::size_t fitCols = x < escpColumns ? std::min(have, std::size_t(escpColumns - x)) : 0;
                    doc.clipped += have - fitCols;
                    const unsigned char* d = bytes + start;
                    bool any = std::any_of(d, d + fitCols * 3, [](unsigned char b) { return b != 0; });
                    if (any) {
                        escpPageObj* pg = markPage();
                        if (!pg)
                            return n;
                        pg->bands.push_back({x, y, std::vector<unsigned char>(d, d + fitCols * 3)});
                    }
                    x = int(std::min<std::size_t>(std::size_t(x) + have, std::size_t(escpColumns) * 64));
                }
                i = start + have * std::size_t(per);
                if (have < cols)
                    return n;
            } else {
                doc.unknown += 2;
                i += 2;
            }
        }
        return stopped ? n : i;
    }
};

// Keeps every page in a document.
struct keepPages : escpPageSink {
    escpDocObj& doc;
    explicit keepPages(escpDocObj& d) : doc(d) {}
    int page(const escpPageObj& pg, int) override
    {
        doc.pages.push_back(pg);
        return 0;
    }
};

} // namespace

struct escpReaderObj::state {
    escpDocObj counts;
    headObj head;
    std::vector<unsigned char> tail;   // a command not complete yet
    bool finished = false;
    state(int rows, escpPageSink& sink) : head(counts, sink, std::max(rows, escpBandRows)) {}
};

escpReaderObj::escpReaderObj(int pageRows, escpPageSink& sink) : st(new state(pageRows, sink)) {}

escpReaderObj::~escpReaderObj() { delete st; }

int escpReaderObj::read(const unsigned char* bytes, std::size_t n)
{
    headObj& h = st->head;
    if (st->finished || h.stopped)
        return h.failed ? 1 : 0;
    if (st->tail.empty()) {
        std::size_t used = h.step(bytes, n, false);
        st->tail.assign(bytes + used, bytes + n);
    } else {
        st->tail.insert(st->tail.end(), bytes, bytes + n);
        std::size_t used = h.step(st->tail.data(), st->tail.size(), false);
        st->tail.erase(st->tail.begin(), st->tail.begin() + std::ptrdiff_t(used));
    }
    return h.failed ? 1 : 0;
}

int escpReaderObj::finish()
{
    headObj& h = st->head;
    if (!st->finished) {
        st->finished = true;
        if (!h.stopped && !st->tail.empty())
            h.step(st->tail.data(), st->tail.size(), true);
        st->tail.clear();
        // Blank pages after the last mark are not given out.
        if (h.count == 0)
            h.give(escpPageObj(), 0);
        else
            h.give(h.last, h.count - 1);
        h.last = escpPageObj();
    }
    return h.failed ? 1 : 0;
}

bool escpReaderObj::full() const { return st->head.stopped; }

const escpDocObj& escpReaderObj::counts() const { return st->counts; }

int escpRender(const unsigned char* bytes, std::size_t n, int pageRows, escpDocObj& doc)
{
    doc = escpDocObj();
    keepPages keep(doc);
    escpReaderObj r(pageRows, keep);
    r.read(bytes, n);
    r.finish();
    std::vector<escpPageObj> pages = std::move(doc.pages);
    doc = r.counts();
    doc.pages = std::move(pages);
    return 0;
}

std::string escpWarnings(const escpDocObj& doc)
{
    std::string w;
    if (doc.unknown)
        w += std::to_string(doc.unknown) + " bytes were not understood and were skipped.\n";
    if (doc.clipped)
        w += std::to_string(doc.clipped) + " dot columns past the right margin were dropped.\n";
    if (doc.truncated)
        w += "The printer's bytes end inside a command.\n";
    if (doc.capped)
        w += "Only the first " + std::to_string(escpMaxPages) + " pages were rendered.\n";
    return w;
}
