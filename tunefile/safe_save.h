// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file safely, whatever its format: the old file stays whole until
// the new one is complete.
#ifndef TUNEFILE_SAFE_SAVE_H
#define TUNEFILE_SAFE_SAVE_H

#include <cstddef>

// 0 when the n bytes were written to fn; 1 when they could not be, in which
// case the old file is left as it was.
int saveFileBytes(const char* fn, const void* bytes, size_t n);

#endif
