// SPDX-License-Identifier: GPL-3.0-or-later
// The document: the melody on the staff as the contents of a file.  It has
// its own file (the one it was opened from or last saved to; the undo
// history keeps it, so that undoing an Open names the melody before it
// again) and unsaved changes when it changed since it was opened, saved or
// made new.  The window's title and the autosaved copy follow it.
#ifndef APP_DOCUMENT_H
#define APP_DOCUMENT_H

#include <string>

class musicItem;

extern std::string filename;   // the last file name typed, a whole path

// Reads the tune file name and shows it as the melody, as Open... does once
// the name is typed; "Unable to open file." and 0 when it cannot be read.
int openTune(const char* name);

// Saves the melody as name in the format of its extension (".MZK", or an
// other program's format): 0 saved, 1 not.
int saveTune(const char* name);

// Whether a name is a tune file's: saving to it keeps the melody as its
// own file.  Saving in another program's format (MIDI, MusicXML, ABC,
// LilyPond) or as sound is an export, which leaves the melody's own file,
// its name and its unsaved state as they were.
int isTuneFile(const char* name);

// Adds ".MZK" to a name whose last part has no dot, however long.
void addTuneExtension(std::string& name);

// The melody's own file ("" for none).
const char* documentFile();

// 1 when the melody changed since it was opened, saved or made new.
int documentModified();

// The melody was just read from name (null: made new), or saved to name:
// name becomes its own file, the melody has no unsaved changes, and those
// that follow the document are told.
void documentOpened(const char* name);
void documentSaved(const char* name);

// A melody recovered from an autosaved copy takes the staff, with the name
// of its own file ("" or null for none), all of it unsaved changes.  The
// caller repaints.
void documentRecovered(musicItem* m, const char* name);

// A melody that replaces the whole tune is shown from its own start: the
// key and time of the old window must not carry over to it.
void freshSignatures();

// told is called each time the document was opened, saved or made new.
void documentFollow(void (*told)());

#endif
