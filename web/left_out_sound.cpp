// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files where libsndfile is not in the build: a .wav or .flac is
// recognised, and writing it fails, saying why.
#include <cstring>
#include <strings.h>

#include "playback/sound_file.h"
#include "web/left_out.h"

soundFormatEnum soundFormatOf(const char* name)
{
    std::size_t n = name ? std::strlen(name) : 0;
    if (n > 4 && !strcasecmp(name + n - 4, ".wav"))
        return SOUND_WAV;
    if (n > 5 && !strcasecmp(name + n - 5, ".flac"))
        return SOUND_FLAC;
    return SOUND_NONE;
}

// The live playback's timetable for the instrument, as in sound files.
std::vector<plat::NoteMark> noteTimetable(const std::vector<toneObj>& tones)
{
    std::vector<plat::NoteMark> ev;
    for (const toneObj& t : tones) {
        if (t.hz == 0 || t.ms == 0)
            continue;
        ev.push_back({t.startMs, t.key, true});
        ev.push_back({(unsigned long long)t.startMs + t.ms, t.key, false});
    }
    return ev;
}

int saveSamples(const char*, soundFormatEnum, sampleStreamObj&) { return leftOut("WAV and FLAC sound files"); }

int saveMelodySound(const char*, musicItem*, unsigned, int) { return leftOut("WAV and FLAC sound files"); }
