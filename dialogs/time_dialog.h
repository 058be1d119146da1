// SPDX-License-Identifier: GPL-3.0-or-later
// The time-signature dialog: six presets and a typed signature.
// It saves the screen under itself, draws at its fixed place, polls the
// mouse (and the keyboard) and puts the screen back when it closes.
#ifndef DIALOGS_TIME_DIALOG_H
#define DIALOGS_TIME_DIALOG_H

#include "score/items.h"

// The time-signature dialog: a preset or a typed signature.  Returns a new,
// unlinked item that the caller owns; null when cancelled, when the lower
// number is refused by pow2, or when the dialog cannot open.
timeChangeObj* selectTime();

// 1 when x is accepted as the lower number of a time signature, else 0.
int pow2(unsigned char x);

#endif
