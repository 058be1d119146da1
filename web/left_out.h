// SPDX-License-Identifier: GPL-3.0-or-later
// What a format left out of this build says when it is asked for.
#ifndef WEB_LEFT_OUT_H
#define WEB_LEFT_OUT_H

// Shows "<what> is not in this build." in a box (once a run for each
// format) and on the error output; returns 1, the failure the caller reports.
int leftOut(const char* what);

#endif
