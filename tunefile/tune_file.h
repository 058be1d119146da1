// SPDX-License-Identifier: GPL-3.0-or-later
// Tune files: one record per item in chain order (a type byte, then one
// byte per field; a text as its length and its characters), ended by a zero
// byte.
#ifndef TUNEFILE_TUNE_FILE_H
#define TUNEFILE_TUNE_FILE_H

#include <iosfwd>

#include "score/items.h"

// 0 when the tune was written; 1 when fn or first is null or the file could
// not be written.  The old file is replaced only by a complete new one.
int saveMelody(const char* fn, musicItem* first);

// The same through a save already begun (begin or beginAt), a block at a
// time: 0 when committed; else the save is abandoned and 1 returned.
class safeSaveObj;
int saveMelodyTo(safeSaveObj& save, musicItem* first);

// The chain read from fn, or null when fn is null, the file cannot be opened
// or holds no item.  Ties that join nothing are removed and the bar lines'
// back links are set.
musicItem* loadMelody(const char* fn);

// The same on streams: readMelody stops at the end byte, at a byte that is no
// record type, at a record cut short and at a record whose values cannot be
// meant; writeMelody appends every record and the end byte.  Memory that
// runs out while the items are made gives no melody (null), never a part
// of it.
musicItem* readMelody(std::istream& in);
void writeMelody(std::ostream& out, musicItem* first);

#endif
