// SPDX-License-Identifier: GPL-3.0-or-later
// The sampled instruments where FluidSynth is not in the build: there is no
// sound font, so the editor plays every melody on the speaker.
#include "platform/instrument_synth.h"

namespace plat {

const char* soundFontPath() { return nullptr; }

std::vector<NoteEvent> atRate(const std::vector<NoteMark>& marks, int rate)
{
    std::vector<NoteEvent> ev;
    ev.reserve(marks.size());
    for (const NoteMark& m : marks)
        ev.push_back({(long long)(m.ms * unsigned(rate) / 1000), m.key, m.on});
    return ev;
}

InstrumentSynth::~InstrumentSynth() {}
int InstrumentSynth::open(const char*, int rate)
{
    rate_ = rate;
    settings_ = synth_ = nullptr;
    return 1;
}
void InstrumentSynth::setProgram(int program) { program_ = program; }
void InstrumentSynth::play(std::vector<NoteEvent>) {}

void InstrumentSynth::stop()
{
    events_.clear();
    next_ = 0;
    sounding_ = -1;
}

bool InstrumentSynth::busy() const { return false; }
void InstrumentSynth::applyDue() {}

// Silence, counted as rendered.
void InstrumentSynth::render(float* out, int n, bool add, float)
{
    if (!add)
        for (int i = 0; i < n; ++i)
            out[i] = 0;
    pos_ += n;
    total_ += n;
}

} // namespace plat
