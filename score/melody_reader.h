// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of a melody: what its items mean, in order.  Playback, the
// offline sound, and every exporter walk the melody through this reader, so
// that what is heard, exported and shown can never disagree.
//
// The rules it carries:
// - the key in force starts as C major and 4/4 at the melody's head, whatever
//   the window shows; key and time changes take effect where they stand;
// - accidentals hold to the next bar line, per letter (as the accidental rules
//   give), and a bar line resets them to the key;
// - a note after a tie sounds the pitch of the note before it, across bar
//   lines, whatever accidentals the bar line has reset.
//
// A reading may also start inside the melody, with the key and time in force
// there (the staff draws its window from the window start that way), and may
// be taken one item at a time, accidentals and ties included (drawing needs
// each one).
#ifndef SCORE_MELODY_READER_H
#define SCORE_MELODY_READER_H

#include <vector>

#include "score/items.h"

enum readKindEnum : unsigned char { RKnote, RKrest, RKkey, RKtime, RKbar };

// One event of the reading.  Accidental and tie items yield no event of their
// own: they are folded into the notes they belong to.
struct readEventObj {
    readKindEnum kind;
    musicItem* item;          // the item the event comes from
    unsigned index;           // its position in the chain (0 for the head)
    unsigned long at;         // f256 from the melody's start where it begins

    // Notes and rests.
    unsigned f256;            // length
    timeExpEnum timeExp;
    unsigned dots;
    bool tieNext;             // a tie joins it to the next value
    bool tiedFrom;            // a tie joins it to the value before

    // Notes: the written spelling and the sounding pitch.
    pitchEnum letter;
    unsigned octave;
    bool hasShown;            // an accidental item stands directly before it
    accEnum shown;            // that accidental (when hasShown)
    accEnum alter;            // the accidental it sounds with
    int key;                  // sounding pitch as a MIDI key number (60 = C4)
    unsigned hz;              // its frequency, as the speaker plays it

    // Key changes, time changes and bar lines.  sharps, bpm and nwb hold the
    // key and time in force for every event (for a change, the new ones);
    // sharpsBefore the key in force before the event's item.
    int sharps;               // key: sharps, negative for flats
    int sharpsBefore;
    unsigned bpm, nwb;        // time
    unsigned thick;           // bar line style
};

// Length in ms of a note or rest event at tempo, in the beat of the time in
// force: the same integer arithmetic as an item's length(tempo).
unsigned long eventMs(const readEventObj& e, unsigned tempo);

// MIDI key number of a letter, octave and alteration (C4 = 60).
int keyNumber(pitchEnum letter, unsigned octave, accEnum alter);

class melodyReadObj {
public:
    explicit melodyReadObj(musicItem* first);
    // A reading from item from (at chain position index) in the key of sharps
    // and the time bpm / nwb, accidentals as the key gives them.
    melodyReadObj(musicItem* from, unsigned index, int sharps, unsigned bpm, unsigned nwb);
    virtual ~melodyReadObj() {}
    // The next event; 0 at the end of the melody.
    virtual int next(readEventObj& e);
    // The next item alone: 1 with its event; 2 for an accidental or a tie,
    // with e.item, e.index, e.sharps, e.sharpsBefore, e.bpm and e.nwb set
    // (the key and time in force); 0 at the end of the melody.
    int step(readEventObj& e);

    // Reading state, for callers that look at it between events.
    int sharps;               // key in force
    unsigned bpm, nwb;        // time in force
    accEnum acc[7];           // accidental in force per letter (index letter - 1)

private:
    musicItem* it;
    unsigned idx;
    unsigned long pos;
    int tieKey;               // sounding key carried by a tie, -1 for none
    accEnum tieAlter;
    unsigned tieHz;
    bool tieRest;             // a tie carries a rest into the next value
    musicItem* shownAcc[7];   // accidental items directly before, per letter
};

// One tone of playback: a note (a run of tied notes counts once, with the
// summed length) or a rest (hz 0), with its place in the timetable.
struct toneObj {
    unsigned hz;              // 0 for silence
    int key;                  // the MIDI key number of a note
    unsigned long startMs;    // from the start of the melody
    unsigned long ms;         // length at the tempo
    unsigned index;           // chain position of the item that starts it
    musicItem* item;
};

// Every tone of the melody at tempo (beats per minute of the time signature's
// beat), in order.
void melodyTones(musicItem* first, unsigned tempo, std::vector<toneObj>& out);

#endif
