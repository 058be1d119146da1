// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the editor in a child process on the headless backend with a script
// of the runner's language, and reports what it left behind: the melody and
// the clipboard as melody text, the menu marks, the staff's state, the tones
// played and a fingerprint of the screen at every "shot".
#ifndef TESTS_APP_EDITOR_RUN_H
#define TESTS_APP_EDITOR_RUN_H

#include <map>
#include <string>
#include <vector>

struct EditorRun {
    int status = -1;                           // the child's exit status
    std::map<std::string, std::string> value;  // "melody", "clipboard", "marks", "fault" (chainFault), ...
    std::map<std::string, std::string> shot;   // fingerprint at each shot
    std::vector<std::pair<unsigned long, unsigned>> tones;
    std::string console;                       // the text screen's 25 rows at the end
    std::string dir;                           // the run's own current directory, removed afterwards

    EditorRun() = default;
    EditorRun(EditorRun&& o) noexcept = default;
    EditorRun& operator=(EditorRun&&) = delete;
    ~EditorRun();

    const std::string& operator[](const std::string& k) { return value[k]; }
    // The marks of one pane, one character an item: '-' none, 'f' faded,
    // 'c' checked.
    std::string marks(int pane);
    // The text at a shot of the row whose glyphs start at screen y (108 a
    // box's message or prompt, 120 its field, 137 + 10 i a list's rows), in
    // the boxes' light cyan; selected text inside [ and ].
    std::string text(const std::string& shot, int y);
};

// The two instruction screens are passed first unless intro is false.
// prepare runs in the child, inside the run's own fresh current directory,
// before the editor starts (files, failures).
EditorRun runEditor(const std::string& script, bool intro = true, void (*prepare)() = nullptr);

// One fingerprint of a shot: "staff", "screen", "desk", or "notes" (the
// staff without the item indicator's strip).
std::string shotPart(const std::string& shot, const std::string& part);

// Window x of the middle of item i when every item before it is w wide.
int itemX(int i, int w = 17);

// Script pieces.
std::string click(int x, int y);
std::string moveTo(int x, int y);
// Chooses item `item` of pane `pane` of the menu bar.
std::string menu(int pane, int item);
// A palette tool (0 to 18 first row, 19 to 25 second row).
std::string tool(int t);
// Screen y of the line or space of a staff level (0 top, 32 bottom).
int levelY(int level);

#endif
