// SPDX-License-Identifier: GPL-3.0-or-later
// mzk wav IN.MZK OUT [--tempo N] [--instrument NAME]: the melody rendered
// through the speaker's synthesis or on a sampled instrument into OUT.wav or
// OUT.flac (48 kHz, 16-bit mono).
#include "tools/mzk_sound.h"

#include <cstdio>
#include <new>

#include "platform/alloc_failure.h"
#include "playback/sound_file.h"
#include "score/items.h"
#include "tools/mzk_call.h"
#include "tunefile/tune_file.h"

int mzkWav(const mzkCall& call)
{
    unsigned bpm = call.tempo ? call.tempo : 180;   // the editor's tempo at start-up
    const char* out = call.out;
    if (soundFormatOf(out) == SOUND_NONE) {
        std::fputs("mzk: the output's name must end in .wav or .flac\n", stderr);
        return 2;
    }
    musicItem* first = loadMelody(call.in);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    if (call.instrument > 0 && !plat::soundFontPath()) {
        delete first;
        std::fputs("No instrument sounds are installed.\n", stderr);
        return 1;
    }
    int r;
    ALLOC_TRY {
        r = saveMelodySound(out, first, bpm, call.instrument > 0 ? call.instrument : 0);
    } ALLOC_CATCH {
        r = 1;      // memory that ran out is a file not written
    }
    delete first;
    if (r != 0) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}
