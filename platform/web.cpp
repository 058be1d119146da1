// SPDX-License-Identifier: GPL-3.0-or-later
// The web backend: the screen in a <canvas> of the page, the pointer and the
// keys from the page's events, the speaker as a WebAudio square wave, the
// printer's bytes in memory (offered as a download), the files in the
// browser's storage.  The program runs as it does on the desktop: a wait
// for input suspends it (through ASYNCIFY) until an event comes, and a
// program busy between its polls gives the browser its turn every 16 ms.
// The page's own script (platform/web_page/melodeck_page.js) holds the
// browser's side of every call here.
#include <emscripten.h>

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/platform.h"
#include "platform/scale.h"

// ---- the page's side ----

// Rows y0 to y0 + n - 1 of the picture, as RGBA, onto the canvas; the
// pointer's spot, when it is shown (else -1).
EM_JS(void, web_put_rows, (const unsigned char* rgba, int y0, int n, int px, int py),
      { Module.melodeck.putRows(rgba, y0, n, px, py); });
// The canvas's size on the page, in whole device pixels a screen pixel.
EM_JS(void, web_set_scale, (int a, int b), { Module.melodeck.setScale(a, b); });
// The next input event into ev (kind, then its values); 0 when none is left.
EM_JS(int, web_next_event, (double* ev), { return Module.melodeck.nextEvent(ev); });
// Waits until input comes or ms have passed.
EM_ASYNC_JS(void, web_wait, (int ms), { await Module.melodeck.wait(ms); });
// A poll has ended; idle when the program waits for input there (no key
// left in the key buffer, no print or playback under way).
EM_JS(void, web_polled, (int idle), { Module.melodeck.polled(idle); });
// Gives the browser its turn (drawing, events) and comes back at once.
EM_ASYNC_JS(void, web_yield, (), { await Module.melodeck.yieldNow(); });
EM_JS(void, web_tone, (unsigned hz, double callerMs), { Module.melodeck.tone(hz, callerMs); });
EM_JS(void, web_title, (const char* t), { Module.melodeck.title(UTF8ToString(t)); });
EM_JS(void, web_printed, (const unsigned char* bytes, int n), { Module.melodeck.printed(bytes, n); });
// Files written since the last call are stored for good (and offered).
EM_JS(void, web_store_files, (), { Module.melodeck.storeFiles(); });
// The program has ended: the storage is written, the end screen shown.
EM_ASYNC_JS(void, web_end, (int status), { await Module.melodeck.end(status); });
// The browser's lock of name: 0 when taken (or released with release set),
// -1 when another tab holds it.
EM_ASYNC_JS(int, web_lock, (int fd, const char* name, int release),
            { return await Module.melodeck.lock(fd, UTF8ToString(name), release); });

// A number of this tab's own, drawn at random when the page starts.
EM_JS(int, web_tab_number, (), { return Module.melodeck.tabNumber; });

namespace plat {

namespace {

enum { EV_MOVE = 1, EV_BUTTON = 2, EV_KEY = 3, EV_TEXT = 4, EV_RESIZE = 5, EV_QUIT = 6, EV_EXPOSE = 7 };

double secondsNow() { return emscripten_get_now() / 1000.0; }

class Web : public Backend {
public:
    std::uint8_t pic[SCREEN_H][SCREEN_W];
    std::uint8_t shown[SCREEN_H][SCREEN_W];
    std::vector<unsigned char> rgba = std::vector<unsigned char>(std::size_t(SCREEN_W) * SCREEN_H * 4);
    unsigned long shownChanges = ~0ul, shownPointer = ~0ul, polledChanges = ~0ul;
    bool forcePresent = true;
    enum { INPUT_POLLS = 3 };
    int unreadPolls = 0;
    double lastActivity = 0, lastPollEnd = 0, lastYield = 0, lastPresent = -1;
    std::vector<unsigned char> printer;
    bool printed = false;   // bytes went to the printer since the last poll: the program is busy

    static Web& get()
    {
        static Web* w = new Web;
        return *w;
    }

    bool changed() const
    {
        return forcePresent || shownChanges != video().changes || shownPointer != pointerChanges();
    }

    // What changed goes onto the canvas: at once when the program is about
    // to wait (or must), else at most once a display frame, as the browser
    // shows no more (a program that draws between its polls, printing say,
    // is not held up by pictures nobody sees).
    void presentDue(bool now)
    {
        if (changed() && (now || secondsNow() - lastPresent >= 0.016))
            present();
    }

    // The picture and the pointer onto the canvas: only the rows that
    // differ from what it holds.
    void present()
    {
        lastPresent = secondsNow();
        renderShown(pic);
        drawPointer(pic);
        shownChanges = video().changes;
        shownPointer = pointerChanges();
        bool full = forcePresent;
        forcePresent = false;
        int y0 = 0, y1 = SCREEN_H - 1;
        if (!full) {
            while (y0 < SCREEN_H && std::memcmp(pic[y0], shown[y0], SCREEN_W) == 0)
                ++y0;
            if (y0 == SCREEN_H)
                return;
            while (std::memcmp(pic[y1], shown[y1], SCREEN_W) == 0)
                --y1;
        }
        unsigned char* d = rgba.data();
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < SCREEN_W; ++x) {
                std::uint32_t c = egaPalette[pic[y][x] & 15];
                *d++ = (unsigned char)(c >> 16);
                *d++ = (unsigned char)(c >> 8);
                *d++ = (unsigned char)c;
                *d++ = 255;
            }
        bool p = pointerShown();
        web_put_rows(rgba.data(), y0, y1 - y0 + 1, p ? pointerScreenX() : -1, p ? pointerScreenY() : -1);
        std::memcpy(shown[y0], pic[y0], std::size_t(y1 - y0 + 1) * SCREEN_W);
    }

    static int toScreen(double v, int size) { return std::clamp(int(std::floor(v)), 0, size - 1); }

    void handle(const double* ev)
    {
        switch (int(ev[0])) {
        case EV_MOVE:
            mouseMoveScreen(toScreen(ev[1], SCREEN_W), toScreen(ev[2], SCREEN_H));
            break;
        case EV_BUTTON:
            mouseMoveScreen(toScreen(ev[1], SCREEN_W), toScreen(ev[2], SCREEN_H));
            mouseButton(int(ev[3]), ev[4] != 0);
            break;
        case EV_KEY: {
            // a key with a name, or a character key with Ctrl or Alt
            unsigned short code = keyCode(KeyName(int(ev[1])), char(int(ev[2])), int(ev[3]));
            if (code)
                keyPush(code);
            break;
        }
        case EV_TEXT: {
            int c = unicodeToCp437(unsigned(ev[1]));
            if (c >= 0)
                keyPush(textCode((unsigned char)c));
            break;
        }
        case EV_RESIZE: {
            Scale s = bestScale(int(ev[1]), int(ev[2]), 1.37);
            web_set_scale(s.a, s.b);
            break;
        }
        case EV_QUIT:
            requestQuit();
            break;
        case EV_EXPOSE:
            forcePresent = true;
            break;
        default:
            break;
        }
    }

    bool drain()
    {
        double ev[8];
        bool got = false;
        while (web_next_event(ev)) {
            handle(ev);
            got = true;
        }
        return got;
    }

    // Takes the input that came; waits up to waitMs for some when none has.
    // A program that keeps working between its polls gives the browser its
    // turn every 16 ms.
    bool pump(int waitMs)
    {
        bool got = drain();
        if (!got && waitMs > 0) {
            presentDue(true);
            web_wait(waitMs);
            lastYield = secondsNow();
            got = drain();
        } else if (secondsNow() - lastYield >= 0.016) {
            presentDue(true);
            web_yield();
            lastYield = secondsNow();
            got = drain() || got;
        }
        return got;
    }

    void poll() override
    {
        serveSignals();
        serveWaiting();
        double now = secondsNow();
        if (video().changes != polledChanges || printed) {
            polledChanges = video().changes;
            printed = false;
            lastActivity = now;
        }
        presentDue(false);
        // As in the window: a program that comes back at once is waiting
        // for input and sleeps until it comes, longer the longer nothing
        // happens; one that works between its polls, or has yet to read
        // the input of a recent poll, is not held up.
        bool spinning = now - lastPollEnd < 0.002;
        int wait = 0;
        double idle = now - lastActivity;
        if (spinning && idle > 0.001 && !unreadPolls)
            wait = idle > 2.0 ? 100 : idle > 0.5 ? 20 : 10;
        if (unreadPolls)
            --unreadPolls;
        if (pump(wait))
            unreadPolls = INPUT_POLLS;
        presentDue(false);
        web_store_files();
        web_polled(!keyWaiting() && !keyOwed() && !busy());
        lastPollEnd = secondsNow();
    }

    void delay(unsigned ms) override
    {
        double end = secondsNow() + ms / 1000.0;
        for (;;) {
            if (changed())
                present();
            drain();
            double left = end - secondsNow();
            if (left <= 0.0005)
                break;
            web_wait(std::max(1, int(left * 1000)));
            lastYield = secondsNow();
        }
        lastActivity = secondsNow();
    }

    void showNow() override
    {
        if (changed())
            present();
    }

    void sound(unsigned hz) override
    {
        web_tone(hz, emscripten_get_now());
        lastActivity = secondsNow();
    }

    // The printer's bytes stay in memory; a finished job is offered as a
    // file.
    int printerPut(int byte) override
    {
        printed = true;   // (the clock is read at the next poll, not for every byte)
        printer.push_back((unsigned char)byte);
        return 0;
    }
    int printerClose() override
    {
        if (!printer.empty())
            web_printed(printer.data(), int(printer.size()));
        printer.clear();
        return 0;
    }
    const char* printerDestination() override { return ""; }

    bool graphicsAvailable() override { return true; }
    bool driverInstalled() override { return true; }
    unsigned long millis() override { return (unsigned long)emscripten_get_now(); }
    void setTitle(const char* t) override { web_title(t); }

    void ending(int status) override
    {
        if (changed())
            present();
        std::fflush(nullptr);
        web_end(status);
    }
};

} // namespace

} // namespace plat

int platform_use_web()
{
    plat::Web& w = plat::Web::get();
    plat::setBackend(&w);
    return 0;
}

// Every tab is a process of its own: the names made of the process id (the
// autosaved copy's, a save's temporary file) differ between tabs started
// in the same second, as they do between editors on the desktop.
extern "C" pid_t __wrap_getpid() { return pid_t(web_tab_number()); }

// The desktop's file locks are the browser's locks here: a lock file of
// another tab's editor that is still open counts as held, and the lock goes
// with the tab.  Only a whole-file exclusive lock is asked for.
extern "C" int __wrap_flock(int fd, int op)
{
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return -1;
    path[n] = 0;
    if (web_lock(fd, path, (op & LOCK_UN) ? 1 : 0) == 0)
        return 0;
    errno = EWOULDBLOCK;
    return -1;
}
