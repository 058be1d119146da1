// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/headless.h"
#include "platform/key_codes.h"
#include "platform/keymap.h"

namespace script {

namespace {

// Turns script text into steps stamped with due times, and hands such steps to the headless input
// in stretches that end at shots. Parsing keeps a running clock that each step moves on, and stops
// at the first bad line. The feeder then goes by two values, the index of the next step and the
// lateness gathered so far. Its calls go in a cycle: queue a stretch, ask for the due shot once
// that input has run out, take it, then report it taken, which queues the following stretch.
bool same(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The first character must be a digit or a minus, since strtol itself would let leading blanks or
// a plus sign through. Text left after the number, as in "12x", refuses it too. v may be
// overwritten even when the answer is false.
bool number(const std::string& s, long lo, long hi, long& v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == 0 && v >= lo && v <= hi && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
}

} // namespace

unsigned short keyCode(const std::string& name)
{
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c < 32 || c > 126)
            return 0;
        return plat::textCode(c);
    }
    static const struct { const char* name; unsigned short code; } named[] = {
        {"Enter", KEY_ENTER}, {"Esc", KEY_ESC}, {"Space", KEY_SPACE}, {"Backspace", KEY_BACKSPACE},
        {"Tab", KEY_TAB}, {"Del", KEY_DEL}, {"Ins", KEY_INS}, {"Home", KEY_HOME},
        {"End", KEY_END}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT}, {"Up", KEY_UP},
        {"Down", KEY_DOWN}, {"Ctrl+Up", KEY_CTRL_UP}, {"Ctrl+Down", KEY_CTRL_DOWN},
    };
    for (const auto& k : named)
        if (same(name, k.name))
            return k.code;
    // The key's number goes into the scan code, the high byte: "F3" gives KEY_F1 plus 2 << 8.
    // "F11" fails the range, matches nothing below and ends as 0.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        long n;
        if (number(name.substr(1), 1, 10, n))
            return static_cast<unsigned short>(KEY_F1 + ((n - 1) << 8));
    }
    if (same(name, "Ctrl+Shift+Z"))
        return KEY_CTRL_Y;  // the window reports it as Ctrl+Y
    if (name.size() == 6 && same(name.substr(0, 5), "Ctrl+")) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
        if (l >= 'a' && l <= 'z')
            return plat::keyCode(plat::K_CHAR, l, plat::M_CTRL);
    }
    return 0;
}

// out is emptied first; after a failure it still holds the steps of the lines before the bad one,
// so it is of use only when the answer is true.
bool parse(const std::string& text, std::vector<step>& out, std::string& error)
{
    out.clear();
    unsigned long due = 0;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::size_t b = raw.find_first_not_of(" \t");
        if (b == std::string::npos || raw[b] == '#')
            continue;
        std::string line = raw.substr(b);
        std::istringstream words(line);
        std::string cmd;
        words >> cmd;
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);

        step s{};
        s.line = lineNo;
        // Pushes a copy of s, so one line can push several steps that share its fields. A "click"
        // opening a script gives a move at 10 ms, the press at 20 and the release at 30, all with
        // the same x and y.
        auto push = [&](stepKind k) {
            due += STEP_MS;
            s.kind = k;
            s.due = due;
            out.push_back(s);
        };
        auto point = [&]() {
            long x, y;
            if (args.size() != 2 || !number(args[0], 0, 639, x) || !number(args[1], 0, 349, y))
                return false;
            s.x = static_cast<int>(x);
            s.y = static_cast<int>(y);
            return true;
        };

        if (cmd == "move" || cmd == "click") {
            if (!point())
                return fail("'" + cmd + "' needs X (0 to 639) and Y (0 to 349)");
            push(MOVE);
            if (cmd == "click") {
                s.down = true;
                push(BUTTON);
                s.down = false;
                push(BUTTON);
            }
        } else if (cmd == "down" || cmd == "up") {
            if (!args.empty())
                return fail("'" + cmd + "' takes no argument");
            s.down = cmd == "down";
            push(BUTTON);
        } else if (cmd == "key") {
            s.code = args.size() == 1 ? keyCode(args[0]) : 0;
            // The case without arguments is chosen first: a bare "key" has 3 characters, and
            // substr(4) on it would throw.
            if (!s.code)
                return fail(args.empty() ? "'key' needs a key name" : "unknown key '" + line.substr(4) + "'");
            push(KEY);
        } else if (cmd == "type") {
            // Taken from the line and not from args, so that runs of blanks and trailing blanks
            // are typed as well; just the one character after the command is dropped.
            std::string rest = line.size() > 5 ? line.substr(5) : "";
            if (rest.empty())
                return fail("'type' needs text");
            for (char c : rest) {
                s.code = keyCode(std::string(1, c));
                if (!s.code)
                    return fail("'type' text holds a character that is not printable");
                push(KEY);
            }
        } else if (cmd == "wait") {
            long ms;
            if (args.size() != 1 || !number(args[0], 0, 100000000, ms))
                return fail("'wait' needs a number of milliseconds");
            // The pause comes on top of the usual step: "wait 500" after a step due at 10 is
            // itself due at 520.
            due += static_cast<unsigned long>(ms);
            push(WAIT);
        } else if (cmd == "shot") {
            if (args.size() != 1)
                return fail("'shot' needs one name");
            s.name = args[0];
            push(SHOT);
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    return true;
}

void feeder::queueSegment()
{
    while (next < steps.size()) {
        const step& s = steps[next];
        unsigned long due = s.due + late;
        // next stays on the shot, where dueShot() looks for it; afterShot() is what moves past it.
        // The wait queued here lets the clock reach the shot's time even when no input comes
        // before it.
        if (s.kind == SHOT) {
            // The shot is taken at the first poll after this marker.
            headless::queueWait(due);
            return;
        }
        switch (s.kind) {
        case MOVE: headless::queueMove(due, s.x, s.y); break;
        case BUTTON: headless::queueButton(due, 0, s.down); break;
        case KEY: headless::queueKey(due, s.code); break;
        default: headless::queueWait(due); break;
        }
        ++next;
    }
}

// The pointer leads into steps, so it holds only while that vector is left unchanged.
const step* feeder::dueShot() const
{
    return next < steps.size() && steps[next].kind == SHOT ? &steps[next] : nullptr;
}

bool feeder::afterShot()
{
    // Lateness only grows, and the comparison keeps the unsigned subtraction from wrapping. A shot
    // due at 200 but taken at 260 makes late 60, so a step stamped 210 is queued for 270.
    if (next < steps.size()) {
        unsigned long due = steps[next].due + late, now = headless::now();
        if (now > due)
            late += now - due;
    }
    ++next;
    queueSegment();
    return headless::pending() != 0;
}

} // namespace script
