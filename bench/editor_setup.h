// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks of the editor's passes share: the headless screen,
// made once, with the score's messages silenced and the autosaved copies in
// a scratch state folder of the run, and long barred melodies.
#ifndef BENCH_EDITOR_SETUP_H
#define BENCH_EDITOR_SETUP_H

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "score/items.h"
#include "tests/support/headless_fixture.h"

namespace bench {

inline void quiet(const char*) {}

// The first call sets the program up; the state folder is
// $TMPDIR/bench_NAME.XXXXXX.
inline void editorSetUp(const char* name)
{
    static bool once = false;
    if (once)
        return;
    once = true;
    support::headlessScreen(nullptr);
    musicMessage = quiet;
    const char* t = std::getenv("TMPDIR");
    static std::string dir;
    dir = std::string(t && *t ? t : "/tmp") + "/bench_" + name + ".XXXXXX";
    if (mkdtemp(dir.data()))
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
}

// Barred 4/4 bars of quarter notes, n items in all (the time signature
// first, a plain bar line every fifth item).
inline musicItem* barredQuarters(unsigned n)
{
    musicItem* head = new timeChangeObj(4, 4);
    musicItem* last = head;
    for (unsigned i = 1; i < n; ++i) {
        musicItem* it = i % 5 == 0 ? static_cast<musicItem*>(new barLineObj(0))
                                   : new noteObj(pitchEnum(1 + i % 7), quarter, 0, 4 + i % 2);
        last->Pnext = it;
        last = it;
    }
    return head;
}

} // namespace bench

#endif
