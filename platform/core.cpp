// SPDX-License-Identifier: GPL-3.0-or-later
// Shared state of the platform layer: the picture and the console, the key
// buffer, the backend in use.  Everything lives in function-local statics, so
// modules may use the layer during their static initialisation.
#include "platform/core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/fonts.h"

namespace plat {

// Keeps the single picture, console, key queue, quit flag and backend that the rest of the
// platform layer works on, each reached through a function that returns the one instance or acts
// on it. Keys leave the queue in the order they came in. The picture handed to a caller comes from
// the drawing surface or from the console text, as the graphics flag says, and the startup trace
// writes its lines apart from both.
const std::uint32_t egaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

Backend*& backendSlot()
{
    static Backend* b = nullptr;
    return b;
}

} // namespace

Backend* backend()
{
    Backend*& b = backendSlot();
    // With none set, the first caller settles on the headless one, which stays until setBackend
    // replaces it.
    if (!b)
        b = headlessBackend();
    return b;
}

void setBackend(Backend* b)
{
    backendSlot() = b;
}

Video& video()
{
    static Video v{};   // zeroed in place: the picture is too large for a copy on the stack
    // Runs once, on the first call: a zeroed cell is not a space, so the console is filled before
    // anyone sees it.
    static bool blank = (std::memset(v.con, ' ', sizeof v.con), true);
    (void)blank;
    return v;
}

void resetConsole()
{
    Video& v = video();
    std::memset(v.con, ' ', sizeof v.con);
    v.conX = v.conY = 0;
    touched();
}

void renderConsole(std::uint8_t (*out)[SCREEN_W])
{
    const Video& v = video();
    const BitmapFont* f = font8x14();
    const BitmapFont* small = f ? nullptr : font8x8();
    std::memset(out, 0, sizeof(std::uint8_t) * SCREEN_W * SCREEN_H);
    for (int r = 0; r < CON_ROWS; ++r)
        for (int c = 0; c < CON_COLS; ++c) {
            unsigned char ch = v.con[r][c];
            // The 8-row font sits in rows 3 to 10 of the 14-row cell: y 3 takes glyph row 0, y 10
            // row 7. With neither font, bits stays 0 and the picture is black.
            for (int y = 0; y < 14; ++y) {
                unsigned char bits = 0;
                if (f)
                    bits = f->glyph[ch][y];
                else if (small && y >= 3 && y < 11)
                    bits = small->glyph[ch][y - 3];
                if (!bits)
                    continue;
                std::uint8_t* row = out[r * 14 + y] + c * 8;
                for (int x = 0; x < 8; ++x)
                    if (bits & (0x80 >> x))
                        row[x] = 7;
            }
        }
}

void renderShown(std::uint8_t (*out)[SCREEN_W])
{
    if (video().graphics)
        std::memcpy(out, video().pix, sizeof video().pix);
    else
        renderConsole(out);
}

// Key buffer: the BIOS keeps 15 keys; further keys are dropped.
namespace {

struct Keys {
    unsigned short buf[16];
    int head, count;
};

Keys& keys()
{
    static Keys k{};
    return k;
}

bool& quitFlag()
{
    static bool q = false;
    return q;
}

} // namespace

void keyPush(unsigned short code)
{
    Keys& k = keys();
    if (k.count >= 15)
        return;
    // The free slot wraps round: with head at 14 and 3 keys held, the next goes to slot 1.
    k.buf[(k.head + k.count) % 16] = code;
    ++k.count;
}

bool keyWaiting() { return keys().count > 0; }
unsigned short keyPeek() { return keys().count ? keys().buf[keys().head] : 0; }

unsigned short keyTake()
{
    Keys& k = keys();
    if (!k.count)
        return 0;
    unsigned short c = k.buf[k.head];
    k.head = (k.head + 1) % 16;
    --k.count;
    return c;
}

void keyClear()
{
    keys() = Keys{};
}

void requestQuit() { quitFlag() = true; }

namespace {

int& traceState()   // -1 unknown, 0 off, 1 on
{
    static int t = -1;
    return t;
}

} // namespace

void traceStartup(const char* what)
{
    int& t = traceState();
    // The environment is read only while the state is unknown; endStartupTrace sets 0, so tracing
    // cannot come back on.
    if (t < 0) {
        const char* e = std::getenv("MELODECK_TRACE_STARTUP");
        t = e && std::strcmp(e, "1") == 0 ? 1 : 0;
    }
    if (!t)
        return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "melodeck-startup %.3f %s\n", ts.tv_sec * 1e3 + ts.tv_nsec / 1e6, what);
}

void endStartupTrace() { traceState() = 0; }

} // namespace plat

int quit_requested() { return plat::quitFlag() ? 1 : 0; }
void clear_quit_request() { plat::quitFlag() = false; }
