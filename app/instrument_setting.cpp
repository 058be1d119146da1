// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instrument_setting.h"

#include "app/settings.h"
#include "dialogs/instrument_dialog.h"
#include "platform/devices.h"
#include "platform/instrument_synth.h"
#include "playback/instruments.h"

// Restores the playing instrument from the settings and saves a new choice, converting between
// chosenInstrument, an index into the instruments list, and the stored program number plus one.
const char* const SETTING_INSTRUMENT = "instrument";

void loadInstrumentSetting()
{
    int v = settingGet(SETTING_INSTRUMENT, 0);
    // A stored 41 asks for program 40; 0 or a value outside 1 to 128 gives the speaker.
    chosenInstrument = v >= 1 && v <= 128 ? nearestInstrument(v - 1) : 0;
    if (chosenInstrument > 0) {
        const char* font = plat::soundFontPath();
        // The setting itself is not rewritten, so it counts again in a run that finds a sound
        // font.
        if (!font)
            chosenInstrument = 0;
        else
            instrument_open(font, instruments[chosenInstrument].program);
    }
}

void chooseAndKeepInstrument()
{
    const char* font = plat::soundFontPath();
    int i = chooseInstrument(font ? chosenInstrument : 0, font != nullptr);
    if (i < 0 || !font)
        return;   // cancelled, or nothing to choose: the setting stays as it was
    chosenInstrument = i;
    if (i > 0)
        instrument_open(font, instruments[i].program);
    // Program 40 is stored as 41, which keeps 0 free for the speaker.
    settingSet(SETTING_INSTRUMENT, i > 0 ? instruments[i].program + 1 : 0);
}
