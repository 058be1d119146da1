// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's window among the X server's windows, for the measuring
// clients: its title is "Melodeck" until the editor names its melody, then
// "NAME - Melodeck" (with a leading * while there are unsaved changes).
#ifndef TOOLS_MEASURE_EDITOR_WINDOW_H
#define TOOLS_MEASURE_EDITOR_WINDOW_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

// The first window at or below w whose title is the editor's; named: only
// one whose title names a melody.  0 when there is none.
inline Window findEditorWindow(Display* d, Window w, bool named = false)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        std::size_t n = std::strlen(name);
        bool hit = (n > 11 && std::strcmp(name + n - 11, " - Melodeck") == 0) ||
                   (!named && std::strcmp(name, "Melodeck") == 0);
        XFree(name);
        if (hit)
            return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i)
        found = findEditorWindow(d, kids[i], named);
    if (kids)
        XFree(kids);
    return found;
}

#endif
