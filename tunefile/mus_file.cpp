// Reading and writing tune files.
#include "tunefile/mus_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Reading.

// Values that fit their fields but that no tune can mean end the tune, as an
// unknown type byte does.  Everything else that fits is kept.
static bool meant(musicItem* it)
{
    switch (it->type()) {
    case Trest:
        return static_cast<restObj*>(it)->time_exp <= one28th;
    case Tnote: {
        noteObj* n = static_cast<noteObj*>(it);
        return n->time_exp <= one28th && n->pitch >= C && n->pitch <= B;
    }
    case Ttime: {
        timeChangeObj* t = static_cast<timeChangeObj*>(it);
        return t->bpm != 0 && t->nwb != 0;
    }
    case Tkey:
        return static_cast<keyChangeObj*>(it)->sharps >= -7;
    case Tacc: {
        accidentalObj* a = static_cast<accidentalObj*>(it);
        return a->acc <= doubleSharp && a->pitch >= C && a->pitch <= B;
    }
    default:
        return true;
    }
}

// The next item of the file, or null at the end of the tune.  A read error
// of the file counts as its end.
static musicItem* readItem(std::istream& in)
{
    try {
        std::streambuf* sb = in.rdbuf();
        int t = sb ? sb->sbumpc() : std::char_traits<char>::eof();
        musicItem* it = nullptr;
        switch (t) {
        case Trest: it = new restObj(in); break;
        case Tnote: it = new noteObj(in); break;
        case Ttime: it = new timeChangeObj(in); break;
        case Tkey: it = new keyChangeObj(in); break;
        case Tacc: it = new accidentalObj(in); break;
        case Tbar: it = new barLineObj(in); break;
        case Ttie: it = new tieObj(); break;
        default: break;         // the end byte, the end of the file, or no record type
        }
        if (it && (!in || !meant(it))) {    // cut short by the end of the file, or damaged
            delete it;
            it = nullptr;
        }
        return it;
    } catch (...) {
        return nullptr;
    }
}

musicItem* readMelody(std::istream& in)
{
    musicItem* head = nullptr;
    musicItem* tail = nullptr;
    while (musicItem* it = readItem(in)) {
        if (tail)
            tail->Pnext = it;
        else
            head = it;
        tail = it;
    }

    // A tie at the head joins nothing; the others are checked as the editor
    // checks them after every change.
    while (head && head->type() == Ttie) {
        musicItem* n = head->Pnext;
        head->Pnext = nullptr;
        delete head;
        head = n;
    }
    if (head) {
        checkTies(head);
        head->remapBars();
    }
    return head;
}

// The bytes of an open file.  A read error counts as the end of the file.
class fileInBuf : public std::streambuf {
public:
    explicit fileInBuf(int f) : fd(f), buf(1 << 16) {}

protected:
    int_type underflow() override
    {
        ssize_t n;
        do
            n = ::read(fd, buf.data(), buf.size());
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return traits_type::eof();
        setg(buf.data(), buf.data(), buf.data() + n);
        return traits_type::to_int_type(buf[0]);
    }

private:
    int fd;
    std::vector<char> buf;
};

// Opens fn without waiting for a writer when it is a pipe (a pipe that
// nobody writes to reads as empty); reading then waits as usual.
static int openForReading(const char* fn)
{
    int fd = ::open(fn, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int fl = ::fcntl(fd, F_GETFL);
        if (fl != -1)
            ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

musicItem* loadMelody(const char* fn)
{
    if (!fn)
        return nullptr;
    int fd = openForReading(fn);
    if (fd < 0)
        return nullptr;
    fileInBuf fb(fd);
    std::istream in(&fb);
    musicItem* head = readMelody(in);
    ::close(fd);
    return head;
}

// ---------------------------------------------------------------------------
// Writing.

void writeMelody(std::ostream& out, musicItem* first)
{
    for (musicItem* p = first; p; p = p->Pnext)
        p->fileWrite(out);
    if (!out.rdbuf() || out.rdbuf()->sputc(0) == std::char_traits<char>::eof())
        out.setstate(std::ios::badbit);
}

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

int saveMelody(const char* fn, musicItem* first)
{
    if (!fn || !first || !*fn)
        return 1;
    std::ostringstream buf(std::ios::out | std::ios::binary);
    writeMelody(buf, first);
    if (!buf)
        return 1;
    const std::string data = buf.str();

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
