// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument the editor plays in, kept in the settings between runs.
#ifndef APP_INSTRUMENT_SETTING_H
#define APP_INSTRUMENT_SETTING_H

// The setting: the General MIDI program of the instrument plus one, 0 for
// the speaker.
extern const char* const SETTING_INSTRUMENT;

// The instrument of the settings becomes the chosen one (the speaker when
// the settings name none, or when no sound font is installed); its sound
// font is loaded, so that the first Play sounds at once.
void loadInstrumentSetting();

// The instrument dialog; what it chooses plays from now on and is kept.
void chooseAndKeepInstrument();

#endif
