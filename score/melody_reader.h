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
//
// Tuplets: the members of a group play m / n of their written length; every
// start and length is also given exactly, in units (score/values.h), and
// the reading in f256 rounds down within a group.  Chord symbols and lyric
// syllables come with the rest or note they belong to; endings and the
// repeats of bar lines are followed by the played order (playedOrder).
#ifndef SCORE_MELODY_READER_H
#define SCORE_MELODY_READER_H

#include <vector>

#include "score/items.h"
#include "score/notation.h"

enum readKindEnum : unsigned char { RKnote, RKrest, RKkey, RKtime, RKbar };

// One event of the reading.  Accidental and tie items yield no event of their
// own: they are folded into the notes they belong to.
struct readEventObj {
    readKindEnum kind;
    musicItem* item;          // the item the event comes from
    unsigned index;           // its position in the chain (0 for the head)
    unsigned long at;         // f256 from the melody's start where it begins
    unsigned long atUnits;    // the same exactly, in units

    // Notes and rests.
    unsigned f256;            // written length
    unsigned long units;      // length played, in units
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

    // Notes and rests: the tuplet they are members of (tupletN 0 for none),
    // and the chord symbol and lyric syllable they carry (null for none).
    tupletObj* tuplet;
    unsigned tupletN, tupletM;
    bool tupletFirst, tupletLast;   // the group's first and last member
    unsigned long tupletAt;         // units from the group's start
    chordSymbolObj* chord;
    lyricObj* lyric;

    // Key changes, time changes and bar lines.  sharps, bpm and nwb hold the
    // key and time in force for every event (for a change, the new ones);
    // sharpsBefore the key in force before the event's item.
    int sharps;               // key: sharps, negative for flats
    int sharpsBefore;
    unsigned bpm, nwb;        // time
    unsigned thick;           // bar line style
    unsigned marks;           // bar line: barMarkEnum bits
    bool minor;               // key: the minor key is meant

    // The played order (playedOrder): the time through the repeat, 1 for
    // the first (and for music outside any repeat).
    unsigned pass;
};

// Length in ms of a note or rest event at tempo, in the beat of the time in
// force: the same integer arithmetic as an item's length(tempo).  The members
// of a tuplet take the milliseconds between their start and end in the
// group, so that a whole group lasts as the plain value it stands for.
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
    // The next item alone: 1 with its event; 2 for an accidental, a tie,
    // an ending, a tuplet, a chord symbol or a lyric syllable, with e.item, e.index, e.sharps, e.sharpsBefore, e.bpm and e.nwb set
    // (the key and time in force); 0 at the end of the melody.
    int step(readEventObj& e);

    // Reading state, for callers that look at it between events.
    int sharps;               // key in force
    unsigned bpm, nwb;        // time in force
    accEnum acc[7];           // accidental in force per letter (index letter - 1)

private:
    musicItem* it;
    unsigned idx;
    unsigned long pos;        // units from the start
    tupletObj* group;         // the tuplet whose members are being read
    musicItem* groupLast;     // its last member
    bool groupFirst;          // no member of it has been read yet
    unsigned long groupAt;    // where its first member starts
    chordSymbolObj* chord;    // marks waiting for their value
    lyricObj* lyric;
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

// Every event of next() in the order the music is played: the music as
// written, each repeat taken again from its start-repeat bar line (or from
// after the last repeat ended, or the head), each ending taken on the passes
// it names and passed over on the others.  A repeat without endings is played
// twice; with endings, as many times as its endings name.  at and atUnits
// are the times as played; pass tells the time through the repeat.  Where
// the music jumps, a tie joins the values on either side of the jump only
// when the one is tied on and the other tied from the same sound.
void playedOrder(musicItem* first, std::vector<readEventObj>& out);

// Every tone of the melody at tempo (beats per minute of the time signature's
// beat), in the order they are played (playedOrder).
void melodyTones(musicItem* first, unsigned tempo, std::vector<toneObj>& out);

#endif
