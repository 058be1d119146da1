// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tune_list.h"

#include <algorithm>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

#include "interchange/formats.h"

namespace {

// Lists the names in a folder that can be opened, going by the ending or by a format that has a
// reader, and sorts them. Names starting with a dot are left out.
bool openable(const std::string& name)
{
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".MZK") == 0)
        return true;
    const formatObj* f = formatOf(name.c_str());
    return f && f->read;
}

} // namespace

std::vector<std::string> openableFiles(const char* dir)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(dir);
    if (!d)
        return out;
    int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.' || !openable(n))
            continue;
        struct stat st;
        // Looked up relative to the open folder; links are followed, so a link to a regular file
        // counts.
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        out.push_back(n);
    }
    ::closedir(d);
    // Names that differ only in case fall back to byte order, which keeps the order fixed.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c ? c < 0 : a < b;
    });
    return out;
}
