// Saving a file so that it is never lost: a regular file is replaced only
// by a complete new one; devices and pipes are written in place.
#include "tunefile/safe_save.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static bool writeAll(int fd, const std::string& data)
{
    const char* p = data.data();
    size_t left = data.size();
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

// The file a name stands for: symbolic links are followed, also to a target
// that does not exist yet.
static std::string resolveLinks(const char* fn)
{
    std::string path = fn;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0)
            return path;
        target[n] = 0;
        if (target[0] == '/') {
            path = target;
        } else {
            size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    return path;
}

static std::string dirOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Writing in place, for names that are no regular file (a device, a pipe).
// A pipe that nobody reads cannot be opened, instead of being waited for.
static int saveInPlace(const std::string& path, const std::string& data)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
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

// A regular file is replaced whole: the tune goes to a new file in the same
// directory, which is synced and then renamed over the old one.  On any
// failure the new file is removed and the old one is left as it was.
static int saveReplacing(const std::string& path, const std::string& data, const struct stat* old)
{
    std::string dir = dirOf(path);
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    static unsigned counter = 0;
    std::string tmp;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", (long)::getpid(), counter++);
        tmp = dir + "/." + base.substr(0, 200) + suffix;     // within the longest name
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return 1;
    }
    if (fd < 0)
        return 1;
    if (old)
        ::fchmod(fd, old->st_mode & 07777);     // the old file's permissions
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return 1;
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

int saveFileBytes(const char* fn, const void* bytes, size_t n)
{
    if (!fn || !*fn || (!bytes && n))
        return 1;
    const std::string data(static_cast<const char*>(bytes), n);
    std::string path = resolveLinks(fn);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return saveInPlace(path, data);
        if (::access(path.c_str(), W_OK) != 0)
            return 1;           // a file that cannot be opened for writing stays as it is
        return saveReplacing(path, data, &st);
    }
    return saveReplacing(path, data, nullptr);
}
