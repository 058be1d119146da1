// SPDX-License-Identifier: GPL-3.0-or-later
// Tunes in and out of other programs' formats: MIDI, MusicXML (plain and
// compressed), ABC and LilyPond.  A format is chosen by the file name's
// extension, in any case; every export is made in memory and written through
// the safe save, every import yields one melody (MusicXML, plain or
// compressed, is read as it streams by, the other formats whole).
#ifndef INTERCHANGE_FORMATS_H
#define INTERCHANGE_FORMATS_H

#include <cstdio>
#include <string>

#include "score/items.h"

// What an export is given besides the melody.
struct exportOptsObj {
    unsigned tempo = 180;     // beats per minute of the time signature's beat
    std::string title;
    bool bassClef = false;
    int program = -1;         // General MIDI program 0 to 127 the melody plays
                              // on; -1 for the speaker's square wave
};

// What an import had to leave out or round, by kind.
struct importCountsObj {
    unsigned voices = 0;      // notes and rests of other voices
    unsigned chordNotes = 0;  // notes under the top note of a chord
    unsigned tuplets = 0;     // values of tuplets the melody cannot hold as
                              // groups (their lengths rounded)
    unsigned nestedTuplets = 0;   // tuplets with a tuplet inside (rounded)
    unsigned graces = 0;      // grace notes
    unsigned lengths = 0;     // other lengths rounded to one the model holds
    unsigned repeats = 0;     // repeat signs the melody cannot hold (more
                              // times through than two, inside a bar)
    unsigned endings = 0;     // endings the melody cannot hold
    unsigned verses = 0;      // lyric syllables of verses after the first
    unsigned chords = 0;      // chord symbols of no value, or of no text
    unsigned syllables = 0;   // lyric syllables of no note, or of no text
    unsigned chordsCut = 0;   // chord symbols cut or cleaned to fit
    unsigned syllablesCut = 0; // lyric syllables cut or cleaned to fit
    unsigned modes = 0;       // keys of another mode than major or minor,
                              // written as their signature's major key
    unsigned parts = 0;       // MusicXML parts after the first
    unsigned drums = 0;       // MIDI notes of the drum channel
    unsigned cues = 0;        // cue notes, which take their time silent
    unsigned tunes = 0;       // ABC tunes after the first
    unsigned other = 0;       // items past the most a melody holds
    unsigned overlays = 0;    // notes and rests of voice overlays within a bar
    unsigned textLines = 0;   // lines of free text between the notes
    unsigned keySigns = 0;    // key signatures no key of the melody holds,
                              // written as accidentals on the notes
    unsigned ties = 0;        // ties over a key or time change
    bool any() const
    {
        return voices || chordNotes || tuplets || nestedTuplets || graces || lengths || repeats || endings ||
               verses || chords || syllables || chordsCut || syllablesCut || modes || parts || drums || cues ||
               tunes || other || overlays || textLines || keySigns || ties;
    }
    // What was left out, what was rounded and what was written otherwise,
    // in words, for the message box and the error output: "Left out: 12
    // chord notes, 2 repeat signs.", "Rounded: 3 tuplet values.", "Cut to
    // fit: 1 chord symbol.", "Written as accidentals: 1 key signature." and
    // "Written as major: 1 modal key." on lines of at most
    // textWidth characters (no new line at the end); empty when nothing was.
    std::string text() const;
    static const unsigned textWidth = 60;
};

struct importResultObj {
    musicItem* first = nullptr; // the melody; the caller owns it
    unsigned tempo = 0;         // the tempo the file states, 0 for none
    enum { clefUnstated, clefTreble, clefBass };
    int clef = clefUnstated;    // the clef the file states for the melody
    int program = -1;           // the General MIDI program (0 to 127) the file
                                // gives the melody, -1 for none
    importCountsObj counts;
};

// A format: its extension (upper case, with the dot), and its writer and
// reader, either of which may be missing.  A writer appends the file's bytes
// to out and one line to notes for every thing it had to change; it returns
// 0, or 1 when it cannot write the melody.  A reader returns 0 with the
// result filled in, or 1 for a file it cannot read; it may change the bytes
// as it reads them.  A format whose reader also reads a file as it streams
// by has readFile, which import uses instead: the file is never held whole.
struct formatObj {
    const char* ext;
    int (*write)(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);
    int (*read)(std::string& bytes, importResultObj& r);
    int (*readFile)(std::FILE* in, importResultObj& r) = nullptr;
};

// The format of file name fn by its extension; null for none (a tune file).
const formatObj* formatOf(const char* fn);

// Exports the melody to fn in the format of its extension: 0 written, 1 not
// (no such format, nothing to write, or the safe save failed).
int exportFile(const char* fn, musicItem* first, const exportOptsObj& o, std::string& notes);

// Imports fn by its extension: 0 with r filled in, 1 when it cannot be read.
int importFile(const char* fn, importResultObj& r);
// The same for a file in the format that the name `as` has (a backup,
// NAME.bak, in the format of NAME).
int importFileAs(const char* fn, const char* as, importResultObj& r);

// The formats' writers and readers.
int writeMidi(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);
int readMidi(std::string& bytes, importResultObj& r);
int writeMusicXml(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);
int readMusicXml(std::string& bytes, importResultObj& r);
int readMusicXmlFile(std::FILE* in, importResultObj& r);
int writeMxl(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);
int readMxl(std::string& bytes, importResultObj& r);
int writeAbc(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);
int readAbc(std::string& bytes, importResultObj& r);
int writeLilyPond(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes);

#endif
