// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs on the headless screen: fonts and icons loaded, scripted mouse
// and keyboard input, and a look at the screen while a dialog waits.
#ifndef TESTS_DIALOGS_DIALOG_FIXTURE_H
#define TESTS_DIALOGS_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/icons.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/key_codes.h"
#include "tests/support/headless_fixture.h"
#include "toolkit/mouse.h"

namespace dlg {

// The scripted input runs out: onIdle runs once to look at the open dialog
// and queue the rest; a second time means the code under test hangs.
using support::idleHandler;
using support::onIdle;

// Queued input, 10 ms apart on the virtual clock.
struct Script {
    unsigned long t;
    Script() : t(headless::now()) {}
    // A last event a little later, so that the code under test has polled
    // for the last input before the queue runs dry.
    ~Script() { headless::queueWait(t + 30); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    Script& move(int x, int y) { headless::queueMove(t += 10, x, y); return *this; }
    Script& click(int x, int y)
    {
        move(x, y);
        headless::queueButton(t += 10, 0, true);
        headless::queueButton(t += 10, 0, false);
        return *this;
    }
    Script& key(unsigned short code) { headless::queueKey(t += 10, code); return *this; }
    // Characters; '\r' is Enter, '\b' Backspace, '\x1b' Esc.
    Script& type(const std::string& s)
    {
        for (char c : s) {
            if (c == '\r')
                key(KEY_ENTER);
            else if (c == '\b')
                key(KEY_BACKSPACE);
            else if (c == '\x1b')
                key(KEY_ESC);
            else if (c == ' ')
                key(KEY_SPACE);
            else
                key((unsigned char)c);
        }
        return *this;
    }
};

typedef std::vector<unsigned char> Shot;

inline Shot screen()
{
    Shot s(640 * 350);
    for (int y = 0; y < 350; y++)
        for (int x = 0; x < 640; x++)
            s[y * 640 + x] = (unsigned char)getpixel(x, y);
    return s;
}

inline unsigned at(const Shot& s, int x, int y) { return s[y * 640 + x]; }

// Pixels of colour c in the inclusive rectangle.
inline int count(const Shot& s, int l, int t, int r, int b, unsigned c)
{
    int n = 0;
    for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++)
            n += at(s, x, y) == c;
    return n;
}

// A busy backdrop, so that a dialog that does not put the screen back shows.
inline void backdrop()
{
    for (int y = 0; y < 350; y++)
        for (int x = 0; x < 640; x++)
            putpixel(x, y, (x / 5 + y / 3) % 16);
}

// Where PNG pictures of the open dialogs go, for looking at them.
inline std::string shotPath(const char* name)
{
    const char* dir = std::getenv("MELODECK_TEST_SHOTS");
    return std::string(dir ? dir : ".") + "/" + name + ".png";
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        onIdle() = nullptr;
        support::setIdleFailure("the dialog waited for input that never came");
        ASSERT_EQ(support::headlessScreen(idleHandler), grOk);
        mouse.reset();
        mouse.show();
        backdrop();
    }
    void TearDown() override { onIdle() = nullptr; }

    // Looks at the dialog once it waits for input, then queues the rest.
    Shot open;
    void whenOpen(std::function<void(Script&)> rest, const char* png = nullptr)
    {
        onIdle() = [this, rest, png] {
            open = screen();
            if (png && std::getenv("MELODECK_TEST_SHOTS"))
                headless::writePNG(shotPath(png).c_str());
            Script s;
            rest(s);
        };
    }
};

} // namespace dlg

#endif
