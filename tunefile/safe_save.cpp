// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file so that it is never lost.
//
// A regular file is replaced only by a complete new one: the bytes go to an
// unnamed file in the same folder (O_TMPFILE) that takes the old file's owner,
// group and mode, is synced, linked in under a temporary name and renamed over
// the old file.  Where the file system has no unnamed files, the temporary
// file has a name from the start: `.NAME.PID.N.tmp`; a save killed before its
// rename leaves that name behind, and the next save of the same file removes
// it.  A file with more than one hard link is written in place, so that the
// links stay one file, after its old content was copied to `NAME.bak` beside
// it.  Devices and pipes are written in place.  Symbolic links are followed
// by the kernel only, so its protection of links in shared sticky folders
// applies, and a loop of links is a failure.
#include "tunefile/safe_save.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char* p, size_t left)
{
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= (size_t)n;
    }
    return true;
}

bool writeAll(int fd, std::string_view data)
{
    return writeAll(fd, data.data(), data.size());
}

std::string dirOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part of a temporary name that comes from the file's own name, short
// enough that the whole name stays within the longest a folder allows.
std::string tmpStem(const std::string& base)
{
    std::string stem(1, '.');
    stem.append(base, 0, 200);
    stem += '.';
    return stem;
}

// Whether the process pid is gone (so its temporary files are left over).
bool gone(long pid)
{
    if (pid == (long)::getpid())
        return true;        // ours, from an earlier process of the same number
    return ::kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that killed saves of `base` left in dir.
void removeLeftovers(int dfd, const std::string& base)
{
    int fd = ::openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    const std::string stem = tmpStem(base);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, stem.c_str(), stem.size()) != 0)
            continue;
        const char* p = n + stem.size();
        char* end = nullptr;
        long pid = std::strtol(p, &end, 10);
        if (end == p || *end != '.' || pid <= 0)
            continue;
        p = end + 1;
        std::strtoul(p, &end, 10);
        if (end == p || std::strcmp(end, ".tmp") != 0)
            continue;
        struct stat st;
        if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && gone(pid))
            ::unlinkat(dfd, n, 0);
    }
    ::closedir(d);
}

// The new file takes the old one's owner and group where the process may
// give them, then its permissions (a change of owner clears set-id bits).
void keepOwnerAndMode(int fd, const struct stat* old)
{
    if (!old)
        return;
    if (::fchown(fd, old->st_uid, old->st_gid) != 0)
        (void)!::fchown(fd, (uid_t)-1, old->st_gid);
    ::fchmod(fd, old->st_mode & 07777);
}

// Writing in place, for names that are no regular file (a device, a pipe).
// A pipe that nobody reads cannot be opened, instead of being waited for.
int saveInPlace(const char* path, std::string_view data)
{
    int fd = ::open(path, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 1;
    int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    bool ok = writeAll(fd, data);
    if (::close(fd) != 0)
        ok = false;
    return ok ? 0 : 1;
}

unsigned counter = 0;

// A named temporary file in dfd; its name goes to tmp.
int openNamedTemp(int dfd, const std::string& base, std::string& tmp)
{
    for (int tries = 0; tries < 100; ++tries) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "%ld.%u.tmp", (long)::getpid(), counter++);
        tmp = tmpStem(base) + suffix;
        int fd = ::openat(dfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Replaces dir/base by a complete new file; on any failure the old file is
// left as it was and no temporary file stays.
int saveReplacing(const std::string& dir, const std::string& base, std::string_view data, const struct stat* old)
{
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return 1;
    removeLeftovers(dfd, base);

    std::string tmp;
    bool named = false;
    int fd = ::openat(dfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        fd = openNamedTemp(dfd, base, tmp);
        named = true;
    }
    if (fd < 0) {
        ::close(dfd);
        return 1;
    }
    keepOwnerAndMode(fd, old);
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    if (ok && !named) {
        // The unnamed file gets a name only now, complete and synced.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        for (int tries = 0; tries < 100; ++tries) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, "%ld.%u.tmp", (long)::getpid(), counter++);
            tmp = tmpStem(base) + suffix;
            if (::linkat(AT_FDCWD, self, dfd, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named = true;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        if (!named) {
            // No way to name it (no /proc): the named way from the start.
            ::close(fd);
            fd = openNamedTemp(dfd, base, tmp);
            named = true;
            ok = fd >= 0;
            if (ok) {
                keepOwnerAndMode(fd, old);
                ok = writeAll(fd, data) && ::fsync(fd) == 0;
            }
        }
    }
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (ok && ::renameat(dfd, tmp.c_str(), dfd, base.c_str()) != 0)
        ok = false;
    if (!ok) {
        if (named && !tmp.empty())
            ::unlinkat(dfd, tmp.c_str(), 0);
        ::close(dfd);
        return 1;
    }
    ::fsync(dfd);
    ::close(dfd);
    return 0;
}

bool readAll(int fd, std::string& out)
{
    out.clear();
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, (size_t)n);
    }
}

// A file with several hard links: its old content goes to NAME.bak beside
// it, then the new content is written over it in place.  Should that fail,
// the old content is written back.
int saveLinked(const std::string& path, std::string_view data)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 1;
    std::string old;
    struct stat st;
    if (!readAll(fd, old) || ::fstat(fd, &st) != 0 ||
        saveReplacing(dirOf(path), baseOf(path) + ".bak", old, &st) != 0) {
        ::close(fd);
        return 1;
    }
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data) &&
              ::ftruncate(fd, (off_t)data.size()) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        if (::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, old))
            (void)!::ftruncate(fd, (off_t)old.size());
        ::fsync(fd);
    }
    if (::close(fd) != 0)
        ok = false;
    return ok ? 0 : 1;
}

// The path of the file a name stands for, as the kernel resolved it (the
// name may be a symbolic link); empty when it cannot be told.
std::string kernelPath(const char* fn, const struct stat& st)
{
    int fd = ::open(fn, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string out;
    char self[64], target[PATH_MAX];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(self, target, sizeof target - 1);
    struct stat now;
    if (n > 0 && target[0] == '/' && ::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        out.assign(target, (size_t)n);
    ::close(fd);
    return out;
}

} // namespace

int saveFileBytes(const char* fn, const void* bytes, size_t n)
{
    if (!fn || !*fn || (!bytes && n))
        return 1;
    const std::string_view data(static_cast<const char*>(bytes), n);  // no copy: a sound file is large
    struct stat lst;
    bool link = ::lstat(fn, &lst) == 0 && S_ISLNK(lst.st_mode);
    struct stat st;
    if (::stat(fn, &st) != 0) {
        if (errno != ENOENT)
            return 1;                   // a loop of links, a folder that cannot be searched, ...
        if (!link)
            return saveReplacing(dirOf(fn), baseOf(fn), data, nullptr);
        // A link to a file that is not there yet: the kernel makes it.
        int fd = ::open(fn, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return 1;
        struct stat made;
        bool ok = ::fstat(fd, &made) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
        if (!ok) {
            std::string target = kernelPath(fn, made);
            if (!target.empty())
                ::unlink(target.c_str());
        }
        if (::close(fd) != 0)
            ok = false;
        return ok ? 0 : 1;
    }
    if (!S_ISREG(st.st_mode))
        return saveInPlace(fn, data);
    if (::access(fn, W_OK) != 0)
        return 1;           // a file that cannot be opened for writing stays as it is
    std::string path = fn;
    if (link) {
        path = kernelPath(fn, st);
        if (path.empty())
            return 1;
    }
    if (st.st_nlink > 1)
        return saveLinked(path, data);
    return saveReplacing(dirOf(path), baseOf(path), data, &st);
}
