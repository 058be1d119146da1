// SPDX-License-Identifier: GPL-3.0-or-later
// The melody as a sound file: rendered offline through the speaker's
// synthesis, at 48 kHz, 16-bit mono, WAV or FLAC.
#ifndef PLAYBACK_SOUND_FILE_H
#define PLAYBACK_SOUND_FILE_H

#include <vector>

#include "platform/instrument_synth.h"
#include "platform/synth.h"
#include "score/melody_reader.h"

constexpr int soundRate = 48000;
// The file's level: the square's plateaus at a quarter of full scale.
constexpr double soundVolume = 0.25;

enum soundFormatEnum { SOUND_NONE, SOUND_WAV, SOUND_FLAC };

// The format a file name asks for by its extension (.wav, .flac, in either
// case), SOUND_NONE for any other name.
soundFormatEnum soundFormatOf(const char* name);

// Samples made a stretch at a time, for a sound file.
class sampleStreamObj {
public:
    virtual ~sampleStreamObj() {}
    // Samples still to come at most (the stream may end sooner, when next
    // makes fewer than it was asked for).
    virtual long left() const = 0;
    // The next n samples (at most left()); returns how many were made.
    virtual long next(float* out, long n) = 0;
};

// The tones at rate, a stretch at a time: each starts on the sample of its
// start and lasts its exact length; a tone followed by silence has faded
// out by its end, one followed by another tone goes straight on into it,
// and one followed by the same pitch again (a note repeated without a tie)
// has faded out repeatSilence before it.  Rests are silent.
class toneStreamObj : public sampleStreamObj {
public:
    toneStreamObj(const std::vector<toneObj>& tones, int rate);
    long total() const { return total_; }   // samples in all
    long left() const override { return total_ - pos_; }
    long next(float* out, long n) override;

private:
    struct action {
        long at;
        unsigned hz;
    };
    std::vector<action> actions_;
    std::size_t done_ = 0;
    long total_ = 0, pos_ = 0;
    plat::ToneVoice voice_;
};

// All of it at once.
void renderTones(const std::vector<toneObj>& tones, int rate, std::vector<float>& out);

// Writes what the stream makes (at soundRate) to fn as 16-bit mono in the
// format, block by block into the safe save's new file, so that memory stays
// the same whatever the length (a WAV file beyond 4 GB is RF64).  Returns 0,
// 1 when the file could not be written whole; the old file is then kept.
int saveSamples(const char* fn, soundFormatEnum format, sampleStreamObj& samples);

// The notes of the tones as a timetable of starts and ends: a tied run is
// one note, a rest silence, and a note that follows another ends it on the
// millisecond where it starts (two attacks for a repeated note).
std::vector<plat::NoteMark> noteTimetable(const std::vector<toneObj>& tones);

// The tones played on a General MIDI program through the sound font, at
// soundRate: the melody's length, then the last note's release and the
// reverb after it (at most releaseLimit seconds), until what is left rounds
// to silence at 16 bits.
class instrumentStreamObj : public sampleStreamObj {
public:
    instrumentStreamObj(const std::vector<toneObj>& tones, int program, const char* soundFont);
    // Whether the sound font could be read.
    bool ready() const { return synth_.ready(); }
    long left() const override { return total_ + tail_ - pos_; }
    long next(float* out, long n) override;
    static constexpr double releaseLimit = 10.0;

private:
    plat::InstrumentSynth synth_;
    long total_ = 0, tail_ = 0, pos_ = 0;
    bool ended_ = false;
};

// The melody from first at tempo, rendered and saved to fn in the format
// its name asks for: through the speaker's synthesis for instrument 0, on
// the instrument (an index in the list of instruments) otherwise.  Returns
// 0, 1 on failure (also when the instrument's sounds cannot be read).
int saveMelodySound(const char* fn, musicItem* first, unsigned tempo, int instrument = 0);

#endif
