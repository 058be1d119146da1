// SPDX-License-Identifier: GPL-3.0-or-later
// The sampled instruments where there is no synthesizer (the web page): no
// sound font is found, so the program keeps to the speaker's square wave,
// and a synthesizer asked to open one stays silent.
#include "platform/instrument_synth.h"

#include <cstring>
#include <utility>

namespace plat {

const char* soundFontPath() { return nullptr; }

InstrumentSynth::~InstrumentSynth() { settings_ = synth_ = nullptr; }

int InstrumentSynth::open(const char*, int rate)
{
    rate_ = rate;
    return 1;
}

void InstrumentSynth::setProgram(int program) { program_ = program; }

void InstrumentSynth::play(std::vector<NoteEvent> events)
{
    events_ = std::move(events);
    next_ = events_.size();
    pos_ = 0;
    sounding_ = -1;
}

void InstrumentSynth::stop() { next_ = events_.size(); }

bool InstrumentSynth::busy() const { return false; }

void InstrumentSynth::render(float* out, int n, bool add, float)
{
    if (!add && n > 0)
        std::memset(out, 0, sizeof(float) * std::size_t(n));
    pos_ += n;
    total_ += n;
}

void InstrumentSynth::applyDue() {}

} // namespace plat
