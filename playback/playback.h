// SPDX-License-Identifier: GPL-3.0-or-later
// Playback's hooks for the application.
#ifndef PLAYBACK_PLAYBACK_H
#define PLAYBACK_PLAYBACK_H

// Called while playing with the window index of the value that sounds, each
// time it changes; WI_NOT_DRAWN (staff/staff_view.h) when the sounding value
// is not drawn, and once more with WI_NOT_DRAWN when playback ends.  The
// application shows its item indicator.
extern void (*playingItem)(unsigned char windowIndex);

struct readEventObj;

// Called as each value of the reading (a note or a rest) begins to play,
// before the speaker is set; null when nothing watches (the timing benchmark
// watches the moments).
extern void (*valueBegins)(const readEventObj& e);

#endif
