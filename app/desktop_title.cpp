// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_title.h"

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/document.h"
#include "app/program_icon.h"
#include "platform/window.h"

namespace {

std::string startFile;
bool haveStartFile = false;
std::string name;   // the melody's own file without its folder; empty for a new melody
std::string shown;  // the title on the window now

// The file's own name, without its folder.
std::string baseName(const std::string& path)
{
    std::size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// Bytes that do not form UTF-8 become '?', so that any file name makes a
// valid title.
std::string validUtf8(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n && i + n <= s.size() && (n > 1 || c >= 0x20);
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(s, i, n);
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

// The title follows the document as soon as it was opened, saved or made
// new.
const bool followsDocument = (documentFollow(titleFollow), true);

} // namespace

void deskStartFile(const char* file)
{
    haveStartFile = file != nullptr;
    startFile = file ? file : "";
}

void deskOpenStartFile()
{
    if (!haveStartFile)
        return;
    haveStartFile = false;
    // Save offers the name Open read, the whole path as it was given.
    std::string path = startFile;
    filename = path;
    openTune(path.c_str());
}

const char* deskName()
{
    // The melody's own file, which undo and redo of an Open or a New take
    // back and forth as well.
    name = baseName(documentFile());
    return name.empty() ? "Untitled" : name.c_str();
}

void titleFollow()
{
    std::string t;
    if (documentModified())
        t += '*';
    t += validUtf8(deskName());
    t += " - Melodeck";
    if (t == shown)
        return;
    shown = t;
    window_title(t.c_str());
}

void deskIcon()
{
    const int size = 64;
    std::vector<unsigned char> px(4 * size * size);
    if (programIcon(size, px.data()) == 0)
        window_icon(px.data(), size, size);
}
