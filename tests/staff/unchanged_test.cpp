// SPDX-License-Identifier: GPL-3.0-or-later
// The staff of a tune made only of the older kinds of item is drawn pixel
// for pixel as it always was: a fingerprint of the window, under both clefs
// and after window moves, for a sampler of every older kind.  A change that
// is meant changes the fingerprints with it.
#include <cstdint>

#include "tests/staff/staff_fixture.h"

namespace {

// FNV-1a over the colours of the staff window and its frame.
std::uint64_t windowPrint()
{
    std::uint64_t h = 1469598103934665603ull;
    for (int y = staff.wpt - 4; y <= staff.wpt + staff.wph + 4; y++)
        for (int x = staff.wpl - 4; x <= staff.wpl + staff.wpw + 4; x++) {
            h ^= getpixel(x, y);
            h *= 1099511628211ull;
        }
    return h;
}

const char sampler[] =
    "k-3 3/4 C5w D4h. A5q | E4e ~ E4e C6s F4t B3x G5q. | Rw Rh Rq. Re Rs Rt Rx | "
    "#F5 F5q bB4 B4q nF5 F5h xC5 C5q bbE4 E4q |3 k2 12/8 C4q |6 A3h |7 | k0 4/4 C5q |1 D5q |2 E5q |4 F5q |5";

} // namespace

TEST_F(StaffTest, OlderItemsDrawAsTheyAlwaysDid)
{
    struct Case {
        const char* what;
        bool bass;
        int forward;              // bars the window moves on
        std::uint64_t print;
    } cases[] = {
        {"treble", false, 0, 0x5474076010696f38ull},
        {"bass", true, 0, 0x16f9f49fb65fff80ull},
        {"treble, two bars on", false, 2, 0x5d191d719ff0ae50ull},
        {"bass, three bars on", true, 3, 0xca00ee157327e7c8ull},
    };
    for (const Case& c : cases) {
        support::resetStaff();
        if (c.bass)
            staff.toggleClef();
        load(sampler);
        for (int i = 0; i < c.forward; i++)
            ++staff;
        EXPECT_EQ(windowPrint(), c.print) << c.what << ": 0x" << std::hex << windowPrint();
    }
}
