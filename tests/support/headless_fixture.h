// SPDX-License-Identifier: GPL-3.0-or-later
// The headless screen the tests and benchmarks draw on, the global staff put
// back to its start-up state, and a hook that hands out queued input in
// stretches.
#ifndef TESTS_SUPPORT_HEADLESS_FIXTURE_H
#define TESTS_SUPPORT_HEADLESS_FIXTURE_H

#include <functional>

namespace support {

// A fresh headless backend (no queued input, the clock at 0, nothing printed
// or played) in the 640x350 mode; exhausted is called whenever the queued
// input has run out.  Returns graphresult() after initgraph.
int freshScreen(void (*exhausted)());

// freshScreen, with the stroke fonts and the icons loaded (once a program).
int headlessScreen(void (*exhausted)());

// The global staff as the program starts: no melody, not active, not drawn,
// no range, treble clef, automatic bar lines, no scroll, no scroll bar or
// menu, C major in 4/4, tempo 180.
void resetStaff();

// Runs once when the queued input has run out (to look at the screen and
// queue the rest); idleHandler calls it.  Running out with nothing set here
// means the code under test waits for input that never comes: idleHandler
// then throws std::runtime_error with the text given to setIdleFailure.
std::function<void()>& onIdle();
void setIdleFailure(const char* text);
void idleHandler();

} // namespace support

#endif
