// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instrument_synth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fluidsynth.h>
#include <sys/stat.h>

namespace plat {

namespace {

fluid_synth_t* fs(void* p) { return static_cast<fluid_synth_t*>(p); }

// FluidSynth reports through its own log, which would write to the terminal
// the editor draws on; its messages are not the user's business.
void quietLog(int, const char*, void*) {}

void quietFluid()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietLog, nullptr);
}

} // namespace

const char* soundFontPath()
{
    static const char* const debian = "/usr/share/sounds/sf2/default-GM.sf2";
    const char* env = std::getenv("MELODECK_SOUNDFONT");
    const char* path = env && *env ? env : debian;
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? path : nullptr;
}

InstrumentSynth::~InstrumentSynth()
{
    if (synth_)
        delete_fluid_synth(fs(synth_));
    if (settings_)
        delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

int InstrumentSynth::open(const char* soundFont, int rate)
{
    if (!soundFont)
        return 1;
    if (synth_ && rate == rate_ && fontName_.size() && !std::strcmp(fontName_.data(), soundFont))
        return 0;
    quietFluid();
    if (synth_)
        delete_fluid_synth(fs(synth_));
    if (settings_)
        delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
    synth_ = nullptr;
    fontName_.clear();
    fluid_settings_t* s = new_fluid_settings();
    settings_ = s;
    if (!s)
        return 1;
    fluid_settings_setnum(s, "synth.sample-rate", double(rate));
    fluid_settings_setnum(s, "synth.gain", gain);
    fluid_settings_setint(s, "synth.audio-channels", 1);
    // only the samples of the programs played are read in: a full General
    // MIDI font is 140 MB, a piano a tenth of it
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s, "synth.reverb.active", 1);
    fluid_settings_setint(s, "synth.chorus.active", 1);
    // the fixed reverb and chorus
    fluid_settings_setnum(s, "synth.reverb.room-size", 0.2);
    fluid_settings_setnum(s, "synth.reverb.damp", 0.0);
    fluid_settings_setnum(s, "synth.reverb.width", 0.5);
    fluid_settings_setnum(s, "synth.reverb.level", 0.9);
    fluid_settings_setint(s, "synth.chorus.nr", 3);
    fluid_settings_setnum(s, "synth.chorus.level", 2.0);
    fluid_settings_setnum(s, "synth.chorus.speed", 0.3);
    fluid_settings_setnum(s, "synth.chorus.depth", 8.0);
    fluid_synth_t* sy = new_fluid_synth(s);
    if (!sy)
        return 1;
    if (fluid_synth_sfload(sy, soundFont, 1) == FLUID_FAILED) {
        delete_fluid_synth(sy);
        return 1;
    }
    synth_ = sy;
    total_ = 0;
    rate_ = rate;
    fontName_.assign(soundFont, soundFont + std::strlen(soundFont) + 1);
    fluid_synth_program_change(sy, 0, program_);
    return 0;
}

void InstrumentSynth::setProgram(int program)
{
    program = std::clamp(program, 0, 127);
    if (program == program_)
        return;   // chosen already (open chooses program_)
    program_ = program;
    if (synth_)
        fluid_synth_program_change(fs(synth_), 0, program_);
}

void InstrumentSynth::play(std::vector<NoteEvent> events)
{
    stop();
    events_ = std::move(events);
    next_ = 0;
    pos_ = 0;
}

void InstrumentSynth::stop()
{
    if (synth_ && sounding_ >= 0)
        fluid_synth_noteoff(fs(synth_), 0, sounding_);
    sounding_ = -1;
    events_.clear();
    next_ = 0;
}

bool InstrumentSynth::busy() const
{
    return next_ < events_.size() || (synth_ && fluid_synth_get_active_voice_count(fs(synth_)) > 0);
}

void InstrumentSynth::applyDue()
{
    // An event is due at the first block edge on or after its sample, as
    // FluidSynth's own MIDI player has it.
    while (next_ < events_.size() && events_[next_].at <= pos_) {
        const NoteEvent& e = events_[next_++];
        int key = std::clamp(e.key, 0, 127);
        if (e.on) {
            if (sounding_ >= 0)
                fluid_synth_noteoff(fs(synth_), 0, sounding_);
            fluid_synth_noteon(fs(synth_), 0, key, velocity);
            sounding_ = key;
        } else if (key == sounding_) {
            fluid_synth_noteoff(fs(synth_), 0, key);
            sounding_ = -1;
        }
    }
}

void InstrumentSynth::render(float* out, int n, bool add, float scale)
{
    if (!synth_) {
        if (!add)
            std::fill(out, out + n, 0.0f);
        return;
    }
    left_.resize(block);
    right_.resize(block);
    int k = 0;
    while (k < n) {
        // Events are applied at the synthesizer's own block edges, which
        // total_ keeps in step with.
        if (total_ % block == 0)
            applyDue();
        int len = int(std::min<long long>(n - k, block - total_ % block));
        fluid_synth_write_float(fs(synth_), len, left_.data(), 0, 1, right_.data(), 0, 1);
        for (int i = 0; i < len; i++) {
            float v = 0.5f * scale * (left_[std::size_t(i)] + right_[std::size_t(i)]);
            out[k + i] = add ? out[k + i] + v : v;
        }
        k += len;
        pos_ += len;
        total_ += len;
    }
}

} // namespace plat
