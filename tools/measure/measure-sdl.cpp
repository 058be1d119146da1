// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the window backend against a running X server: the time from a
// drawing call until the change can be read back from the server's screen,
// the time from a pointer movement until the pointer is seen at its new place,
// and the processor time used while the program waits for a click.
//
// "measure-sdl startup PROGRAM TRIALS" instead starts PROGRAM (the editor)
// again and again and reports the time from starting the process until the
// first text of its first screen is on the window.
//
// "measure-sdl press WINDOW X Y TRIALS" presses the left button of the X
// server's own pointer (the XTest extension, as a real mouse does) at window
// pixel (X, Y) of the editor's WINDOW, TRIALS times after pauses of varied
// length, and reports the time from each injected press to the first pixel
// of the window that differs from the picture before it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor_window.h"

#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/mouse_driver.h"
#include "platform/platform.h"

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void pollMouse()
{
    REGS16 r{};
    r.ax = 6;
    mouse_int33(r);
    r = REGS16{};
    r.ax = 5;
    mouse_int33(r);
}

double cpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Any pixel that is not black in the first two text rows of the window
// (its top 28 / 350, whatever the scale).
bool showsText(Display* d, Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa) || wa.map_state != IsViewable)
        return false;
    int h = std::max(1, wa.height * 28 / 350);
    XImage* img = XGetImage(d, w, 0, 0, wa.width, h, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool any = false;
    for (int y = 0; y < h && !any; ++y)
        for (int x = 0; x < wa.width && !any; ++x)
            any = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(img);
    return any;
}

int startup(const char* program, int trials)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    XSetErrorHandler(ignoreErrors);
    std::vector<double> ms;
    for (int i = 0; i < trials; ++i) {
        double t0 = now();
        pid_t pid = fork();
        if (pid == 0) {
            setenv("MELODECK_SCALE", "1x1", 0);   // unless the caller chose one
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(program, program, (char*)nullptr);
            _exit(127);
        }
        double seen = 0;
        Window w = 0;
        while (!seen && now() - t0 < 5) {
            // the window may be made again while the program starts
            w = findEditorWindow(d, DefaultRootWindow(d));
            if (w && showsText(d, w))
                seen = now();
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!seen) {
            std::fprintf(stderr, "no text seen on the window (window %s)\n", w ? "found" : "not found");
            return 1;
        }
        ms.push_back((seen - t0) * 1000);
        // wait for the window to go before the next start
        for (double end = now() + 2; findEditorWindow(d, DefaultRootWindow(d)) && now() < end;)
            usleep(10000);
        usleep(100000);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to the first instruction screen, ms over %d starts: min %.1f median %.1f max %.1f\n",
                trials, ms[0], ms[ms.size() / 2], ms.back());
    XCloseDisplay(d);
    return 0;
}

// The whole window, read through shared memory: a read costs a fraction of
// a millisecond, so the first changed picture is seen within that time.
struct WindowGrab {
    Display* d;
    Window w;
    XImage* img = nullptr;
    XShmSegmentInfo shm{};
    std::vector<char> before;

    WindowGrab(Display* dd, Window ww, int width, int height) : d(dd), w(ww)
    {
        int scr = DefaultScreen(d);
        img = XShmCreateImage(d, DefaultVisual(d, scr), DefaultDepth(d, scr), ZPixmap, nullptr, &shm, width, height);
        if (!img)
            return;
        shm.shmid = shmget(IPC_PRIVATE, std::size_t(img->bytes_per_line) * img->height, IPC_CREAT | 0600);
        shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(d, &shm);
        XSync(d, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    ~WindowGrab()
    {
        if (!img)
            return;
        XShmDetach(d, &shm);
        XDestroyImage(img);
        shmdt(shm.shmaddr);
    }
    std::size_t size() const { return std::size_t(img->bytes_per_line) * img->height; }
    bool grab() { return XShmGetImage(d, w, img, 0, 0, AllPlanes) != 0; }
    void keep()
    {
        grab();
        before.assign(img->data, img->data + size());
    }
    bool differs() { return grab() && std::memcmp(img->data, before.data(), size()) != 0; }
};

int press(Window w, int x, int y, int trials)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    int ev, er, maj, min;
    if (!XTestQueryExtension(d, &ev, &er, &maj, &min) || !XShmQueryExtension(d)) {
        std::fprintf(stderr, "the X server lacks XTest or MIT-SHM\n");
        return 1;
    }
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa)) {
        std::fprintf(stderr, "no window 0x%lx\n", (unsigned long)w);
        return 1;
    }
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    // The presses alternate between two heights a staff line apart, so that
    // every note placed differs from the one placed before it and every
    // press changes the picture.
    auto moveTo = [&](int i) {
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry + (i % 2) * 8, 0);
        XSync(d, False);
    };
    moveTo(0);
    usleep(300000);
    std::vector<double> lat;
    int lost = 0;
    {
    WindowGrab g(d, w, wa.width, wa.height);
    if (!g.img) {
        std::fprintf(stderr, "cannot read the window through shared memory\n");
        return 1;
    }
    // Pauses between presses: spread over what a user leaves between clicks,
    // with every tenth after more than two seconds of stillness.
    unsigned seed = 12345;
    for (int i = 0; i < trials; ++i) {
        seed = seed * 1103515245u + 12345u;
        int pauseMs = i % 10 == 9 ? 2500 : 50 + int((seed >> 8) % 750);
        // The preview follows the pointer to its new height: the picture
        // must have settled (unchanged for 150 ms) before the pause starts.
        moveTo(i);
        g.keep();
        for (double calm = now(), end = calm + 2; now() - calm < 0.15 && now() < end;) {
            usleep(2000);
            if (g.differs()) {
                g.keep();
                calm = now();
            }
        }
        usleep(useconds_t(pauseMs) * 1000);
        g.keep();
        double t0 = now();
        XTestFakeButtonEvent(d, 1, True, 0);
        XFlush(d);
        double seen = 0;
        while (!seen && now() - t0 < 1) {
            if (g.differs())
                seen = now();
        }
        usleep(30000);
        XTestFakeButtonEvent(d, 1, False, 0);
        XFlush(d);
        if (seen)
            lat.push_back((seen - t0) * 1000);
        else
            ++lost;
    }
    }
    XCloseDisplay(d);
    if (lat.empty()) {
        std::fprintf(stderr, "no press changed the window\n");
        return 1;
    }
    std::sort(lat.begin(), lat.end());
    auto q = [&](double f) { return lat[std::min(lat.size() - 1, std::size_t(f * lat.size()))]; };
    std::printf("press to first changed pixel, ms over %zu presses: min %.2f median %.2f p95 %.2f max %.2f", lat.size(),
                lat[0], q(0.5), q(0.95), lat.back());
    if (lost)
        std::printf(" (%d presses changed nothing within 1 s)", lost);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "startup") == 0)
        return argc > 2 ? startup(argv[2], argc > 3 ? std::atoi(argv[3]) : 10) : 2;
    if (argc > 1 && std::strcmp(argv[1], "press") == 0) {
        if (argc < 6)
            return 2;
        return press(Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
    }
    int trials = argc > 1 ? std::atoi(argv[1]) : 100;
    double idleSeconds = argc > 2 ? std::atof(argv[2]) : 10;
    if (platform_use_sdl() != 0) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    int gd = EGA64, gm = EGA64HI;
    initgraph(&gd, &gm, "");
    REGS16 r{};
    mouse_int33(r);
    r = REGS16{};
    r.ax = 1;
    mouse_int33(r);

    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    Window w = 0;
    for (double end = now() + 2; !w && now() < end;) {
        pollMouse();
        w = findEditorWindow(d, DefaultRootWindow(d));
    }
    if (!w) {
        std::fprintf(stderr, "window not found\n");
        return 1;
    }
    XWindowAttributes wa;
    XGetWindowAttributes(d, w, &wa);
    std::printf("window %dx%d\n", wa.width, wa.height);

    // A watcher with its own connection reads one pixel of the window as
    // fast as the server answers, so the program's own polling (which sleeps
    // when idle) does not delay the observation.
    const unsigned long rgb[2] = {0x0000AA, 0xFFFF55};   // blue, yellow
    std::atomic<int> want{-1};
    std::atomic<double> seenAt{0};
    std::atomic<bool> stop{false};
    XInitThreads();
    std::thread watcher([&] {
        Display* d2 = XOpenDisplay(nullptr);
        while (!stop) {
            int c = want;
            if (c < 0) {
                std::this_thread::yield();
                continue;
            }
            XImage* img = XGetImage(d2, w, wa.width - 3, wa.height - 3, 1, 1, AllPlanes, ZPixmap);
            unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
            if (img)
                XDestroyImage(img);
            if (p == rgb[c]) {
                seenAt = now();
                want = -1;
            }
        }
        XCloseDisplay(d2);
    });
    std::vector<double> lat;
    for (int i = 0; i < trials; ++i) {
        // let the backend fall idle first: the slowest case
        for (double end = now() + 0.05; now() < end;)
            pollMouse();
        int c = i % 2;
        setfillstyle(SOLID_FILL, c ? YELLOW : BLUE);
        seenAt = 0;
        want = c;
        double t0 = now();
        bar(0, 0, 639, 349);
        while (want >= 0) {
            pollMouse();
            if (now() - t0 > 1) {
                std::fprintf(stderr, "change never seen\n");
                return 1;
            }
        }
        lat.push_back((seenAt - t0) * 1000);
    }
    stop = true;
    watcher.join();
    std::sort(lat.begin(), lat.end());
    auto q = [&](double f) { return lat[std::min(lat.size() - 1, std::size_t(f * lat.size()))]; };
    std::printf("frame latency ms over %d changes: min %.2f median %.2f p95 %.2f max %.2f\n", trials, lat[0],
                q(0.5), q(0.95), lat.back());

    // the pointer moved by the window system while the program has been
    // waiting for a click for a while (its longest sleeps); seen when the
    // inside of the arrow, white, is at the new place
    {
        setfillstyle(SOLID_FILL, BLUE);
        bar(0, 0, 639, 349);
        std::vector<double> plat;
        std::atomic<bool> done{false};
        std::atomic<double> moved{0}, seen{0};
        int moves = std::max(4, trials / 10);
        std::thread mover([&] {
            Display* d2 = XOpenDisplay(nullptr);
            for (int i = 0; i < moves; ++i) {
                for (double end = now() + 2.2; now() < end;)
                    usleep(10000);
                int x = 100 + 200 * (i % 2), y = 100 + 50 * (i % 3);
                XWarpPointer(d2, None, w, 0, 0, 0, 0, x, y);
                XFlush(d2);
                moved = now();
                for (;;) {
                    XImage* img = XGetImage(d2, w, x + 1, y + 3, 1, 1, AllPlanes, ZPixmap);
                    unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
                    if (img)
                        XDestroyImage(img);
                    if (p == 0xFFFFFF || now() - moved > 1)
                        break;
                }
                seen = now();
                plat.push_back((seen - moved) * 1000);
            }
            XCloseDisplay(d2);
            done = true;
        });
        while (!done)
            pollMouse();
        mover.join();
        std::sort(plat.begin(), plat.end());
        std::printf("pointer latency ms over %d moves after 2.2 s idle: min %.2f median %.2f max %.2f\n", moves,
                    plat[0], plat[plat.size() / 2], plat.back());
    }

    // waiting for a click as the main loop does: release query, press query
    double c0 = cpuSeconds(), t0 = now();
    long polls = 0;
    while (now() - t0 < idleSeconds) {
        pollMouse();
        ++polls;
    }
    double cpu = cpuSeconds() - c0, wall = now() - t0;
    std::printf("idle: %.1f s, %ld polls, CPU %.3f s = %.2f%% of one core\n", wall, polls, cpu, 100 * cpu / wall);
    closegraph();
    return 0;
}
