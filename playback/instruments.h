// SPDX-License-Identifier: GPL-3.0-or-later
// The voices a melody can be heard in: the speaker's square wave, and a few
// General MIDI instruments that suit a single line.
#ifndef PLAYBACK_INSTRUMENTS_H
#define PLAYBACK_INSTRUMENTS_H

struct instrumentObj {
    const char* name;   // as the dialog shows it
    int program;        // General MIDI program, 0 to 127; -1 for the speaker
};

constexpr int instrumentCount = 16;
extern const instrumentObj instruments[instrumentCount];   // the speaker first

// The program other programs are told the speaker's square wave is.
constexpr int speakerProgram = 80;   // Lead 1 (square)

// The index in the list of the instrument named name (in any case; a space
// may be written as "-" or "_", and the voice is also "Voice"); -1 for
// none.
int instrumentNamed(const char* name);

// The index of the instrument with General MIDI program p, or the nearest
// one: the same program, else the nearest of the same family of eight, else
// the one that stands in for that family.  A program out of range is the
// speaker.
int nearestInstrument(int program);

// The program to write to other formats for the instrument at index i.
int exportProgram(int i);

// The instrument chosen for this run (index in the list; 0, the speaker,
// until something chooses).  The editor keeps it in its settings.
extern int chosenInstrument;

#endif
