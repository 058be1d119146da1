// SPDX-License-Identifier: GPL-3.0-or-later
#include "engrave/beaming.h"

unsigned beamGroupLength(unsigned bpm, unsigned nwb)
{
    if (nwb == 0)
        return 64;
    if (nwb >= 8 && bpm % 3 == 0)
        return 3 * 256 / nwb;            // compound time: dotted beats
    if (nwb <= 2)
        return 128;                      // halves in 2/2, 3/2 (and a whole bar's)
    if (nwb >= 8)
        return 64;                       // a quarter's worth of eighths or sixteenths
    return 256 / nwb;
}

void beamGroups(const std::vector<beamSlotObj>& slots, unsigned bpm, unsigned nwb, std::vector<int>& group)
{
    const unsigned len = beamGroupLength(bpm, nwb);
    const std::size_t n = slots.size();
    group.assign(n, -1);
    auto beamable = [&](std::size_t i) { return slots[i].note && slots[i].timeExp >= 3; };
    // the beat a slot lies wholly within, or -1 for one that crosses a beat
    std::vector<long> beat(n, -1);
    for (std::size_t i = 0; i < n; i++) {
        unsigned long b = slots[i].pos / len;
        if (slots[i].pos + slots[i].f256 <= (b + 1) * len)
            beat[i] = long(b);
    }
    // 4/4: a half bar of four plain eighths is one group.
    if (bpm == 4 && nwb == 4) {
        for (std::size_t i = 0; i + 3 < n; i++) {
            if (slots[i].pos % 128 != 0)
                continue;
            bool four = true;
            for (std::size_t k = i; k < i + 4; k++)
                four = four && beamable(k) && slots[k].timeExp == 3 && slots[k].dots == 0 &&
                       slots[k].pos == slots[i].pos + 32 * (k - i) && (k == i || !slots[k].breakBefore);
            if (four)
                for (std::size_t k = i; k < i + 4; k++)
                    beat[k] = 1000000 + long(slots[i].pos / 128);
        }
    }
    int id = 0;
    std::size_t i = 0;
    while (i < n) {
        if (!beamable(i) || beat[i] < 0) {
            i++;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && beamable(j) && !slots[j].breakBefore && beat[j] == beat[i])
            j++;
        if (j - i >= 2) {
            for (std::size_t k = i; k < j; k++)
                group[k] = id;
            id++;
        }
        i = j;
    }
}
