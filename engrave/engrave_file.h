// SPDX-License-Identifier: GPL-3.0-or-later
// An engraved score written to files: one PDF, or one SVG or PNG file a
// page (numbered -1, -2, ... when there are several, as printed pages are).
#ifndef ENGRAVE_ENGRAVE_FILE_H
#define ENGRAVE_ENGRAVE_FILE_H

#include <string>

#include "engrave/layout.h"

// Whether name ends in .pdf, .svg or .png (in either case).
bool isEngraveFile(const char* name);

// The sheet of the paper the environment gives (as printing chooses it).
void engravePaper(engraveOptsObj& opts);

// Engraves the melody to name through the safe save, PNG pages at dpi.
// said becomes where the pages went ("tune.pdf", "tune-1.png to
// tune-3.png").  Returns 0; 1 when a file could not be written; 2 when
// the music font or a text face is not installed.
int engraveFile(musicItem* first, const char* name, const engraveOptsObj& opts, unsigned dpi, std::string& said);

#endif
