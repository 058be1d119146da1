// SPDX-License-Identifier: GPL-3.0-or-later
// The key dialog, with its preview staff and the names of the key, which
// Transpose... asks with too.  It answers the mouse alone.
#ifndef DIALOGS_KEY_DIALOG_H
#define DIALOGS_KEY_DIALOG_H

#include "score/kinds.h"

// The key dialog: the chosen number of sharps (-7 to 7, flats negative),
// 100 when cancelled, sharps unchanged when the dialog cannot open.  With
// minor given, the name box offers the two keys of the signature, the
// major one on its left and the minor one on its right, the one *minor
// says preselected; a click on either chooses it, and Ok sets *minor (1 for
// the minor key).  Without it the box names both keys ("Bb or Gm").
char newKey(char sharps, const char* title, unsigned* minor = nullptr);

// The key dialog's preview staff and names for key signature s: "Bb or Gm"
// for mode -1; for mode 0 (major) or 1 (minor) the two halves of the name
// box, "Bb major" and "G minor", the one meant filled in cyan and the other
// in the dialog's light cyan.
void showKey(char s, int mode = -1);

// The left edges and the top and bottom of the two halves of the name box.
enum keyModeBoxEnum { KM_MAJOR_X = 230, KM_MINOR_X = 320, KM_RIGHT_X = 410, KM_TOP = 168, KM_BOTTOM = 198 };

// One accidental of the preview at screen x; x advances by the icon's width.
void showAcc(accEnum a, pitchEnum p, unsigned& x);

#endif
