// SPDX-License-Identifier: GPL-3.0-or-later
// The score items of a tune, the chain they form and the musical rules that
// work on it.
//
// A tune is one singly linked chain of items in reading order.  An item owns
// its successor: destroying an item destroys the whole rest of the chain
// (without recursion, so chains of any length can be released).  To destroy a
// single item, unlink it and clear its Pnext first; delAfter does exactly that.
//
// The items are the melody's data and rules alone: the staff draws them and
// playback plays them, each by the item's kind.
#ifndef SCORE_ITEMS_H
#define SCORE_ITEMS_H

#include <cstddef>
#include <iosfwd>
#include <new>

#include "score/kinds.h"
#include "score/values.h"

class barLineObj;

// ---------------------------------------------------------------------------
// musicItem: the base of every item.
class musicItem {
public:
    musicItem* Pnext;

    constexpr musicItem() : Pnext(nullptr) {}
    musicItem(const musicItem&) = default;
    musicItem& operator=(const musicItem&) = default;
    virtual ~musicItem();              // destroys every item after this one

    // Virtual operations, in slot order.
    virtual classType type() = 0;                   // the item's kind
    virtual void fileWrite(std::ostream& out) = 0;  // append the tune-file record

    musicItem* next() { return Pnext; }

    // Items are made in the item pool (score/item_pool.h), in the order in
    // which they are made.
    static void* operator new(std::size_t n);
    static void* operator new(std::size_t n, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t n) noexcept;

    // Chain operations.  Positions count from this item (position 0).
    unsigned numItems();                    // items from here to the end, this one included
    musicItem* operator[](unsigned n);      // the item n positions on; null past the end
    musicItem* getLast();
    barLineObj* nextBar();                  // first bar line after this one; null when none
    unsigned char numToBar();               // items before the next bar line or the end (255 at most)
    musicItem* prev(musicItem* first);      // predecessor in the chain from first; null when none
    void remapBars();                       // rebuild every bar line's back link from here
    void insAfter(musicItem* n);            // link the whole chain n in after this item
    void repAfter(musicItem* n);            // replace the successor by the single item n
    void delAfter();                        // unlink and destroy the successor
    void delAfter(unsigned n);              // unlink and destroy the n items after this one
    musicItem* cut(unsigned n);             // unlink the n items after this one, as a chain

    // Automatic bar lines from this item (a bar start) to the end; returns
    // the number of changes.  The time signature in force here must be in
    // current_time.
    int autoBar(musicItem* first, unsigned& numNotes);

    // Merges every run of rests and of tied notes from here to the end;
    // returns the number of runs merged.
    int consolidateTies(unsigned& numNotes);
};

// ---------------------------------------------------------------------------
// restObj: a rest; the base of noteObj.
class restObj : public musicItem {
public:
    timeExpEnum time_exp : 4;
    unsigned dots : 3;

    restObj();
    restObj(timeExpEnum t, unsigned char dots);
    explicit restObj(std::istream& in);     // reads time_exp and dots

    classType type() override;
    void fileWrite(std::ostream& out) override;
    // Cuts the item so that f of it lies before a new plain bar line, which
    // is returned; numNotes is raised by the number of items inserted.
    virtual barLineObj* split(unsigned f, musicItem* first, unsigned& numNotes);
    // Merges the run that starts here; returns the item after the run.
    virtual musicItem* crunch(unsigned& numNotes);

    timeExpEnum getTimeExp() { return time_exp; }
    void setTimeExp(timeExpEnum t) { time_exp = t; }
    unsigned getDots() { return dots; }
    void setDots(unsigned d) { dots = d; }
    void addDot() { dots = dots + 1; }      // a seventh dot is followed by none

    unsigned getf256();                     // duration in 256ths of a whole note
    unsigned setf256(unsigned f);           // largest value not above f; returns the rest of f
    unsigned long length(unsigned tempo);   // duration in ms at tempo, in the beat of current_time

    // The work of split without setting the new bar line's back links.
    barLineObj* splitPieces(unsigned f, unsigned& numNotes);
    // The work of crunch; merged is set when the run was reshaped (a run that
    // cannot be expressed exactly by its own items is left as it is).
    musicItem* crunchRun(unsigned& numNotes, bool& merged);
};

// ---------------------------------------------------------------------------
// noteObj: a note of one letter and octave.
class noteObj : public restObj {
public:
    pitchEnum pitch : 4;
    unsigned octave : 4;

    noteObj();
    noteObj(char level, timeExpEnum t, unsigned dots);
    noteObj(pitchEnum p, timeExpEnum t, unsigned dots, unsigned octave);
    explicit noteObj(std::istream& in);     // reads time_exp, dots, pitch and octave

    classType type() override;
    void fileWrite(std::ostream& out) override;
    barLineObj* split(unsigned f, musicItem* first, unsigned& numNotes) override;
    musicItem* crunch(unsigned& numNotes) override;

    pitchEnum getPitch() { return pitch; }
    void setPitch(pitchEnum p) { pitch = p; }
    unsigned getOctave() { return octave; }
    void setOctave(unsigned o) { octave = o; }
    char level() { return char(7 * octave + (pitch - 1)); }

    // Frequency in hertz of the note's letter and octave altered by acc.
    unsigned getFreq(accEnum acc);
};

// ---------------------------------------------------------------------------
// timeChangeObj: a time signature of bpm beats of 1/nwb.
class timeChangeObj : public musicItem {
public:
    unsigned char bpm;
    unsigned char nwb;

    constexpr timeChangeObj(unsigned b = 4, unsigned n = 4)
        : bpm((unsigned char)b), nwb((unsigned char)n) {}
    explicit timeChangeObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;

    unsigned getBpm() { return bpm; }
    unsigned getNwb() { return nwb; }
    void set(unsigned b, unsigned n) { bpm = (unsigned char)b; nwb = (unsigned char)n; }
    unsigned m256();                        // bar length: bpm * 256 / nwb (0 when nwb is 0)
};

// ---------------------------------------------------------------------------
// keyChangeObj: a key signature; negative sharps count flats.
class keyChangeObj : public musicItem {
public:
    signed int sharps : 4;
    unsigned minor : 1;     // the minor key of the signature is meant

    constexpr keyChangeObj(char s = 0) : sharps(s), minor(0) {}
    explicit keyChangeObj(std::istream& in);
    keyChangeObj(std::istream& in, bool minorRecord);   // the record of a major or a minor key

    classType type() override;
    void fileWrite(std::ostream& out) override;

    void set(char s) { sharps = s; }
    operator char() { return (char)sharps; }

    accEnum noteAcc(pitchEnum p);           // sharp, flat or natural for letter p
    pitchEnum keyNameNote();                // tonic of the major key
    accEnum keyNameAcc();
    void setAccSet(accEnum* aSet);          // aSet[letter - 1] = the key's accidental
    pitchEnum tonicNote();                  // tonic of the key meant: major or minor
    accEnum tonicAcc();
};

// ---------------------------------------------------------------------------
// accidentalObj: an explicit accidental before the notes it alters.
class accidentalObj : public musicItem {
public:
    accEnum acc : 4;
    pitchEnum pitch : 4;
    unsigned octave : 4;

    accidentalObj(accEnum a, char level);
    accidentalObj(accEnum a, pitchEnum p, unsigned char octave);
    explicit accidentalObj(std::istream& in);

    classType type() override;
    void fileWrite(std::ostream& out) override;

    accEnum getAcc() { return acc; }
    void setAcc(accEnum a) { acc = a; }
    pitchEnum getPitch() { return pitch; }
    void setPitch(pitchEnum p) { pitch = p; }
    unsigned getOctave() { return octave; }
    void setOctave(unsigned o) { octave = o; }
    char getLvl() { return char(7 * octave + (pitch - 1)); }
    void setLvl(char level);

    void setAccSet(accEnum* aSet);          // aSet[pitch - 1] = acc
};

// ---------------------------------------------------------------------------
// barLineObj: a bar line.  thick: bit 0 first stroke thick, bit 1 a second
// stroke follows, bit 2 second stroke thick.  Style 0 is the plain bar line
// of automatic barring.  marks holds barMarkEnum bits: repeat signs, and the
// end of a pickup, from which automatic barring measures the bars after it.
//
// The back link is the data member prev; it hides the chain operation
// prev(first), which is reached through a musicItem pointer.
class barLineObj : public musicItem {
public:
    unsigned thick : 3;
    unsigned marks : 3;
    musicItem* prev;    // previous bar line, or the chain's first item; never stored

    barLineObj(unsigned char thick, unsigned char marks = 0);
    explicit barLineObj(std::istream& in);
    barLineObj(std::istream& in, unsigned& markByte);   // the record of a marked bar line

    classType type() override;
    void fileWrite(std::ostream& out) override;

    unsigned howThick() { return thick; }
    void insAdj(musicItem* first);          // after this bar line was linked in
    void delAdj();                          // before this bar line is unlinked
};

// ---------------------------------------------------------------------------
// tieObj: a tie between the two rests or notes around it.
class tieObj : public musicItem {
public:
    tieObj() {}

    classType type() override;
    void fileWrite(std::ostream& out) override;
};

// ---------------------------------------------------------------------------
// Free functions.
musicItem* _typeSwitch(musicItem* from);    // a copy of one item (links included); null for null
musicItem* copyList(musicItem* list);       // a copy of the whole chain
void checkTies(musicItem* iter);            // removes every tie after iter that joins nothing
char getChromatic(pitchEnum pitch, accEnum acc);    // chrmSc[pitch - 1] + acc + 10
void resetAccSet();                         // every entry of accSet natural

// ---------------------------------------------------------------------------
// Globals of a walk through the chain.  Drawing and playing read none of
// them: they take the key, time and accidentals in force at an item from the
// reading of the melody (score/melody_reader.h).
//
// current_key and current_time are the key and time in force where the
// staff's window ends, which the signature and transposition dialogs offer;
// current_time is also the time in force for automatic bar lines and
// length().  accSet is the accidentals of a walk of resetAccSet and getAccSet.
extern keyChangeObj current_key;    // only sharps is used
extern timeChangeObj current_time;  // only bpm and nwb are used
extern accEnum accSet[7];           // accidental in force per letter, index pitch - 1
extern pitchEnum clefFD;            // clef offset: D (2) treble, F (4) bass
extern unsigned tempo;              // playback tempo, beats per minute

// accSet indexed by letter: getAccSet[p] is accSet[p - 1].
struct accSetByPitch {
    accEnum& operator[](unsigned p) const;
};
extern const accSetByPitch getAccSet;

// User-visible messages of the model ("Unable to bracket measure correctly.")
// go through this hook.  The application points it at its message box; the
// default prints the text and a new line on standard error.
typedef void (*musicMessageHook)(const char* text);
extern musicMessageHook musicMessage;
void musicMessageStderr(const char* text);
void showMusicMessage(const char* text);    // calls the hook when it is set

#endif
