// SPDX-License-Identifier: GPL-3.0-or-later
// The names that Open... offers: the tune files (".MZK", any case) and the
// files of the formats it reads, in a folder.
#ifndef APP_TUNE_LIST_H
#define APP_TUNE_LIST_H

#include <string>
#include <vector>

// Regular files of folder dir, sorted by name without regard to case; no
// hidden files.  Empty when the folder cannot be read.
std::vector<std::string> openableFiles(const char* dir);

#endif
