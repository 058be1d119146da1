// SPDX-License-Identifier: GPL-3.0-or-later
// Inner state of the platform layer, shared by the drawing, device, mouse
// and backend sources.  Nothing outside platform/ includes this file.
#ifndef PLATFORM_CORE_H
#define PLATFORM_CORE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/instrument_synth.h"

namespace plat {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 350;
constexpr int CON_COLS = 80;
constexpr int CON_ROWS = 25;

// The 16 EGA colours as 0xRRGGBB.
extern const std::uint32_t egaPalette[16];

// What a backend supplies.  The core keeps the surface, the console, the key
// buffer and the mouse driver; a backend feeds input into them, keeps time
// and drives the speaker and printer.
struct Backend {
    virtual ~Backend() {}
    // One poll: pump input, apply what is due.  Called by every mouse query,
    // kbhit, bioskey and a getch that has to wait.
    virtual void poll() = 0;
    virtual void delay(unsigned ms) = 0;
    virtual void sound(unsigned hz) = 0;          // 0 silences
    // The sampled instrument (see devices.h): 0 when it can play.
    virtual int instrumentOpen(const char*, int) { return 1; }
    virtual int instrumentPlay(int, const std::vector<plat::NoteMark>&) { return 1; }
    virtual void instrumentStop() {}
    virtual int printerPut(int byte) = 0;        // 0 when the byte went out
    virtual int printerClose() = 0;
    // Where the printer's bytes go: MELODECK_PRINTER, else melodeck.pdf.
    virtual const char* printerDestination();
    virtual bool graphicsAvailable() = 0;
    // True when the speaker has no sound device to play on (a speaker
    // silenced on purpose has one).
    virtual bool soundMissing() { return false; }
    virtual bool driverInstalled() = 0;
    // Non-zero when console output goes to the terminal (no window).
    virtual bool terminalConsole() { return false; }
    // Milliseconds of the backend's clock.
    virtual unsigned long millis() = 0;
    // Gives the terminal back as it was found (before an end by a signal).
    virtual void restoreTerminal() {}
    // The window's title (UTF-8) and icon (RGBA); nothing without a window.
    virtual void setTitle(const char*) {}
    // Puts what has been drawn on the window now.
    virtual void showNow() {}
    virtual void setIcon(const unsigned char*, int, int) {}
    // The program ends with status: what the backend does before the
    // process goes (the page shows its end screen and keeps the files).
    virtual void ending(int) {}
};

Backend* backend();
void setBackend(Backend* b);
Backend* headlessBackend();

// Video state.
struct Video {
    std::uint8_t pix[SCREEN_H][SCREEN_W];   // colour numbers 0..15
    std::uint8_t con[CON_ROWS][CON_COLS];   // console characters, code page 437
    int conX, conY;                         // console cursor, 0-based
    bool graphics;                          // graphics mode shown (else the console)
    unsigned long changes;                  // bumped by every change of what is shown
};
Video& video();
inline void touched() { ++video().changes; }

// Resets the drawing state (colours, styles, fonts, position) as initgraph does.
void resetGraphicsState();
// Clears the console and homes its cursor.
void resetConsole();
// Draws the console into a 640 x 350 buffer of colour numbers.
void renderConsole(std::uint8_t (*out)[SCREEN_W]);
// The picture that is shown now (surface or console), without the pointer.
void renderShown(std::uint8_t (*out)[SCREEN_W]);
// Console output mirrored to the terminal when no window is there.
void terminalWrite(const char* cp437, std::size_t n);
void terminalClear();
void terminalGoto(int col, int row);

// Key buffer.
void keyPush(unsigned short code);
bool keyWaiting();
unsigned short keyPeek();
unsigned short keyTake();
void keyClear();
void keyResetPending();   // forgets the scan code that getch still owes
bool keyOwed();           // getch still owes the scan code of an extended key

// A print or playback is under way (busy_begin without its busy_end yet).
bool busy();
void busyReset();

// Quit request.
void requestQuit();

// Termination signals: whether the program catches them, and serving one
// that was caught (every backend's poll starts with this).
bool terminationCaught();
void serveSignals();

// With MELODECK_TRACE_STARTUP=1 in the environment, writes one line to the
// error output: the monotonic clock in milliseconds and what just happened.
// Silent otherwise, and silent after the first window picture is shown.
void traceStartup(const char* what);
void endStartupTrace();

// Mouse driver input, in screen pixels of the 640 x 350 picture.
void mouseMoveScreen(int x, int y);
void mouseButton(int button, bool down);
void mousePowerOn();              // state of a freshly loaded driver
// Overlays the pointer (when shown) on a picture of colour numbers.
void drawPointer(std::uint8_t (*pic)[SCREEN_W]);
bool pointerShown();
int pointerScreenX();
int pointerScreenY();
unsigned long pointerChanges();   // bumped when the pointer moves, shows, hides or changes shape

// PNG of a 640 x 350 picture of colour numbers; 0 on success.
int writeIndexedPNG(const char* path, const std::uint8_t (*pic)[SCREEN_W]);

// MELODECK_PRINTER, else the pages in the current folder.
const char* printerName();

// Printer to a file or a command ("|" and a shell command).  The bytes go
// out in blocks; whenever the file, pipe or command cannot take them at
// once (a pipe nobody reads, a command that does not read), the wait is
// polled in short steps that serve termination signals and the program's
// waiting work, and a key press gives the job up.
struct PrinterSink {
    const char* target = nullptr;   // the destination; null for printerName()
    bool truncate = false;          // a file is started afresh, not appended to
    int fd = -1;
    int child = -1;                 // the command's process
    bool failed = false;            // the job failed: nothing more goes out
    unsigned char buf[4096];
    std::size_t held = 0;
    int put(int byte);
    // Writes what put has taken so far; 0, or 1 when the job failed.
    int flush();
    // Ends the job: flushed, the file closed, the command's end awaited.
    // 0, or 1 when any of it failed.
    int close();
    ~PrinterSink();
};

// The work the program does whenever it waits (sys_on_wait); every
// backend's poll calls this after serving the signals.
void serveWaiting();

} // namespace plat

#endif
