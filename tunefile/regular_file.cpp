// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunefile/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char* fn)
{
    if (!fn || !*fn)
        return -1;
    // O_NONBLOCK keeps the open of a pipe without a writer (or of a device
    // that is slow to answer) from waiting; fstat on the open file then
    // decides, so that nothing can be swapped in between.
    int fd = ::open(fn, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int readRegularFile(const char* fn, std::size_t limit, std::string& out)
{
    out.clear();
    int fd = openRegularFile(fn);
    if (fd < 0)
        return 1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || std::size_t(st.st_size) > limit) {
        ::close(fd);
        return 1;
    }
    out.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || out.size() + std::size_t(n) > limit) {
            ::close(fd);
            out.clear();
            return 1;
        }
        if (n == 0)
            break;
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return 0;
}
