// mzk wav IN.MZK OUT [--tempo N]: the melody rendered through the speaker's
// synthesis into OUT.wav or OUT.flac (48 kHz, 16-bit mono).
#include "tools/mzk_sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "playback/sound_file.h"
#include "score/items.h"
#include "tunefile/tune_file.h"

int mzkWav(int argc, char** argv)
{
    // argv: wav IN OUT [--tempo N]
    unsigned bpm = 180;   // the editor's tempo at start-up
    if (argc == 5 && !std::strcmp(argv[3], "--tempo")) {
        char* end = nullptr;
        long t = std::strtol(argv[4], &end, 10);
        if (!*argv[4] || *end || t < 1 || t > 9999) {
            std::fputs("The tempo must be a number from 1 to 9999.\n", stderr);
            return 2;
        }
        bpm = unsigned(t);
    } else if (argc != 3) {
        return 2;
    }
    const char* out = argv[2];
    if (soundFormatOf(out) == SOUND_NONE) {
        std::fputs("The output's name must end in .wav or .flac.\n", stderr);
        return 2;
    }
    musicItem* first = loadMelody(argv[1]);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    int r = saveMelodySound(out, first, bpm);
    delete first;
    if (r != 0) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}
