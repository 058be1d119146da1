// SPDX-License-Identifier: GPL-3.0-or-later
// mzk wav: the melody as a sound file.  Takes the parsed call; 2 means a
// call it cannot carry out, said in one line.
#ifndef TOOLS_MZK_SOUND_H
#define TOOLS_MZK_SOUND_H

struct mzkCall;

int mzkWav(const mzkCall& call);   // IN.MZK OUT [--tempo N] [--instrument NAME]

#endif
