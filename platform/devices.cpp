// SPDX-License-Identifier: GPL-3.0-or-later
// Device and system services: speaker, timing, keyboard, the text console,
// printer, directories, memory and the end of the process.
#include "platform/devices.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/verify.h"

using namespace plat;

// Gives the program its plain calls for sound, keys, console text, printing and system services.
// Sound, time and printing go straight to the current backend, while console text is kept in the
// shared video state and copied to the terminal when the backend asks for that. Calls that wait
// for a key keep polling the backend, which is what brings keys in. Termination handling and
// waiting work are only registered by the program; they run later, when serveSignals and
// serveWaiting are called.
void sound(unsigned hertz) { backend()->sound(hertz); }
void nosound() { backend()->sound(0); }
int sound_missing() { return backend()->soundMissing() ? 1 : 0; }
int instrument_open(const char* soundFont, int program) { return backend()->instrumentOpen(soundFont, program); }
int instrument_play(int program, const std::vector<plat::NoteMark>& notes)
{
    return backend()->instrumentPlay(program, notes);
}
void instrument_stop() { backend()->instrumentStop(); }
void delay(unsigned milliseconds) { backend()->delay(milliseconds); }

// An internal error silences the speaker before it is reported.
[[maybe_unused]] static const bool verifySilenced = (verifySilence = nosound, true);

namespace {

// getch hands out an extended key in two parts: 0, then its scan code.
int& pendingScan()
{
    // -1 means nothing is owed, since 0 is a possible scan code.
    static int s = -1;
    return s;
}

} // namespace

void plat::keyResetPending() { pendingScan() = -1; }
bool plat::keyOwed() { return pendingScan() >= 0; }

namespace {

int& busyCount()
{
    static int n = 0;
    return n;
}

} // namespace

void busy_begin() { ++busyCount(); }
void busy_end()
{
    // An end without a begin is ignored, so the count cannot go below zero and hide a later begin.
    if (busyCount() > 0)
        --busyCount();
}
bool plat::busy() { return busyCount() > 0; }
void plat::busyReset() { busyCount() = 0; }

int kbhit()
{
    backend()->poll();
    return (pendingScan() >= 0 || keyWaiting()) ? 1 : 0;
}

int getch()
{
    int& ps = pendingScan();
    if (ps >= 0) {
        int s = ps;
        ps = -1;
        return s;
    }
    while (!keyWaiting())
        backend()->poll();
    unsigned short code = keyTake();
    int ascii = code & 0xFF;
    // Code 0x4800 gives 0 now and 0x48 on the next call; a low byte of 0xE0 marks an extended key
    // too and is reported as 0.
    if (ascii == 0 || ascii == 0xE0) {
        ps = code >> 8;
        return 0;
    }
    return ascii;
}

int bioskey(int cmd)
{
    // Looks without taking, so the same key is still there for the next read. A scan code still
    // owed by getch is not seen here.
    if (cmd == 1) {
        backend()->poll();
        return keyWaiting() ? keyPeek() : 0;
    }
    if (cmd != 0)
        return 0;
    while (!keyWaiting())
        backend()->poll();
    return keyTake();
}

// ---- text console ----

namespace {

void conScroll()
{
    Video& v = video();
    std::memmove(v.con[0], v.con[1], sizeof(v.con[0]) * (CON_ROWS - 1));
    std::memset(v.con[CON_ROWS - 1], ' ', CON_COLS);
}

void conLineFeed()
{
    Video& v = video();
    if (++v.conY >= CON_ROWS) {
        v.conY = CON_ROWS - 1;
        conScroll();
    }
}

// One character of console output.  A line feed also returns the carriage,
// so texts written with '\n' line up at the left edge.
void conChar(unsigned char c)
{
    Video& v = video();
    switch (c) {
    case '\n':
        v.conX = 0;
        conLineFeed();
        break;
    case '\r':
        v.conX = 0;
        break;
    case '\b':
        if (v.conX > 0)
            --v.conX;
        break;
    case '\a':
        break;
    case '\t':
        // Spaces go out until the column is a multiple of 8: from column 5 three are written. From
        // column 75 five are, as the wrap at 80 gives column 0, which ends the loop.
        do
            conChar(' ');
        while (v.conX % 8);
        break;
    default:
        v.con[v.conY][v.conX] = c;
        if (++v.conX >= CON_COLS) {
            v.conX = 0;
            conLineFeed();
        }
    }
}

void conWrite(const char* s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        conChar((unsigned char)s[i]);
    touched();
    if (backend()->terminalConsole())
        terminalWrite(s, n);
}

} // namespace

namespace plat {

void terminalWrite(const char* s, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        if (c == '\n' || c == '\r' || c == '\b' || c == '\t')
            out += char(c);
        else if (c != '\a')
            out += cp437ToUtf8(c);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void terminalClear()
{
    // Escape sequences are sent only to a real terminal, so output sent to a file stays plain
    // text.
    if (isatty(STDOUT_FILENO))
        std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
}

void terminalGoto(int col, int row)
{
    if (isatty(STDOUT_FILENO))
        std::printf("\x1b[%d;%dH", row, col);
    std::fflush(stdout);
}

} // namespace plat

void clrscr()
{
    resetConsole();
    if (backend()->terminalConsole())
        terminalClear();
}

void cputs(const char* s)
{
    if (s)
        conWrite(s, std::strlen(s));
}

void cnewline()
{
    conWrite("\n", 1);
}

void gotoxy(int column, int row)
{
    if (column < 1 || column > CON_COLS || row < 1 || row > CON_ROWS)
        return;
    video().conX = column - 1;
    video().conY = row - 1;
    touched();
    if (backend()->terminalConsole())
        terminalGoto(column, row);
}

void putch(int c)
{
    char ch = char(c);
    conWrite(&ch, 1);
}

int cprintf(const char* format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return n;
    // vsnprintf returns the full length even when it cut the text, so the second pass knows the
    // size; the argument list is used up by the first and has to be started again.
    if (std::size_t(n) >= sizeof buf) {
        std::string big(std::size_t(n) + 1, '\0');
        va_start(ap, format);
        std::vsnprintf(big.data(), big.size(), format, ap);
        va_end(ap);
        conWrite(big.data(), std::size_t(n));
    } else {
        conWrite(buf, std::size_t(n));
    }
    return n;
}

int biosvideomode()
{
    // The BIOS numbers: 16 is 640 x 350 graphics, 3 is 80 x 25 colour text.
    return video().graphics ? 16 : 3;
}

// ---- printer ----

int prn_putc(int byte) { return backend()->printerPut(byte & 0xFF); }
int prn_close() { return backend()->printerClose(); }
const char* prn_destination() { return backend()->printerDestination(); }

const char* plat::Backend::printerDestination() { return printerName(); }

// ---- directories, memory, process ----

int dir_get(char* buf, int len)
{
    if (!buf || len <= 0)
        return 1;
    std::string cwd(4096, '\0');
    if (!getcwd(cwd.data(), cwd.size()))
        return 1;
    std::size_t n = std::strlen(cwd.c_str());
    if (n + 1 > std::size_t(len))
        return 1;
    std::memcpy(buf, cwd.c_str(), n + 1);
    return 0;
}

int dir_change(const char* path)
{
    if (!path || !*path)
        return 1;
    return chdir(path) == 0 ? 0 : 1;
}

unsigned long coreleft()
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return (unsigned long)pages * (unsigned long)size;
}

unsigned long sys_msec() { return backend()->millis(); }

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
void (*terminationHandler)(int) = nullptr;

extern "C" void onTerminationSignal(int sig)
{
    // Only a flag is set, as little else is allowed inside a signal handler. The first signal is
    // kept; later ones do not replace it.
    if (!caughtSignal)
        caughtSignal = sig;
}

} // namespace

bool plat::terminationCaught() { return terminationHandler != nullptr; }

void sys_on_termination(void (*handler)(int sig))
{
    terminationHandler = handler;
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
}

void plat::serveSignals()
{
    // A handler that polls would come back here; the flag turns that call away. It is not cleared,
    // because the function ends the process.
    static bool serving = false;
    if (!caughtSignal || serving)
        return;
    serving = true;
    int sig = caughtSignal;
    if (terminationHandler)
        terminationHandler(sig);
    backend()->restoreTerminal();
    std::fflush(nullptr);
    // Raised again with the default action, and unblocked first, so that the parent sees a death
    // by that signal. Should raise return, the status is 128 plus the number, 143 for SIGTERM.
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

namespace {

void (*waitWork)() = nullptr;

} // namespace

void sys_on_wait(void (*work)()) { waitWork = work; }

void plat::serveWaiting()
{
    static bool serving = false;
    if (!waitWork || serving)
        return;
    // Work that itself waits would poll and start over; while it runs, nested calls return at
    // once.
    serving = true;
    waitWork();
    serving = false;
}

void sys_exit(int status)
{
    std::fflush(stdout);
    // The backend is told before exit, which runs static destructors and exit handlers.
    backend()->ending(status);
    std::exit(status);
}

void sys_abnormal_end() { abnormalEnd(); }
