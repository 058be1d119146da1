// SPDX-License-Identifier: GPL-3.0-or-later
// The printer as a file or a command, written without ever blocking the
// program: termination signals are served while the printer keeps it
// waiting.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core.h"

extern char** environ;

namespace plat {

namespace {

// How long one step of a wait for the printer lasts, in milliseconds.
constexpr int WAIT_STEP_MS = 50;

// Between two steps of a wait: a caught termination signal ends the
// program here (writing its copy first); what the program does while it
// waits is done; false when the user pressed a key to give the job up.
bool keepWaiting()
{
    serveSignals();
    backend()->poll();   // serves signals and the waiting work as well
    return !keyWaiting();
}

// Waits until fd can take bytes.  0 when it can, 1 when it never will or
// the user gave up.
int waitWritable(int fd)
{
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, WAIT_STEP_MS);
        if (r > 0)
            return (p.revents & POLLOUT) ? 0 : 1;
        if (r < 0 && errno != EINTR)
            return 1;
        if (!keepWaiting())
            return 1;
    }
}

// Opens the file for writing.  A pipe without a reader yet is waited for;
// the descriptor stays non-blocking, so that no write can block.
int openFile(const char* name, bool truncate)
{
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : O_APPEND);
    for (;;) {
        int fd = ::open(name, flags, 0666);
        if (fd >= 0)
            return fd;
        if (errno != ENXIO && errno != EINTR)
            return -1;   // ENXIO: a pipe that nobody reads yet
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, WAIT_STEP_MS);
        if (!keepWaiting())
            return -1;
    }
}

// Starts the shell command with a pipe to its standard input; the pipe's
// end is returned (non-blocking), the process in child.
int openCommand(const char* command, int& child)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t acts;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, ends[0], STDIN_FILENO);
    posix_spawnattr_init(&attr);
    sigset_t dflt;
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, const_cast<char*>(command), nullptr};
    pid_t pid;
    int r = posix_spawn(&pid, "/bin/sh", &acts, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&acts);
    posix_spawnattr_destroy(&attr);
    ::close(ends[0]);
    if (r != 0) {
        ::close(ends[1]);
        return -1;
    }
    child = pid;
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    return ends[1];
}

} // namespace

const char* printerName()
{
    const char* name = std::getenv("MELODECK_PRINTER");
    return name && *name ? name : "melodeck.pdf";
}

int PrinterSink::put(int byte)
{
    if (failed)
        return 1;
    if (fd < 0) {
        // A command that quits early, or a pipe whose reader goes, must not
        // end the program: the writes fail instead.
        std::signal(SIGPIPE, SIG_IGN);
        const char* name = target ? target : printerName();
        fd = name[0] == '|' ? openCommand(name + 1, child) : openFile(name, truncate);
        if (fd < 0) {
            failed = true;
            return 1;
        }
    }
    buf[held++] = (unsigned char)byte;
    return held == sizeof buf ? flush() : 0;
}

int PrinterSink::flush()
{
    std::size_t done = 0;
    while (!failed && done < held) {
        ssize_t n = ::write(fd, buf + done, held - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            serveSignals();
        else if (n < 0 && errno != EAGAIN)
            failed = true;
        else if (waitWritable(fd))
            failed = true;
    }
    held = 0;
    return failed ? 1 : 0;
}

int PrinterSink::close()
{
    int bad = fd >= 0 ? flush() : (failed ? 1 : 0);
    if (fd >= 0 && ::close(fd) != 0 && child < 0)
        bad = 1;
    fd = -1;
    if (child > 0) {
        // The command's end is awaited as the printer is: in steps.  One
        // that the user gives up on is left to end by itself.
        for (;;) {
            int st = 0;
            pid_t r = ::waitpid(child, &st, WNOHANG);
            if (r == child) {
                if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
                    bad = 1;
                break;
            }
            if (r < 0 && errno != EINTR) {
                bad = 1;
                break;
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, WAIT_STEP_MS);
            if (!keepWaiting()) {
                bad = 1;
                break;
            }
        }
        child = -1;
    }
    failed = false;
    held = 0;
    return bad;
}

PrinterSink::~PrinterSink()
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace plat
