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
// it; while it is written, `.NAME.writing` says so, and a save that finds it
// (an earlier one was killed midway) keeps `NAME.bak`, the only whole copy.
// Once the file is whole the mark says what it holds (its length and hash),
// so that a save killed in its last steps leaves a file that the next save
// knows to be whole, and backs up.
// Devices and pipes are written in place, once the whole content is ready.
// Symbolic links are followed by the kernel, but never one that another user
// planted in a shared sticky folder (such as /tmp), whatever the machine's
// own protection of links says; a loop of links is a failure.
#include "tunefile/safe_save.h"

#include <cerrno>
#include <cstdint>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Copies everything from the start of `from` to the offset of `to`; the
// number of bytes copied goes to copied.
bool copyAll(int from, int to, off_t& copied)
{
    copied = 0;
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, buf, (size_t)n))
            return false;
        copied += n;
    }
}

// What a file holds, told in a line: its length and a 64-bit FNV-1a hash
// of its bytes.
constexpr std::uint64_t FNV_START = 14695981039346656037ull;

std::uint64_t hashOn(std::uint64_t h, const char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    return h;
}

std::string digestLine(unsigned long long size, std::uint64_t h)
{
    char line[64];
    std::snprintf(line, sizeof line, "%llu %016llx\n", size, (unsigned long long)h);
    return line;
}

// The same read from the file ("" when it cannot be read).
std::string digestOf(int fd)
{
    std::uint64_t h = FNV_START;
    unsigned long long size = 0;
    char buf[1 << 16];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return "";
        if (n == 0)
            break;
        h = hashOn(h, buf, std::size_t(n));
        at += n;
        size += (unsigned long long)n;
    }
    return digestLine(size, h);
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

std::string writingMark(const std::string& base)
{
    std::string mark(1, '.');
    mark.append(base, 0, 200);
    mark += ".writing";
    return mark;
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
void keepOwnerAndMode(int fd, bool hasOld, unsigned uid, unsigned gid, unsigned mode)
{
    if (!hasOld)
        return;
    if (::fchown(fd, uid, gid) != 0)
        (void)!::fchown(fd, (uid_t)-1, gid);
    ::fchmod(fd, mode & 07777);
}

unsigned counter = 0;

// A named temporary file in dfd; its name goes to tmp.
int openNamedTemp(int dfd, const std::string& base, std::string& tmp)
{
    for (int tries = 0; tries < 100; ++tries) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "%ld.%u.tmp", (long)::getpid(), counter++);
        tmp = tmpStem(base) + suffix;
        int fd = ::openat(dfd, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// An unnamed file for content that is ready only at the end (for a pipe
// or a device).
int openScratch()
{
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t == '/' ? t : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string tmpl = dir + "/melodeck.XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(tmpl.c_str());
    return fd;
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

// Whether resolving fn follows a link in a world-writable sticky folder
// that belongs neither to this user nor to the folder's owner, anywhere
// along the way: in a folder of the path as well as at its end, and in the
// paths the links point to.  Such a link may have been planted there to
// make the save write someone else's file; the kernel's protected_symlinks
// refuses the same links.
bool plantedLink(const char* fn)
{
    // The path still to walk, as components, last one first; at, the real
    // folder reached so far (no links in it).
    std::vector<std::string> left;
    auto push = [&left](const std::string& path) {
        std::size_t end = path.size();
        while (end > 0) {
            std::size_t slash = path.rfind('/', end - 1);
            std::size_t from = slash == std::string::npos ? 0 : slash + 1;
            if (end > from)
                left.push_back(path.substr(from, end - from));
            if (slash == std::string::npos)
                break;
            end = slash;
        }
    };
    std::string at;
    if (fn[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        at = cwd;
    }
    push(fn);
    int hops = 0;
    while (!left.empty()) {
        std::string part = left.back();
        left.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            std::size_t slash = at.rfind('/');
            at.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string next = at + "/" + part;
        struct stat lst;
        if (::lstat(next.c_str(), &lst) != 0)
            return false;       // nothing more to follow
        if (!S_ISLNK(lst.st_mode)) {
            at = next;
            continue;
        }
        if (++hops > 40)
            return false;       // a loop: the kernel refuses it
        struct stat dst;
        if (::stat(at.empty() ? "/" : at.c_str(), &dst) != 0)
            return false;
        if ((dst.st_mode & S_ISVTX) && (dst.st_mode & S_IWOTH) && lst.st_uid != ::geteuid() &&
            lst.st_uid != dst.st_uid)
            return true;
        char target[PATH_MAX];
        ssize_t n = ::readlink(next.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return false;
        target[n] = 0;
        if (target[0] == '/')
            at.clear();
        push(target);
    }
    return false;
}

} // namespace

safeSaveObj::~safeSaveObj()
{
    abandon();
}

int safeSaveObj::beginReplace(int dfd, const std::string& base, bool keepOld)
{
    dfd_ = dfd;
    base_ = base;
    mode_ = REPLACE;
    removeLeftovers(dfd_, base_);
    struct stat st;
    hasOld_ = false;
    if (keepOld && ::fstatat(dfd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        hasOld_ = true;
        oldUid_ = st.st_uid;
        oldGid_ = st.st_gid;
        oldMode_ = st.st_mode;
    }
    named_ = false;
    fd_ = ::openat(dfd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fd_ = openNamedTemp(dfd_, base_, tmp_);
        named_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        abandon();
        return 1;
    }
    keepOwnerAndMode(fd_, hasOld_, oldUid_, oldGid_, oldMode_);
    return 0;
}

// A file with several hard links: its old content goes to NAME.bak beside
// it (unless an earlier save of it was killed midway, when NAME.bak is the
// whole copy), then the new content is written over it in place.
int safeSaveObj::beginLinked(const std::string& path)
{
    mode_ = LINKED;
    path_ = path;
    base_ = baseOf(path);
    dfd_ = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd_ = dfd_ < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        abandon();
        return 1;
    }
    const std::string mark = writingMark(base_), bak = base_ + ".bak";
    struct stat st, bst;
    bool killedBefore = ::fstatat(dfd_, mark.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        ::fstatat(dfd_, bak.c_str(), &bst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(bst.st_mode);
    if (killedBefore) {
        // A save killed once its file was whole wrote down what it holds:
        // the file is then the newest whole copy, and is backed up anew.
        int m = ::openat(dfd_, mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (m >= 0) {
            char said[64] = "";
            ssize_t n = ::read(m, said, sizeof said - 1);
            ::close(m);
            if (n > 0) {
                said[n] = 0;
                const std::string now = digestOf(fd_);
                if (!now.empty() && now == said)
                    killedBefore = false;
            }
        }
    }
    if (!killedBefore) {
        safeSaveObj b;
        off_t copied;
        if (::fstat(fd_, &st) != 0 || b.beginReplace(::fcntl(dfd_, F_DUPFD_CLOEXEC, 0), bak, false) != 0) {
            abandon();
            return 1;
        }
        b.hasOld_ = true;
        b.oldUid_ = st.st_uid;
        b.oldGid_ = st.st_gid;
        b.oldMode_ = st.st_mode;
        keepOwnerAndMode(b.fd_, true, st.st_uid, st.st_gid, st.st_mode);
        if (!copyAll(fd_, b.fd_, copied) || b.commit() != 0) {
            abandon();
            return 1;
        }
        int m = ::openat(dfd_, mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m < 0) {
            abandon();
            return 1;
        }
        ::close(m);
        ::fsync(dfd_);
    }
    touched_ = true;
    inOrder_ = true;
    written_ = 0;
    hash_ = FNV_START;
    if (::lseek(fd_, 0, SEEK_SET) != 0 || ::ftruncate(fd_, 0) != 0) {
        failed_ = true;
        abandon();
        return 1;
    }
    return 0;
}

int safeSaveObj::begin(const char* fn)
{
    abandon();
    failed_ = false;
    if (!fn || !*fn || plantedLink(fn))
        return 1;
    struct stat lst;
    bool link = ::lstat(fn, &lst) == 0 && S_ISLNK(lst.st_mode);
    struct stat st;
    if (::stat(fn, &st) != 0) {
        if (errno != ENOENT)
            return 1;                   // a loop of links, a folder that cannot be searched, ...
        if (!link) {
            int dfd = ::open(dirOf(fn).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return dfd < 0 ? 1 : beginReplace(dfd, baseOf(fn), false);
        }
        // A link to a file that is not there yet: the kernel makes it.
        mode_ = MADE;
        path_.clear();
        fd_ = ::open(fn, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
            abandon();
            return 1;
        }
        path_ = kernelPath(fn, st);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        mode_ = DEVICE;
        path_ = fn;
        fd_ = openScratch();
        if (fd_ < 0) {
            abandon();
            return 1;
        }
        return 0;
    }
    if (::access(fn, W_OK) != 0)
        return 1;           // a file that cannot be opened for writing stays as it is
    std::string path = fn;
    if (link) {
        path = kernelPath(fn, st);
        if (path.empty())
            return 1;
    }
    if (st.st_nlink > 1)
        return beginLinked(path);
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dfd < 0 ? 1 : beginReplace(dfd, baseOf(path), true);
}

int safeSaveObj::beginAt(int dirFd, const char* base)
{
    abandon();
    failed_ = false;
    if (dirFd < 0 || !base || !*base || std::strchr(base, '/'))
        return 1;
    int dfd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    return dfd < 0 ? 1 : beginReplace(dfd, base, true);
}

int safeSaveObj::write(const void* bytes, std::size_t n)
{
    if (fd_ < 0 || failed_ || (!bytes && n))
        return 1;
    if (mode_ == LINKED && inOrder_ && ::lseek(fd_, 0, SEEK_CUR) != off_t(written_))
        inOrder_ = false;   // sought: the hash is taken from the file at the end
    // hashed first: once the last byte is in, the mark follows at once
    hash_ = hashOn(hash_, static_cast<const char*>(bytes), n);
    written_ += n;
    if (!writeAll(fd_, static_cast<const char*>(bytes), n))
        failed_ = true;
    return failed_ ? 1 : 0;
}

int safeSaveObj::commitReplace()
{
    if (::fsync(fd_) != 0)
        return 1;
    if (!named_) {
        // The unnamed file gets a name only now, complete and synced.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        for (int tries = 0; tries < 100 && !named_; ++tries) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, "%ld.%u.tmp", (long)::getpid(), counter++);
            tmp_ = tmpStem(base_) + suffix;
            if (::linkat(AT_FDCWD, self, dfd_, tmp_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named_ = true;
            else if (errno != EEXIST)
                break;
        }
        if (!named_) {
            // No way to name it (no /proc): copied into a named one.
            int fd = openNamedTemp(dfd_, base_, tmp_);
            if (fd < 0)
                return 1;
            named_ = true;
            keepOwnerAndMode(fd, hasOld_, oldUid_, oldGid_, oldMode_);
            off_t copied;
            bool ok = copyAll(fd_, fd, copied) && ::fsync(fd) == 0;
            ::close(fd_);
            fd_ = fd;
            if (!ok)
                return 1;
        }
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::renameat(dfd_, tmp_.c_str(), dfd_, base_.c_str()) != 0)
        return 1;
    named_ = false;     // the temporary name is the file's now
    ::fsync(dfd_);
    return 0;
}

int safeSaveObj::commit()
{
    if (mode_ == IDLE || fd_ < 0 || failed_) {
        abandon();
        return 1;
    }
    int r = 1;
    switch (mode_) {
    case REPLACE:
        r = commitReplace();
        break;
    case LINKED: {
        // The mark first says what the whole file holds: a save killed from
        // here on leaves a file the next save knows to be whole.
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end >= 0 && ::ftruncate(fd_, end) == 0 && markWhole(end) && ::fsync(fd_) == 0) {
            int fd = fd_;
            fd_ = -1;
            if (::close(fd) == 0) {
                ::unlinkat(dfd_, writingMark(base_).c_str(), 0);
                r = 0;
            }
        }
        break;
    }
    case DEVICE: {
        // A pipe that nobody reads cannot be opened, instead of being waited for.
        int out = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (out >= 0) {
            int fl = ::fcntl(out, F_GETFL);
            if (fl != -1)
                ::fcntl(out, F_SETFL, fl & ~O_NONBLOCK);
            off_t copied;
            bool ok = copyAll(fd_, out, copied);
            if (::close(out) == 0 && ok)
                r = 0;
        }
        break;
    }
    case MADE:
        if (::fsync(fd_) == 0) {
            int fd = fd_;
            fd_ = -1;
            if (::close(fd) == 0)
                r = 0;
        }
        break;
    case IDLE:
        break;
    }
    if (r == 0)
        mode_ = IDLE;
    abandon();
    return r;
}

// The mark needs no sync of its own: a save trusts it only where the file
// holds what it says.
bool safeSaveObj::markWhole(long end)
{
    const std::string said = inOrder_ && end == off_t(written_) ? digestLine(written_, hash_) : digestOf(fd_);
    if (said.empty())
        return false;
    int m = ::openat(dfd_, writingMark(base_).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m < 0)
        return false;
    bool ok = writeAll(m, said.data(), said.size());
    return ::close(m) == 0 && ok;
}

void safeSaveObj::abandon()
{
    switch (mode_) {
    case REPLACE:
        if (named_ && dfd_ >= 0)
            ::unlinkat(dfd_, tmp_.c_str(), 0);
        break;
    case LINKED:
        if (fd_ >= 0 && touched_) {
            // The old content is written back from the backup.
            int b = ::openat(dfd_, (base_ + ".bak").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            off_t copied;
            if (b >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && copyAll(b, fd_, copied) &&
                ::ftruncate(fd_, copied) == 0 && ::fsync(fd_) == 0)
                ::unlinkat(dfd_, writingMark(base_).c_str(), 0);
            if (b >= 0)
                ::close(b);
        }
        break;
    case MADE:
        if (!path_.empty())
            ::unlink(path_.c_str());
        break;
    case DEVICE:
    case IDLE:
        break;
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (dfd_ >= 0)
        ::close(dfd_);
    fd_ = dfd_ = -1;
    mode_ = IDLE;
    named_ = touched_ = false;
    tmp_.clear();
}

safeSaveBufObj::int_type safeSaveBufObj::overflow(int_type c)
{
    if (sync() != 0)
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int safeSaveBufObj::sync()
{
    const std::size_t n = std::size_t(pptr() - pbase());
    setp(block, block + sizeof block);
    return save.write(block, n) == 0 ? 0 : -1;
}

int saveFileBytes(const char* fn, const void* bytes, size_t n)
{
    if (!fn || (!bytes && n))
        return 1;
    struct stat st;
    if (*fn && ::stat(fn, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !plantedLink(fn)) {
        // A device or a pipe takes the bytes at once: they are all here.
        int fd = ::open(fn, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return 1;
        int fl = ::fcntl(fd, F_GETFL);
        if (fl != -1)
            ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        bool ok = writeAll(fd, static_cast<const char*>(bytes), n);
        return ::close(fd) == 0 && ok ? 0 : 1;
    }
    safeSaveObj s;
    if (s.begin(fn) != 0 || s.write(bytes, n) != 0)
        return 1;
    return s.commit();
}

int saveFileBytesAt(int dirFd, const char* base, const void* bytes, size_t n)
{
    if (!bytes && n)
        return 1;
    safeSaveObj s;
    if (s.beginAt(dirFd, base) != 0 || s.write(bytes, n) != 0)
        return 1;
    return s.commit();
}
