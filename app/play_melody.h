// SPDX-License-Identifier: GPL-3.0-or-later
// Playing the melody, from the play button or Space.  The first play of a
// run without a sound device says so in a box; the melody then plays on in
// silence, the item indicator going along.
#ifndef APP_PLAY_MELODY_H
#define APP_PLAY_MELODY_H

void playMelody();

#endif
