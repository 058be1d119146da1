// SPDX-License-Identifier: GPL-3.0-or-later
// The key dialog, with its preview staff and the names of the key, which
// Transpose... asks with too.  It answers the mouse alone.
#ifndef DIALOGS_KEY_DIALOG_H
#define DIALOGS_KEY_DIALOG_H

#include "score/kinds.h"

// The key dialog: the chosen number of sharps (-7 to 7, flats negative),
// 100 when cancelled, sharps unchanged when the dialog cannot open.
char newKey(char sharps, const char* title);

// The key dialog's preview staff and names for key signature s.
void showKey(char s);

// One accidental of the preview at screen x; x advances by the icon's width.
void showAcc(accEnum a, pitchEnum p, unsigned& x);

#endif
