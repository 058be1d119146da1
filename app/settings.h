// SPDX-License-Identifier: GPL-3.0-or-later
// Settings that last between runs: $XDG_CONFIG_HOME/melodeck/settings (by
// default ~/.config/melodeck/settings), one "name=number" a line.  A missing
// or unreadable file, or a line that names nothing known, leaves the
// defaults; lines the editor does not know stay in the file when it writes.
#ifndef APP_SETTINGS_H
#define APP_SETTINGS_H

// The number stored under name, or fallback when there is none.
int settingGet(const char* name, int fallback);

// Stores value under name: 0 written, 1 not (the setting then lasts for
// this run only).
int settingSet(const char* name, int value);

// The settings.
extern const char* const SETTING_INSTRUCTIONS;   // 1: the instruction screens come at start

#endif
