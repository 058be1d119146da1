// SPDX-License-Identifier: GPL-3.0-or-later
// The sampled instruments: a General MIDI sound font played through
// FluidSynth, one voice line at a time.
//
// InstrumentSynth takes a whole timetable of note starts and ends, counted in
// samples from the first sample it renders after being given it, and applies
// each one as rendering reaches it, so that a note's length does not depend
// on when the program gets round to it.  FluidSynth computes its sound in
// blocks of 64 samples; an event lands on the first block edge on or after
// its sample (at most 1.3 ms later at 48 kHz), as it does when FluidSynth
// plays a MIDI file, in live playback and in sound files alike.
// Reverb and chorus are on, at fixed settings.
#ifndef PLATFORM_INSTRUMENT_SYNTH_H
#define PLATFORM_INSTRUMENT_SYNTH_H

#include <vector>

namespace plat {

struct NoteEvent {
    long long at;   // samples from the start of the timetable
    int key;        // MIDI key number
    bool on;        // a start, or an end
};

// A start or an end in milliseconds from the start of the timetable, as the
// program counts a melody's time.
struct NoteMark {
    unsigned long long ms;
    int key;
    bool on;
};

// The marks as events at rate, each on the sample of its millisecond.
std::vector<NoteEvent> atRate(const std::vector<NoteMark>& marks, int rate);

class InstrumentSynth {
public:
    InstrumentSynth() {}
    virtual ~InstrumentSynth();
    InstrumentSynth(const InstrumentSynth&) = delete;
    InstrumentSynth& operator=(const InstrumentSynth&) = delete;

    // Loads the sound font at the sample rate: 0, or 1 when it cannot be
    // read (the synthesizer then stays silent).  Loading it again with the
    // same file and rate does nothing.
    int open(const char* soundFont, int rate);
    bool ready() const { return synth_ != nullptr; }
    // The General MIDI program (0 to 127) of the notes to come.
    void setProgram(int program);
    // Plays the timetable, in order of time, from the next sample rendered;
    // whatever was sounding is released.
    void play(std::vector<NoteEvent> events);
    // Releases the sounding note now and drops what is left of the timetable.
    void stop();
    // Whether notes of the timetable are still to come or still sounding
    // (released notes fading out count too).
    bool busy() const;
    // The next n samples, mono, times scale, added to out when add is set.
    void render(float* out, int n, bool add = false, float scale = 1.0f);

    static constexpr int velocity = 80;
    static constexpr double gain = 2.0;   // a note peaks near a quarter of full scale
    static constexpr int block = 64;

private:
    void applyDue();
    void* settings_ = nullptr;   // fluid_settings_t
    void* synth_ = nullptr;      // fluid_synth_t
    int rate_ = 0;
    std::vector<char> fontName_;
    int program_ = 0;
    std::vector<NoteEvent> events_;
    std::size_t next_ = 0;
    long long pos_ = 0;           // samples rendered of the timetable
    long long total_ = 0;         // samples rendered since the font was loaded
    int sounding_ = -1;           // the key held, -1 for none
    std::vector<float> left_, right_;
};

// The sound font to use: $MELODECK_SOUNDFONT when set, else Debian's
// General MIDI one; null when that file is missing.
const char* soundFontPath();

} // namespace plat

#endif
