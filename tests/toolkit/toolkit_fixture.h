// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the toolkit tests: a headless screen in the editor's
// graphics mode, scripted mouse and keyboard input, and screen snapshots.
#ifndef TESTS_TOOLKIT_TOOLKIT_FIXTURE_H
#define TESTS_TOOLKIT_TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "toolkit/mouse.h"

namespace tk {

// What runs when the scripted input runs out: a test that still waits for
// input there has gone wrong, unless it asked to look at the screen then.
inline std::function<void()>& onIdle()
{
    static std::function<void()> f;
    return f;
}

inline int& idleCalls()
{
    static int n = 0;
    return n;
}

// Called at every poll once the queued input has all taken effect.  Code
// under test gets a few thousand polls to take what is waiting for it.
inline void idleHandler()
{
    if (onIdle()) {
        auto f = onIdle();
        onIdle() = nullptr;
        idleCalls() = 0;
        f();
        return;
    }
    if (++idleCalls() > 5000)
        throw std::runtime_error("the code under test waited for input that never came");
}

// Queued input, 10 ms apart on the virtual clock.
struct Script {
    unsigned long t;
    Script() : t(headless::now()) { idleCalls() = 0; }
    Script& move(int x, int y) { headless::queueMove(t += 10, x, y); return *this; }
    Script& down() { headless::queueButton(t += 10, 0, true); return *this; }
    Script& up() { headless::queueButton(t += 10, 0, false); return *this; }
    Script& click(int x, int y) { return move(x, y).down().up(); }
    Script& key(unsigned short code) { headless::queueKey(t += 10, code); return *this; }
    Script& type(const char* s)
    {
        while (*s)
            key((unsigned char)*s++);
        return *this;
    }
};

// Lets every queued event take effect without taking keys or counting presses.
inline void settle()
{
    while (headless::pending())
        mouse.getPos();
}

inline std::vector<unsigned char> screen()
{
    std::vector<unsigned char> s(640 * 350);
    for (int y = 0; y < 350; y++)
        for (int x = 0; x < 640; x++)
            s[y * 640 + x] = (unsigned char)getpixel(x, y);
    return s;
}

inline unsigned at(const std::vector<unsigned char>& s, int x, int y)
{
    return s[y * 640 + x];
}

// A screen that is not blank, so that a box left behind or a restore in the
// wrong place shows up.
inline void paintBackdrop()
{
    for (int y = 0; y < 350; y += 7)
        for (int x = 0; x < 640; x++)
            putpixel(x, y, (x / 7 + y) % 16);
    setfillstyle(HATCH_FILL, GREEN);
    bar(0, 10, 639, 20);
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::install();
        headless::setExhaustedHandler(idleHandler);
        onIdle() = nullptr;
        idleCalls() = 0;
        int driver = EGA64, mode = EGA64HI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
        mouse.reset();
        mouse.show();
    }
    void TearDown() override { onIdle() = nullptr; }
};

} // namespace tk

#endif
