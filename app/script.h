// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted runner's command language, turned into timed input steps and
// handed to the headless input.
#ifndef APP_SCRIPT_H
#define APP_SCRIPT_H

#include <string>
#include <vector>

namespace script {

enum stepKind { MOVE, BUTTON, KEY, WAIT, SHOT };

struct step {
    stepKind kind;
    unsigned long due;   // virtual milliseconds since start
    int x = 0, y = 0;    // MOVE
    bool down = false;   // BUTTON
    unsigned short code = 0; // KEY: BIOS code, ASCII low byte, scan code high
    std::string name;    // SHOT
    int line = 0;        // script line it came from
};

enum { STEP_MS = 10 };

// The BIOS code of a key name ("a", "Enter", "F3", "Ctrl+Q"); 0 if unknown.
unsigned short keyCode(const std::string& name);

// Parses a whole script.  On an unknown command or a bad argument returns
// false with error naming the line ("line 3: unknown command 'jump'").
bool parse(const std::string& text, std::vector<step>& out, std::string& error);

// Hands the steps to the headless input one stretch at a time, each stretch
// ending at a shot: the shot is taken when the queued input has run out, at
// the first poll after its marker.  A shot may be taken later than it was
// due (the editor was busy, or a key stayed in the key buffer): the steps
// after it then keep their spacing from the moment it was taken.
struct feeder {
    std::vector<step> steps;
    std::size_t next = 0;
    unsigned long late = 0;   // virtual ms the steps from next on are moved later

    // Queues every step from next up to the next shot, or to the end.
    void queueSegment();
    // The shot due now that the queued input has run out; null when the
    // script is over.
    const step* dueShot() const;
    // Once the due shot is taken (now, on the virtual clock): queues the
    // next stretch.  False when no input is left pending, so the run is over.
    bool afterShot();
};

} // namespace script

#endif
