// SPDX-License-Identifier: GPL-3.0-or-later
// The instruments' timetable in samples, the same with or without a
// synthesizer.
#include "platform/instrument_synth.h"

namespace plat {

std::vector<NoteEvent> atRate(const std::vector<NoteMark>& marks, int rate)
{
    std::vector<NoteEvent> ev;
    ev.reserve(marks.size());
    for (const NoteMark& m : marks)
        ev.push_back({(long long)(m.ms * unsigned(rate) / 1000), m.key, m.on});
    return ev;
}

} // namespace plat
