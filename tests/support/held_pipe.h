// SPDX-License-Identifier: GPL-3.0-or-later
// A named pipe that holds a whole file's bytes and is kept open for writing,
// so that a reader that does not refuse it gets the bytes and then waits for
// more.  The writing end closes by itself after a few seconds: a reader that
// waited then sees the end and returns what it read, so that a test of the
// refusal fails instead of hanging.
#ifndef TESTS_SUPPORT_HELD_PIPE_H
#define TESTS_SUPPORT_HELD_PIPE_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class heldPipe {
public:
    // Makes the pipe at path (which must not exist) holding bytes (at most
    // what a pipe holds, 64 KB).  ok() tells whether it could.
    heldPipe(const std::string& path, const std::string& bytes) : name(path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            return;
        // Read and write at once: the open does not wait for a reader.
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            return;
        made = true;
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> l(m);
            cv.wait_for(l, std::chrono::seconds(5), [this] { return done; });
            ::close(fd);
            fd = -1;
        });
    }
    ~heldPipe()
    {
        {
            std::lock_guard<std::mutex> l(m);
            done = true;
        }
        cv.notify_all();
        if (watchdog.joinable())
            watchdog.join();
        if (fd >= 0)
            ::close(fd);
        ::unlink(name.c_str());
    }
    heldPipe(const heldPipe&) = delete;
    heldPipe& operator=(const heldPipe&) = delete;
    bool ok() const { return made; }

private:
    std::string name;
    int fd = -1;
    bool made = false;
    bool done = false;
    std::mutex m;
    std::condition_variable cv;
    std::thread watchdog;
};

#endif
