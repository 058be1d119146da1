// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/headless_fixture.h"

#include <stdexcept>
#include <string>

#include "toolkit/icons.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "staff/staff_view.h"

namespace support {

// Gives a test a known start: a headless EGA screen and the global staff in its opening state.
// When idleHandler is passed as exhausted, dry input leads to the function held in onIdle, or to
// an exception. headlessScreen builds on freshScreen and adds fonts and icons.
int freshScreen(void (*exhausted)())
{
    headless::install();
    headless::setExhaustedHandler(exhausted);
    int d = EGA64, m = EGA64HI;
    initgraph(&d, &m, "");
    return graphresult();
}

int headlessScreen(void (*exhausted)())
{
    platform_use_headless();
    int result = freshScreen(exhausted);
    static bool once = false;
    // Every call gets a fresh screen, but fonts and icons are loaded just the first time.
    if (!once) {
        registerbgifont(sansserif_font);
        registerbgifont(small_font);
        load_graphics();
        once = true;
    }
    return result;
}

void resetStaff()
{
    staff.setMelody(nullptr);
    staff.active = 0;
    staff.visible = 0;
    staff.rngB = 0;
    staff.clef1 = 0;
    clefFD = D;
    staff.bAutoBar = 1;
    staff.scroll = 0;
    staff.scBar = nullptr;
    staff.menu = nullptr;
    staff.stKey.set(0);
    staff.stTime.set(4, 4);
    staff.numIW = 0;
    current_key.set(0);
    current_time.set(4, 4);
    tempo = 180;
}

namespace {
std::string idleFailure = "the code under test waited for input that never came";
}

std::function<void()>& onIdle()
{
    static std::function<void()> f;
    return f;
}

void setIdleFailure(const char* text) { idleFailure = text; }

void idleHandler()
{
    if (onIdle()) {
        auto f = onIdle();
        // Cleared before the call, so that f can set a hook for the next stretch.
        onIdle() = nullptr;
        f();
        return;
    }
    throw std::runtime_error(idleFailure);
}

} // namespace support
