// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file, read and written whole: it holds a few lines.
#include "app/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tunefile/safe_save.h"

// Keeps named numbers in a small text file under the user's configuration folder. Nothing is held
// in memory between calls: reading and storing each work out the folder and go through the file's
// lines afresh. Without a usable folder, a read gives the fallback and a store reports 1.
const char* const SETTING_INSTRUCTIONS = "instructions";

namespace {

std::string configDir()
{
    // Only absolute paths count; a relative one is passed over as if unset. The empty result tells
    // the callers that there is no folder.
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && x[0] == '/')
        return std::string(x) + "/melodeck";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/melodeck";
    return "";
}

// The file's lines, as they stand.
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; lines.size() < 1000 && std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value of a "name=number" line for name; false for any other line.
bool valueOf(const std::string& line, const char* name, int& value)
{
    std::size_t n = std::strlen(name);
    // At least one character must follow the equals sign: for a name of 12 letters the sign is at
    // index 12 and the line needs 14 characters or more.
    if (line.compare(0, n, name) != 0 || line.size() <= n + 1 || line[n] != '=')
        return false;
    const char* text = line.c_str() + n + 1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would refuse a good
    // number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || errno || v < -1000000 || v > 1000000)
        return false;
    // Written only for a good line, so settingGet() can pass the same variable for each line: bad
    // lines leave it alone, and the last good one wins.
    value = int(v);
    return true;
}

// Makes the folder and those above it.
int makeDirs(const std::string& path)
{
    // Runs one past the last character so that the final part, with no slash after it, is made
    // too; starting at 1 skips the root.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return 1;
    }
    // EEXIST also comes back for a plain file, so the end result must prove to be a folder.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 1;
}

} // namespace

int settingGet(const char* name, int fallback)
{
    std::string dir = configDir();
    if (dir.empty())
        return fallback;
    int v = fallback;
    for (const std::string& line : readLines(dir + "/settings"))
        valueOf(line, name, v);
    return v;
}

int settingSet(const char* name, int value)
{
    std::string dir = configDir();
    if (dir.empty() || makeDirs(dir))
        return 1;
    std::string path = dir + "/settings";
    const std::string key = std::string(name) + "=";
    std::string out;
    bool placed = false;
    for (const std::string& line : readLines(path)) {
        // The first line with this key takes the new value and later duplicates are dropped.
        if (line.compare(0, key.size(), key) != 0) {
            out += line + "\n";
        } else if (!placed) {
            out += key + std::to_string(value) + "\n";
            placed = true;
        }
    }
    if (!placed)
        out += key + std::to_string(value) + "\n";
    return saveFileBytes(path.c_str(), out.data(), out.size());
}
