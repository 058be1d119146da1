// SPDX-License-Identifier: GPL-3.0-or-later
// Control of the headless backend, for tests and the scripted runner.
//
// Input events are queued with due times on the virtual clock.  An event takes
// effect at the first poll (mouse query, kbhit, bioskey, getch) at or after its
// due time, at most one event per poll; a poll that finds nothing new advances
// the clock by 1 ms, and delay() advances it at once.  An event that takes
// effect late (the program was in a delay) moves every event after it by as
// much, so that they keep their spacing instead of coming in a burst.  When a poll finds the
// queue exhausted after the last event took effect, the exhausted handler is
// called (a test fails, a runner ends), so nothing waits forever.
#ifndef PLATFORM_HEADLESS_H
#define PLATFORM_HEADLESS_H

#include <cstdio>
#include <string>
#include <vector>

#include "platform/instrument_synth.h"

namespace headless {

// Selects the headless backend and resets it: black screen, text console
// shown and empty, clock 0, no input queued, speaker off, logs cleared, mouse
// driver installed and reset to its power-on state.
void install();

unsigned long now();                       // virtual milliseconds since install()

void queueMove(unsigned long due, int x, int y);        // screen pixels
void queueButton(unsigned long due, int button, bool down); // 0 left, 1 right, 2 middle
void queueKey(unsigned long due, unsigned short bioscode);
void queueWait(unsigned long due);         // an event that does nothing
void queueQuit(unsigned long due);         // the user closes the window (quit_requested)
std::size_t pending();                     // events not yet applied

// Called at the first poll that finds no event left after all have taken
// effect, and again at every further such poll while the program keeps
// polling.  The default handler (none set) ends the process with status 0.
// When nothing was ever queued, polls stay free for a minute of virtual time
// (60000 empty polls) before the handler is called.  getch and bioskey(0)
// take a key that is already waiting without polling.
void setExhaustedHandler(void (*handler)());

// Whether the program, polling now, waits for input: no key is left in the
// key buffer (nor the second half of an extended key) and no print or
// playback is under way.
bool waitingForInput();
// Whether a key is left in the key buffer that nothing has taken yet.
bool keyLeft();

// The mouse driver can be made absent, to test what happens without one.
void setMouseInstalled(bool installed);
int pointerX();
int pointerY();
bool pointerVisible();

// Speaker log: one entry per sound() (hz) and nosound() (hz 0).
struct Tone {
    unsigned long ms;
    unsigned hz;
};
const std::vector<Tone>& tones();
void setToneFile(std::FILE* f);            // also writes "MS HZ" lines there
// Whether there is no sound device (false by default); the log is kept
// either way.
void setSoundMissing(bool missing);

// Sampled instrument log: every timetable handed over, with the time it
// was handed over and the time a stop released it (-1 while none did).  The
// headless instrument opens any sound font that exists and plays nothing.
struct InstrumentPlay {
    unsigned long ms;
    int program;
    std::vector<plat::NoteMark> notes;
    long stoppedAt = -1;
};
const std::vector<InstrumentPlay>& instrumentPlays();

// Printer bytes: kept in memory, or, when a file or command is set, given
// to it with only the first 4 KB of the run kept here.
const std::vector<unsigned char>& printerBytes();
void setPrinterFile(const char* path);     // null: kept in memory only
void setPrinterFails(bool fails);          // simulate a printer that cannot be opened

// Whether initgraph succeeds (true by default).
void setGraphicsAvailable(bool available);

// The screen (in graphics mode) or the text console (in text mode) as a PNG,
// without the mouse pointer.  Returns 0 on success.
int writePNG(const char* path);

// The text console: row 1 to 25 as 80 code-page-437 bytes.
std::string consoleRow(int row);

} // namespace headless

#endif
