// SPDX-License-Identifier: GPL-3.0-or-later
// Which eighths and shorter notes are joined by a beam: the groups follow
// the time signature's beats (quarters in 2/4, 3/4 and 4/4, where four
// eighths may also fill half a bar; dotted quarters in 6/8, 9/8 and 12/8;
// halves in 2/2), and a rest, a longer value or a bar line ends a group.
#ifndef ENGRAVE_BEAMING_H
#define ENGRAVE_BEAMING_H

#include <vector>

// One value of a bar, as beaming sees it.
struct beamSlotObj {
    unsigned long pos;   // f256 from the start of the bar
    unsigned f256;       // length
    unsigned timeExp;    // its note value (3 an eighth)
    unsigned dots;
    bool note;           // a note (a rest breaks beams)
    bool breakBefore;    // something between it and the value before (a bar line, a change)
};

// The length of a beam group in f256 for the time bpm / nwb.
unsigned beamGroupLength(unsigned bpm, unsigned nwb);

// For each slot, the number of its beam group (slots of one group are
// consecutive and share it), or -1 for a value without a beam.
void beamGroups(const std::vector<beamSlotObj>& slots, unsigned bpm, unsigned nwb, std::vector<int>& group);

#endif
