// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the tune on a 24-pin ESC/P printer.  Each print line is drawn on
// the screen, in the staff window and in a second staff just below it, and
// read back pixel by pixel: a band of 12 screen rows becomes 24 dots, each
// black pixel giving two dots one above the other.
#define VERIFY_MODULE "M_PRINT"

#include "print/print_tune.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engrave/engrave_file.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "print/page_out.h"
#include "score/melody_reader.h"
#include "staff/item_drawing.h"
#include "staff/mark_drawing.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"
#include "tunefile/safe_save.h"

namespace {

// The printer stream of one job.  After the first byte that does not go
// out nothing more is sent; music_print sends a line only while the job
// has not failed.
bool printerFailed = false;

// A job for a file of bytes goes through the safe save a block at a time:
// the old file stays whole until the job is, and memory stays within a block.
safeSaveObj* heldSave = nullptr;
std::vector<unsigned char> held;
constexpr std::size_t HELD_BLOCK = 1u << 16;

void writeHeld()
{
    if (!held.empty() && heldSave->write(held.data(), held.size()) != 0)
        printerFailed = true;
    held.clear();
}

// A job for pages is read as it is sent, band by band, and its pages are
// written as each is finished: the bytes of the band under way wait here.
escpReaderObj* pageReader = nullptr;
std::vector<unsigned char> band;

// Where the last job's pages went, for the message after it, and whether
// they stopped at the page limit.
std::string report, limit;

void send(int byte)
{
    if (pageReader)
        band.push_back((unsigned char)byte);
    else if (heldSave) {
        if (printerFailed)
            return;
        held.push_back((unsigned char)byte);
        if (held.size() >= HELD_BLOCK)
            writeHeld();
    }
    else if (!printerFailed && prn_putc(byte) != 0)
        printerFailed = true;
}

// The band's bytes go to the pages.  Once the pages are full (or could not
// be written) nothing more needs to be made.
void bandDone()
{
    if (!pageReader)
        return;
    if (pageReader->read(band.data(), band.size()) != 0)
        printerFailed = true;
    band.clear();
}

bool pagesFull() { return pageReader && pageReader->full(); }

// The bytes of w screen columns from column x, rows y to y + 11: three
// bytes a column, each black pixel two dots, the top dot in the most
// significant bit of the first byte.  The rows are read at once, as an
// image of four planes a row (a pixel is black when no plane has it).
void sendColumns(int x, int y, unsigned w)
{
    if (!w)
        return;
    static std::vector<unsigned char> img;
    img.assign(imagesize(x, y, x + int(w) - 1, y + 11), 0);
    if (img.empty())
        return;
    getimage(x, y, x + int(w) - 1, y + 11, img.data());
    const std::size_t bw = (w + 7) / 8;
    for (unsigned i = 0; i < w && !printerFailed; i++) {
        const std::size_t byte = i >> 3;
        const unsigned char bit = (unsigned char)(0x80 >> (i & 7));
        unsigned long dots = 0;
        const unsigned char* row = img.data() + 4;
        for (int k = 0; k < 12; k++, row += 4 * bw) {
            dots <<= 2;
            if (!((row[byte] | row[bw + byte] | row[2 * bw + byte] | row[3 * bw + byte]) & bit))
                dots |= 3;
        }
        send(int(dots >> 16) & 0xFF);
        send(int(dots >> 8) & 0xFF);
        send(int(dots) & 0xFF);
    }
}

void takeKey(keyChangeObj& to, musicItem* from) { to.sharps = static_cast<keyChangeObj*>(from)->sharps; }

void takeTime(timeChangeObj& to, musicItem* from)
{
    timeChangeObj* t = static_cast<timeChangeObj*>(from);
    to.bpm = t->bpm;
    to.nwb = t->nwb;
}

// An item drawn on a print line, for the marks of notation: its step of
// the reading, its event, and where it stands along the line (the second
// half's items after the first half's).
struct lineItemObj {
    int step;
    readEventObj e;
    unsigned x, w;
};

// Draws the items from q on while the drawing point is left of limit, taking
// each from the line's reading rd, which stands at q, and noting each in
// items at its place along the line (its window offset plus along).  At
// every bar line drawn, bar is set, cut becomes the line's end (back pixels
// left of the drawing point), next the item after the bar line and
// lastBar the number of items noted up to it.  Returns the first item not
// drawn.
musicItem* drawHalf(melodyReadObj& rd, musicItem* q, unsigned limit, unsigned back, bool& bar, unsigned& cut,
                    musicItem*& next, std::vector<lineItemObj>& items, int along, std::size_t& lastBar)
{
    readEventObj e;
    while (q && staff.drawX < limit) {
        int step = rd.step(e);
        unsigned at = staff.drawX;
        drawItem(q, staff.drawX, e.sharpsBefore);
        items.push_back({step, e, unsigned(int(at) + along), staff.drawX - at});
        if (q->type() == Tbar) {
            bar = true;
            cut = staff.drawX - back;
            next = q->next();
            lastBar = items.size();
        }
        q = q->next();
    }
    return q;
}

// The marks of notation of one print line, painted into its two halves:
// what stands left of split along the line goes into the staff window, the
// rest into the second staff from its column 40 on, as the line's bands
// read them.  The marks keep to the rows the bands read, the endings
// highest and the chord symbols under them.
class printMarksObj : public markCanvasObj {
public:
    printMarksObj(int split, int drop, int width) : split(split), drop(drop), width(width)
    {
        top = 16;
        endingRow = 17;
        chordRow = 28;
    }
    int right() override { return width - 1; }
    int lineEnd() override { return width - 1; }
    void line(int x1, int y1, int x2, int y2) override
    {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (x1 < 0 || x1 > right())
            return;
        if (x2 > right())
            x2 = right();
        if (x1 < split)
            ::line(staff.wpl + x1, staff.wpt + y1, staff.wpl + (x2 < split ? x2 : split - 1), staff.wpt + y2);
        if (x2 >= split) {
            int from = x1 < split ? split : x1;
            ::line(staff.wpl + 40 + from - split, staff.wpt + drop + y1, staff.wpl + 40 + x2 - split,
                   staff.wpt + drop + y2);
        }
    }
    // Columns of the first half past split and of the second staff left
    // of its column 40 are not printed, so a text that runs over the
    // join is written in both.
    void text(int x, int y, const char* s) override
    {
        settextstyle(SMALL_FONT, HORIZ_DIR, 4);
        setcolor(0);
        if (x < split)
            outtextxy(staff.wpl + x, staff.wpt + y, s);
        if (x + textwidth(s) > split)
            outtextxy(staff.wpl + 40 + x - split, staff.wpt + drop + y, s);
    }

private:
    int split, drop, width;
};

} // namespace

int print_line(unsigned by, unsigned by2, unsigned fy, unsigned bx, unsigned bx2, unsigned wx, unsigned w2)
{
    printerFailed = false;
    unsigned n = wx + w2;
    for (unsigned y = by; y < fy && !printerFailed; y += 12) {
        send(0x1B);
        send(0x2A);
        send(0x21);
        send(int(n & 0xFF));
        send(int((n >> 8) & 0xFF));
        sendColumns(int(bx), int(y), wx);
        if (!printerFailed)
            sendColumns(int(bx2), int(y + by2), w2);
        send(0x0A);
        bandDone();
        if (pagesFull() || kbhit())
            break;
    }
    return printerFailed ? 1 : 0;
}

// Pages are printed over an existing file only when the user agrees, as a
// save asks ("Replace the existing NAME? (Y/N)"); 1 to go on.
static int mayReplacePages(const char* to)
{
    if (!isPageFile(to) && !isEngraveFile(to))
        return 1;
    std::size_t n = std::strlen(to);
    const bool png = n > 4 && (!strcasecmp(to + n - 4, ".png") || !strcasecmp(to + n - 4, ".svg"));
    for (const std::string& fn : {std::string(to), png ? pngPageName(to, 0, 2) : std::string(to)}) {
        struct stat st;
        if (::stat(fn.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        std::size_t slash = fn.rfind('/');
        std::string shown = slash == std::string::npos ? fn : fn.substr(slash + 1);
        if (shown.size() > 40)
            shown = shown.substr(0, 37) + "...";
        int a = G_message(("Replace the existing " + shown + "? (Y/N)").c_str());
        return a == 'Y' || a == 'y';
    }
    return 1;
}

void music_print()
{
    if (!staff.cur)
        return;
    staff.cur = staff.first;
    staff.curNote = 0;
    staff.findSignatures(staff.cur); // the tune is printed from its head, in C major and 4/4

    char title[41] = "";
    if (G_edit(title, 40, "Enter print title:") == 27)
        return;
    if (!mayReplacePages(prn_destination()))
        return;
    if (print_tune(title, nullptr))
        G_message("Unable to print.");
}

const char* print_report() { return report.c_str(); }

// A .pdf, .svg or .png destination gets the engraved score.
static int engraveTune(const char* title, const char* to)
{
    std::string file = to;
    if (file[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            file = std::string(cwd) + (cwd[1] ? "/" : "") + file;
    }
    engraveOptsObj opts;
    engravePaper(opts);
    opts.title = title;
    opts.bassClef = clefFD == F;
    opts.tempo = tempo;
    std::string where;
    busy_begin();
    int r = engraveFile(staff.first, file.c_str(), opts, 300, where);
    busy_end();
    if (r != 0)
        return 1;
    if (where.size() > 52)
        where = "..." + where.substr(where.size() - 49);
    report = "The pages went to " + where + ".";
    return 0;
}
const char* print_limit() { return limit.c_str(); }

int print_tune(const char* title, const char* dest)
{
    report.clear();
    limit.clear();
    if (!staff.cur)
        return 0;
    staff.cur = staff.first;
    staff.curNote = 0;

    const char* to = dest ? dest : prn_destination();
    const char* style = std::getenv("MELODECK_PRINT_STYLE");
    if (isEngraveFile(to) && !(style && !std::strcmp(style, "dots")))
        return engraveTune(title, to);
    const bool pages = isPageFile(to);
    safeSaveObj job;
    held.clear();
    heldSave = nullptr;
    if (dest && !pages) {
        if (job.begin(to) != 0) {
            return 1;
        }
        heldSave = &job;
    }
    // the pages are named in full, since the current folder can change
    std::string file = to;
    if (pages && file[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            file = std::string(cwd) + (cwd[1] ? "/" : "") + file;
    }
    const paperObj paper = paperSize(paperFromEnvironment());
    pageFilesObj files(file.c_str(), paper);
    escpReaderObj reader(paper.rows, files);
    pageReader = pages ? &reader : nullptr;
    band.clear();
    busy_begin();
    printerFailed = false;
    send(0x1B);
    send(0x33);
    send(0x18);
    for (const char* p = title; *p; p++)
        send((unsigned char)*p);
    // A title has a line of its own: the first band starts at the left
    // margin under it, as every other band does.
    if (title[0])
        send(0x0A);
    bandDone();

    staff.show(0);
    staff.drawX = 40;

    // The opening signatures: drawn after the clef unless the tune itself
    // begins with them, in which case they are drawn as its first items.
    // The opening key is drawn on its own, never as a change from another
    // key (which would print naturals).
    musicItem* p = staff.first;
    if (p->type() == Tkey) {
        takeKey(staff.stKey, p);
        if (p->next() && p->next()->type() == Ttime)
            takeTime(staff.stTime, p->next());
        else
            drawItem(&staff.stTime, staff.drawX);
    } else {
        drawItem(&staff.stKey, staff.drawX);
        if (p->type() == Ttime)
            takeTime(staff.stTime, p);
        else
            drawItem(&staff.stTime, staff.drawX);
    }

    const unsigned secondDrop = staff.wph + 10u;
    bool firstLine = true;
    std::vector<lineItemObj> items;
    bool hasMarks = false;
    for (musicItem* m = staff.first; m && !hasMarks; m = m->next())
        hasMarks = isNotationMark(m->type());
    musicItem* start = p;
    while (start && !printerFailed && !pagesFull()) {
        if (!firstLine) {
            staff.show(0);
            drawItem(&staff.stKey, staff.drawX);
        }
        firstLine = false;
        staff.numIW = 0;
        // Every line is read from the opening key: a key change on it draws
        // naturals against that key or a change before it on the same line.
        melodyReadObj rd(start, 0, staff.stKey.sharps, staff.stTime.bpm, staff.stTime.nwb);

        // First half, in the staff window.
        musicItem* q = start;
        musicItem* next = nullptr;
        bool bar1 = false, bar2 = false;
        unsigned cut1 = 0, cut2 = 0;
        items.clear();
        std::size_t lastBar = 0;
        q = drawHalf(rd, q, staff.wpw - 60u, 1, bar1, cut1, next, items, 0, lastBar);
        unsigned d1 = staff.drawX;
        unsigned w1, w2;

        if (!q) {
            w1 = bar1 ? cut1 : staff.wpw - 60u;
            w2 = 0;
        } else {
            // Second half, in a framed staff below the window; its clef is
            // not printed.
            staff.wpt += secondDrop;
            staff.show(1);
            q = drawHalf(rd, q, 960 - d1, 41, bar2, cut2, next, items, int(d1) - 40, lastBar);
            staff.wpt -= secondDrop;
            if (bar2) {
                w1 = d1;
                w2 = cut2;
            } else if (bar1) {
                w1 = cut1;
                w2 = 0;
            } else {
                w1 = d1;
                w2 = 960 - d1;
            }
        }
        if (!bar1 && !bar2)
            next = q;

        // The marks of the items printed: those up to the line's last bar
        // line, or all of them.
        std::size_t printed = lastBar ? lastBar : items.size();
        if (printed && hasMarks) {
            printMarksObj canvas(w2 ? int(d1) : 1 << 20, int(secondDrop), int(w1 + w2));
            markDrawingObj marks(staff.first, start, &canvas);
            for (std::size_t i = 0; i < printed; i++)
                marks.drawn(items[i].step, items[i].e, items[i].x, items[i].w);
            marks.finish(lastBar ? items[lastBar - 1].x + items[lastBar - 1].w : w1 + w2);
        }

        print_line(staff.wpt + 16u, secondDrop, staff.wpt + staff.wph - 10u, staff.wpl, staff.wpl + 40u, w1, w2);
        start = next;
        if (kbhit())
            break;
    }

    if (kbhit()) {
        if (getch() == 0)
            getch();
    }

    if (pageReader) {
        pageReader = nullptr;
        bandDone();
        std::string where;
        if (reader.finish() != 0 || files.finish(where) != 0) {
            printerFailed = true;
        } else {
            // the box holds some 75 characters: a long path keeps its end
            if (where.size() > 52)
                where = "..." + where.substr(where.size() - 49);
            report = "The pages went to " + where + ".";
            if (reader.counts().capped) {
                limit = "Only the first " + std::to_string(escpMaxPages) + " pages were printed.";
                report += "\n" + limit;
            }
        }
    } else if (heldSave) {
        writeHeld();
        heldSave = nullptr;
        if (printerFailed)
            job.abandon();
        else if (job.commit() != 0)
            printerFailed = true;
        std::vector<unsigned char>().swap(held);
    } else if (prn_close() != 0) {
        printerFailed = true;
    }
    busy_end();
    return printerFailed ? 1 : 0;
}
