// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument dialog: the voice the melody plays in, the speaker or one
// of the sampled instruments, chosen by stepping through their names.  It
// saves the screen under itself, polls the mouse (and Enter and Esc) and
// puts the screen back when it closes.
#ifndef DIALOGS_INSTRUMENT_DIALOG_H
#define DIALOGS_INSTRUMENT_DIALOG_H

// The dialog on the instrument at index current of the list: the index
// chosen, or -1 when cancelled (or when it cannot open).  When sounds is
// false (no sound font is installed) it says so and gives 0, the speaker.
int chooseInstrument(int current, bool sounds);

// What the dialog says when there are no instrument sounds.
extern const char* const noInstrumentSounds;

#endif
