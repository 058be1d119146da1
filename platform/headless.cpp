// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: the picture and console in memory, a virtual clock,
// input scripted as timed events, logs of the speaker and printer.
#include "platform/headless.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace plat {

namespace {

enum EventKind { EV_MOVE, EV_BUTTON, EV_KEY, EV_WAIT, EV_QUIT };

struct Event {
    unsigned long due;
    EventKind kind;
    int a, b;
};

// Polls that may pass with nothing ever queued before the program counts as
// waiting for input that will never come: a minute of virtual time.
constexpr unsigned long IDLE_POLL_LIMIT = 60000;

// What the printer's log keeps of a job that goes to a file or a command.
constexpr std::size_t PRINTER_LOG_HEAD = 4096;

class Headless : public Backend {
public:
    unsigned long clock = 0;
    std::deque<Event> queue;
    bool applied = false;          // some event took effect since install
    unsigned long idlePolls = 0;   // empty polls with nothing ever queued
    void (*exhausted)() = nullptr;
    std::vector<headless::Tone> tones;
    std::vector<headless::InstrumentPlay> plays;
    std::FILE* toneFile = nullptr;
    std::vector<unsigned char> printer;
    std::string printerPath;
    PrinterSink printerFile;
    bool printerFails = false;
    bool graphics = true;
    bool mouse = true;
    bool noSound = false;

    void poll() override
    {
        serveSignals();
        serveWaiting();
        if (!queue.empty() && queue.front().due <= clock) {
            Event e = queue.front();
            queue.pop_front();
            // Late (the program was in a delay): the events after it move
            // by as much, keeping their spacing from it, so that they do
            // not come in a burst ahead of what the program does next.
            if (unsigned long late = clock - e.due)
                for (Event& later : queue)
                    later.due += late;
            apply(e);
            applied = true;
            return;
        }
        if (queue.empty() && (applied || ++idlePolls > IDLE_POLL_LIMIT)) {
            if (exhausted)
                exhausted();
            else
                sys_exit(0);
        }
        ++clock;
    }

    void apply(const Event& e)
    {
        switch (e.kind) {
        case EV_MOVE: mouseMoveScreen(e.a, e.b); break;
        case EV_BUTTON: mouseButton(e.a, e.b != 0); break;
        case EV_KEY: keyPush((unsigned short)e.a); break;
        case EV_QUIT: requestQuit(); break;
        case EV_WAIT: break;
        }
    }

    void delay(unsigned ms) override { clock += ms; }

    void sound(unsigned hz) override
    {
        tones.push_back({clock, hz});
        if (toneFile) {
            std::fprintf(toneFile, "%lu %u\n", clock, hz);
            std::fflush(toneFile);
        }
    }

    int instrumentOpen(const char* soundFont, int) override { return soundFont ? 0 : 1; }
    int instrumentPlay(int program, const std::vector<plat::NoteMark>& notes) override
    {
        plays.push_back({clock, program, notes, -1});
        return 0;
    }
    void instrumentStop() override
    {
        if (!plays.empty() && plays.back().stoppedAt < 0)
            plays.back().stoppedAt = long(clock);
    }

    int printerPut(int byte) override
    {
        if (printerFails)
            return 1;
        if (printerPath.empty()) {
            printer.push_back((unsigned char)byte);
            return 0;
        }
        // The file has the job: only its head is kept in the log.
        if (printer.size() < PRINTER_LOG_HEAD)
            printer.push_back((unsigned char)byte);
        return printerFile.put(byte);
    }

    int printerClose() override
    {
        int bad = printerFails ? 1 : 0;
        // The file stays open for the next job of the run; a command is
        // given the end of the job.
        if (!printerPath.empty() && (printerPath[0] == '|' ? printerFile.close() : printerFile.flush()))
            bad = 1;
        return bad;
    }

    const char* printerDestination() override { return printerPath.c_str(); }

    bool graphicsAvailable() override { return graphics; }
    bool soundMissing() override { return noSound; }
    bool driverInstalled() override { return mouse; }
    unsigned long millis() override { return clock; }

    void queueEvent(unsigned long due, EventKind k, int a, int b)
    {
        // events keep their order of queueing among equal due times
        auto it = queue.end();
        while (it != queue.begin() && std::prev(it)->due > due)
            --it;
        queue.insert(it, Event{due, k, a, b});
    }
};

// Never destroyed: globals of other modules may still poll while the
// program's statics are torn down.
Headless& hl()
{
    static Headless* h = new Headless;
    return *h;
}

} // namespace

Backend* headlessBackend() { return &hl(); }

} // namespace plat

using namespace plat;

void platform_use_headless()
{
    headless::install();
}

namespace headless {

void install()
{
    Headless& h = hl();
    setBackend(&h);
    h.printerFile.close();
    h.printerPath.clear();
    h.clock = 0;
    h.queue.clear();
    h.applied = false;
    h.idlePolls = 0;
    h.exhausted = nullptr;
    h.tones.clear();
    h.plays.clear();
    h.toneFile = nullptr;
    h.printer.clear();
    h.printerFails = false;
    h.graphics = true;
    h.mouse = true;
    Video& v = video();
    std::memset(v.pix, 0, sizeof v.pix);
    v.graphics = false;
    resetConsole();
    resetGraphicsState();
    keyClear();
    clear_quit_request();
    keyResetPending();
    busyReset();
    mousePowerOn();
}

unsigned long now() { return hl().clock; }

void queueMove(unsigned long due, int x, int y) { hl().queueEvent(due, EV_MOVE, x, y); }
void queueButton(unsigned long due, int button, bool down) { hl().queueEvent(due, EV_BUTTON, button, down); }
void queueKey(unsigned long due, unsigned short bioscode) { hl().queueEvent(due, EV_KEY, bioscode, 0); }
void queueWait(unsigned long due) { hl().queueEvent(due, EV_WAIT, 0, 0); }
void queueQuit(unsigned long due) { hl().queueEvent(due, EV_QUIT, 0, 0); }
std::size_t pending() { return hl().queue.size(); }

void setExhaustedHandler(void (*handler)()) { hl().exhausted = handler; }

bool keyLeft() { return keyWaiting() || keyOwed(); }
bool waitingForInput() { return !keyLeft() && !busy(); }

void setMouseInstalled(bool installed) { hl().mouse = installed; }
int pointerX() { return pointerScreenX(); }
int pointerY() { return pointerScreenY(); }
bool pointerVisible() { return pointerShown(); }

const std::vector<Tone>& tones() { return hl().tones; }
void setToneFile(std::FILE* f) { hl().toneFile = f; }
const std::vector<InstrumentPlay>& instrumentPlays() { return hl().plays; }

const std::vector<unsigned char>& printerBytes() { return hl().printer; }

void setPrinterFile(const char* path)
{
    Headless& h = hl();
    h.printerFile.close();
    h.printerPath = path ? path : "";
    h.printerFile.target = h.printerPath.c_str();
    h.printerFile.truncate = true;
}

void setPrinterFails(bool fails) { hl().printerFails = fails; }
void setGraphicsAvailable(bool available) { hl().graphics = available; }

void setSoundMissing(bool missing) { hl().noSound = missing; }

int writePNG(const char* path)
{
    static std::uint8_t pic[SCREEN_H][SCREEN_W];
    renderShown(pic);
    return writeIndexedPNG(path, pic);
}

std::string consoleRow(int row)
{
    if (row < 1 || row > CON_ROWS)
        return std::string();
    return std::string(reinterpret_cast<const char*>(video().con[row - 1]), CON_COLS);
}

} // namespace headless
