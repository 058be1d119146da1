// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch file of this run, made by mkstemp in $TMPDIR (or /tmp): its name
// is no one else's to choose.  Empty when none could be made.
#ifndef TESTS_SUPPORT_SCRATCH_FILE_H
#define TESTS_SUPPORT_SCRATCH_FILE_H

#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string scratchFile(const char* stem)
{
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/" + stem + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return "";
    close(fd);
    return tmpl;
}

#endif
