// Playback's hooks for the application.
#ifndef PLAYBACK_PLAYBACK_H
#define PLAYBACK_PLAYBACK_H

// Called while playing with the window index of the value that sounds, each
// time it changes; 253 when the sounding value is not drawn, and once more
// with 253 when playback ends.  The application shows its item indicator.
extern void (*playingItem)(unsigned char windowIndex);

#endif
