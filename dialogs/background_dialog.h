// SPDX-License-Identifier: GPL-3.0-or-later
// The chooser of the desktop's fill pattern or colour.  It answers the
// mouse alone.
#ifndef DIALOGS_BACKGROUND_DIALOG_H
#define DIALOGS_BACKGROUND_DIALOG_H

// The background chooser: cf 1 picks a fill pattern (1 to 11), cf 0 a
// colour (0 to 15).  Returns 0 when the chooser cannot open.
char cf_select(char cf);

#endif
