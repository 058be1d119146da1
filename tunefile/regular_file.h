// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the files the user names for reading.  Only a regular file is
// read: a pipe, a device or a socket could keep the program waiting for
// ever, so anything else is refused before a byte is read.
#ifndef TUNEFILE_REGULAR_FILE_H
#define TUNEFILE_REGULAR_FILE_H

#include <cstddef>
#include <string>

// Opens fn for reading when it is a regular file (the open itself never
// waits for a writer or a device).  Returns the descriptor, -1 for a name
// that cannot be opened or that names anything but a regular file.
int openRegularFile(const char* fn);

// The whole of the regular file fn into out: 0, or 1 when it cannot be
// opened, is not a regular file, is longer than limit bytes or cannot be
// read.
int readRegularFile(const char* fn, std::size_t limit, std::string& out);

#endif
