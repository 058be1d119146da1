// SPDX-License-Identifier: GPL-3.0-or-later
// The melody as a sound file: rendered offline through the speaker's
// synthesis, at 48 kHz, 16-bit mono, WAV or FLAC.
#ifndef PLAYBACK_SOUND_FILE_H
#define PLAYBACK_SOUND_FILE_H

#include <vector>

#include "platform/synth.h"
#include "score/melody_reader.h"

constexpr int soundRate = 48000;
// The file's level: the square's plateaus at a quarter of full scale.
constexpr double soundVolume = 0.25;

enum soundFormatEnum { SOUND_NONE, SOUND_WAV, SOUND_FLAC };

// The format a file name asks for by its extension (.wav, .flac, in either
// case), SOUND_NONE for any other name.
soundFormatEnum soundFormatOf(const char* name);

// The tones at rate, a stretch at a time: each starts on the sample of its
// start and lasts its exact length; a tone followed by silence has faded
// out by its end, and one followed by another tone goes straight on into
// it.  Rests are silent.
class toneStreamObj {
public:
    toneStreamObj(const std::vector<toneObj>& tones, int rate);
    virtual ~toneStreamObj() {}
    long total() const { return total_; }   // samples in all
    long left() const { return total_ - pos_; }
    // The next n samples (at most left()); returns how many were made.
    virtual long next(float* out, long n);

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
int saveSamples(const char* fn, soundFormatEnum format, toneStreamObj& samples);

// The melody from first at tempo, rendered and saved to fn in the format
// its name asks for.  Returns 0, 1 on failure.
int saveMelodySound(const char* fn, musicItem* first, unsigned tempo);

#endif
