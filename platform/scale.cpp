// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/scale.h"

#include <cmath>
#include <cstdlib>

#include "platform/core.h"

namespace plat {

// Reads a scale from text or picks one by trying every pair of factors that fits; startScale is
// bestScale with fixed settings.
bool parseScale(const char* text, Scale& s)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    long a = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* rest = end + 1;
    long b = std::strtol(rest, &end, 10);
    // Text after the second number fails too: "2x2 " is refused.
    if (end == rest || *end || a < 1 || a > 16 || b < 1 || b > 16)
        return false;
    s = Scale{int(a), int(b)};
    return true;
}

Scale bestScale(int w, int h, double ratio)
{
    int amax = w / SCREEN_W, bmax = h / SCREEN_H;
    Scale s{1, 1};
    if (amax < 1 || bmax < 1)
        return s;
    double bestErr = 1e18;
    int bestArea = 0;
    for (int a = 1; a <= amax; ++a)
        for (int b = 1; b <= bmax; ++b) {
            double e = std::fabs(double(b) / a - ratio);
            // Equal ratios tie within the tolerance and the larger area wins: 2 x 2 replaces 1 x
            // 1.
            if (e < bestErr - 1e-9 || (e < bestErr + 1e-9 && a * b > bestArea)) {
                bestErr = std::fmin(e, bestErr);
                bestArea = a * b;
                s = Scale{a, b};
            }
        }
    return s;
}

Scale startScale(int w, int h)
{
    // For 1280 x 800, 760 lines remain, enough for 2 x 350.
    return bestScale(w, h - 40, 1.37);
}

} // namespace plat
