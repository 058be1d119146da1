// SPDX-License-Identifier: GPL-3.0-or-later
// What the importers share: a melody built value by value, barred as it is
// built (as automatic barring bars it, but with pieces down to a 128th, so
// that no length changes where a value crosses a bar line), with accidental
// items where the melody's own bars need them and ties checked; and what the
// exporters share: exact lengths and the signatures' names.
#ifndef INTERCHANGE_BUILD_H
#define INTERCHANGE_BUILD_H

#include <functional>
#include <string>
#include <vector>

#include "interchange/formats.h"
#include "score/melody_reader.h"
#include "score/notation.h"

// Lengths are counted in units of 1/16384 of a whole note, in which every
// value the model holds (up to seven dots on a 128th) is a whole number.
const unsigned long unitsPerWhole = 16384;

// Exact length of a value in units.
unsigned long valueUnits(unsigned timeExp, unsigned dots);

// Longest value the importers take whole (sixteen whole notes); a longer one
// is cut to it and counted as rounded.
const unsigned long maxValueUnits = 16 * unitsPerWhole;

class melodyBuildObj {
public:
    melodyBuildObj();
    virtual ~melodyBuildObj();

    // A key or time change.  Between tied notes one that changes nothing is
    // left out, so that the tie holds; one that changes something ends the
    // tie, which the model cannot carry over it, and the tie is counted.
    // minor says the signature's minor key is meant.
    void key(int sharps, bool minor = false);
    void time(unsigned bpm, unsigned nwb);
    // A bar line of the file, with the repeat marks of barMarkEnum (start,
    // end, or both).  It stands where the melody's bars end (taking the
    // place of the plain one that automatic barring puts there), at the head
    // or after another bar line; a styled or marked one also ends a short
    // bar.  A plain one inside a bar is left out, as automatic barring leaves
    // it out.  Marks given directly after a bar line join it (an end repeat
    // and then a start repeat make one bar line repeating both ways).  The
    // melody's first bar line after a short first bar ends the pickup: it is
    // marked so, and the bars after it are measured from it; unless asStated
    // (a bar line the file states exactly), when it is as the marks say.
    void bar(unsigned thick, unsigned marks = 0, bool asStated = false);

    // An ending taken on the passes of the bit mask passes (bit 0 for the
    // first time through), from the start of the bar in hand, until
    // endingStop (or the next ending, or the melody's end).  It stops with
    // the bar line just given, or with the bar in hand.  An ending the
    // melody cannot hold is left out and counted: one of no pass or of a pass
    // after the eighth, one that starts inside a bar of the file's own bars.
    void ending(unsigned passes);
    void endingStop();

    // A tuplet: the values after it, until tupletEnd, play n in the time of
    // m.  Their lengths are given as they play (len of note and rest).  The
    // group is held as the model holds tuplets (n 2 to 9, m 1 to 9) when its
    // values are each a value of the model as written and together make n of
    // one plain value, and it fits the bar it stands in; otherwise its values
    // are rounded as other lengths are, and counted.  With base (a
    // timeExpEnum) the group also ends by itself once its values make n of
    // base.  A tuplet, a bar line, a key, a time or an ending ends the group
    // in hand.  tupletNested says a tuplet starts inside the group in hand:
    // the whole group is rounded, counted once as a nested tuplet.
    void tuplet(unsigned n, unsigned m, int base = -1);
    void tupletEnd();
    void tupletNested();
    bool inTuplet() const { return groupOpen; }

    // A chord symbol and a lyric syllable (flags of lyricFlagEnum) of the
    // next rest or note.  A text the model cannot hold as it stands is
    // cleaned and cut to fit (fitText), and counted; one with nothing left,
    // a second one for the same value, or one that no value follows, is left
    // out and counted.
    void chord(const std::string& text);
    void lyric(const std::string& text, unsigned flags);
    // A note of len units, spelled letter and octave, sounding with alter.
    // shown asks for an accidental item even where the key and the bar give
    // the same.  Accidentals are decided against the melody's bars, not the
    // file's: a sign the file's bar carries is restated after a bar line that
    // the file does not have, and cancelled where a bar line of the file is
    // left out.  A tie to the next note is kept when that note is of the same
    // letter, octave and sound.
    //
    // Lengths are in units and may be fractions (tuplets, other programs'
    // timing): the builder keeps the exact time, and a value that is no
    // single value of the model, or does not start in step with it, ends at
    // the nearest 128th; the melody's own values pass unchanged.
    void note(double len, pitchEnum letter, unsigned octave, accEnum alter, bool shown, bool tieNext);
    void rest(double len);
    // A rest (isRest) or note as rest() and note() place it; stray says it
    // belongs to a tuplet of the file that a bar line has already ended: it
    // is rounded as other lengths are, and counted once as a tuplet value.
    void value(bool isRest, double len, pitchEnum letter, unsigned octave, accEnum alter, bool shown, bool tieNext,
               bool stray);
    // An accidental item of its own, where no note follows it directly.
    void accidental(accEnum a, pitchEnum letter, unsigned octave);

    int sharps() const { return keySharps; }
    bool minor() const { return keyMinor; }
    bool empty() const { return !head; }

    // The finished melody: ties checked, barred from its head (4/4 until its
    // first time signature), a full last bar closed; the builder gives it up.
    musicItem* finish();

    // While set, the file's bar lines stand as they are (ABC's, which a
    // reader shows as the file has them): none is added or left out, no
    // value is cut where a bar ends, and the melody is not barred again.
    bool ownBars = false;

    // While set, the melody ends as it stands: a full last bar is not closed
    // with a bar line (MusicXML's last measure stating none).
    bool openEnd = false;

    importCountsObj counts;

private:
    // While set, rounding is not counted (it is counted as a tuplet).
    bool quiet = false;
    // A call made while a tuplet group is open, kept until the group ends.
    struct callObj {
        enum { Cnote, Crest, Cacc, Cchord, Clyric } kind;
        double len;
        pitchEnum letter;
        unsigned octave;
        accEnum alter;
        bool shown, tieNext;
        std::string text;
        unsigned flags;
    };
    void add(musicItem* m);
    bool grouping() const { return groupOpen && !replaying; }
    // The group's calls placed: as a held tuplet, or rounded.
    void closeGroup();
    bool groupHolds(unsigned& base, unsigned& played);
    // The chord symbol and syllable waiting for the value about to be placed.
    void placeMarks();
    void keep(const callObj& c);
    void unlink(musicItem* before, musicItem* it);
    void dropTie();
    void tieBreaks();
    // The values that make up len, appended; notes tied piece to piece.
    void values(double len, bool isNote, pitchEnum letter, unsigned octave);
    // len units laid into the bars: a single value (te >= 0) whole where it
    // fits, else pieces, cut where a bar ends; notes tied piece to piece.
    void lay(unsigned long len, bool isNote, pitchEnum letter, unsigned octave, int te, unsigned dots);
    // The bar line that ends a full bar, unless the file gave it already.
    void dueBar();
    void placeBar(unsigned thick, unsigned marks = 0);

    musicItem* head;
    musicItem* last;
    accEnum acc[7];
    int keySharps;
    // A tie waits for the value it joins: the item before it, and the sound
    // of the note it carries.
    musicItem* tieAfter;
    bool tieRest;
    pitchEnum tieLetter;
    unsigned tieOctave;
    accEnum tieAlter;
    unsigned long items;
    double exactAt;           // the exact time so far, in units
    unsigned long placedAt;   // the time the values placed so far take
    // The melody's bars as automatic barring counts them, in 256ths.
    unsigned timeBpm = 0;     // the time signature in force, 0/0 for none
    unsigned timeNwb = 0;
    unsigned barLen;          // the bar of the time in force
    unsigned fill;            // what the bar holds so far
    bool barFull;             // a bar line is due before what comes next
    bool keyMinor = false;
    unsigned barsPlaced = 0;  // bar lines placed so far
    barLineObj* pickupBar = nullptr;  // the one after a short first bar
    double barStartAt = 0;    // the exact time where the first bar starts

    // Endings: the one open, the item before it, and the bar lines placed
    // since it.
    endingObj* openEnding = nullptr;
    musicItem* beforeEnding = nullptr;
    unsigned endingBars = 0;

    // The tuplet group being gathered.
    bool groupOpen = false;
    bool replaying = false;
    bool groupNested = false;
    bool member = false;      // the values placed now are a held group's members
    unsigned groupN = 0, groupM = 0;
    int groupBase = -1;
    double groupWritten = 0;  // written length of its values so far, in units
    std::vector<callObj> calls;

    // Marks waiting for the next value.
    chordSymbolObj* waitingChord = nullptr;
    lyricObj* waitingLyric = nullptr;
};

// A text for a chord symbol or lyric syllable of at most max characters
// (chordTextMax, lyricTextMax): the letters of Latin-1 and UTF-8 with signs
// lose them (é to e), spaces and other characters no text holds are left
// out, and what remains is cut to max.  0 when text fits as it stands, 1
// when out differs from it, 2 when nothing is left.
int fitText(const std::string& text, unsigned max, std::string& out);

// Key names of the major key with this many sharps: "D", "Bb", "F#".
std::string majorKeyName(int sharps);

// The nearest power of two to n (1 to 128): the beat a format can state.
unsigned nearestPowerOfTwo(unsigned n);

// Spelling of a MIDI key in a key: letter, octave and alteration, black keys
// as flats in flat keys and as sharps otherwise.
void spellKey(int midiKey, int sharps, pitchEnum& letter, unsigned& octave, accEnum& alter);

// Reads MusicXML as it streams by: next fills buf with at most cap bytes and
// returns how many, 0 at the end or -1 for a fault.  As readMusicXml.
int readMusicXmlStream(const std::function<long(char* buf, size_t cap)>& next, importResultObj& r);

// The events of a melody's reading in order: what every exporter walks.
// False when there is none.
bool readAll(musicItem* first, std::vector<readEventObj>& ev);

#endif
