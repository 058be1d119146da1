// SPDX-License-Identifier: GPL-3.0-or-later
// Measures keystroke to changed screen in the editor's real window: starts
// the editor on a tune file, passes the instruction screens, then types a
// note at the entry point (the end of the melody) and times how long until
// the staff on the X server's screen differs; Backspace takes the note away
// again between trials, so that the melody keeps its length.
//   measure-keys EDITOR TUNEFILE [TRIALS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor_window.h"

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The staff window's pixels (at scale 1x1).
std::vector<unsigned long> staffPixels(Display* d, Window w)
{
    std::vector<unsigned long> px;
    XImage* img = XGetImage(d, w, 12, 22, 617, 155, AllPlanes, ZPixmap);
    if (!img)
        return px;
    px.reserve(617 * 155);
    for (int y = 0; y < 155; ++y)
        for (int x = 0; x < 617; ++x)
            px.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

void key(Display* d, KeySym k)
{
    KeyCode c = XKeysymToKeycode(d, k);
    XTestFakeKeyEvent(d, c, True, 0);
    XTestFakeKeyEvent(d, c, False, 0);
    XFlush(d);
}

// Times key k until the staff differs from before; -1 after 5 s.
double timeKey(Display* d, Window w, KeySym k)
{
    std::vector<unsigned long> before = staffPixels(d, w);
    double t0 = now();
    key(d, k);
    while (now() - t0 < 5)
        if (staffPixels(d, w) != before)
            return (now() - t0) * 1000;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure-keys EDITOR TUNEFILE [TRIALS]\n");
        return 2;
    }
    int trials = argc > 3 ? std::atoi(argv[3]) : 30;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("MELODECK_SCALE", "1x1", 1);
        setenv("MELODECK_MUTE", "1", 1);
        std::freopen("/dev/null", "w", stdout);
        execl(argv[1], argv[1], argv[2], (char*)nullptr);
        _exit(127);
    }
    Window w = 0;
    for (double t0 = now(); !w && now() - t0 < 10;) {
        w = findEditorWindow(d, DefaultRootWindow(d), false);
        usleep(20000);
    }
    if (!w) {
        std::fprintf(stderr, "no window\n");
        kill(pid, SIGKILL);
        return 1;
    }
    usleep(500000);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    key(d, XK_Return);
    usleep(300000);
    key(d, XK_Return);
    // The desktop is up when the title names the melody.
    for (double t0 = now(); !findEditorWindow(d, DefaultRootWindow(d), true) && now() - t0 < 20;)
        usleep(20000);
    usleep(500000);
    std::vector<double> place, erase;
    for (int i = 0; i < trials; ++i) {
        double a = timeKey(d, w, XK_c);
        usleep(60000);
        double b = timeKey(d, w, XK_BackSpace);
        usleep(60000);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "no change seen on the window\n");
            kill(pid, SIGKILL);
            return 1;
        }
        place.push_back(a);
        erase.push_back(b);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto report = [&](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        std::printf("%s, ms over %d keys: min %.2f median %.2f max %.2f\n", what, trials, v[0], v[v.size() / 2],
                    v.back());
    };
    report("keystroke C to the placed note on the window", place);
    report("keystroke Backspace to the erased note on the window", erase);
    XCloseDisplay(d);
    return 0;
}
