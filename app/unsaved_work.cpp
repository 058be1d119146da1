// Questions before edits are lost, the autosaved copy and its recovery.
#include "app/unsaved_work.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/document.h"
#include "app/undo.h"
#include "platform/devices.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/file_box.h"
#include "toolkit/message_box.h"
#include "tunefile/tune_file.h"

namespace {

const unsigned long AUTOSAVE_MS = 30000;

struct keeper {
    std::string dir;            // the state folder, once made
    std::string copy;           // this editor's copy
    std::string lock;           // ... and its lock file, held while it runs
    std::string nameFile;       // ... and the melody's name beside it
    std::string copyName;       // the name the copy was written with
    int lockFd = -1;
    bool copyWritten = false;
    unsigned long copyVersion = 0;  // the melody version the copy holds
    unsigned long copyClean = 0;    // undoCleanMarks() when it was written
    bool timing = false;
    unsigned long since = 0;
    bool atExit = false;
};

keeper& K()
{
    static keeper* k = new keeper;
    return *k;
}

int ask(const char* question)
{
    int a = G_message(question);
    return a == 'Y' || a == 'y';
}

// The last part of a path, cut to fit a message box of at most 77 characters.
std::string shown(const char* path, std::size_t room)
{
    const char* slash = std::strrchr(path, '/');
    std::string s = slash && slash[1] ? slash + 1 : path;
    if (s.size() > room)
        s = s.substr(0, room - 3) + "...";
    return s;
}

int mkdirs(const std::string& path)
{
    std::string part;
    std::size_t i = 0;
    while (i != std::string::npos) {
        i = path.find('/', i + 1);
        part = path.substr(0, i);
        if (part.empty())
            continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 1;
}

std::string stateDir()
{
    const char* x = std::getenv("XDG_STATE_HOME");
    if (x && x[0] == '/')
        return std::string(x) + "/melodeck";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/melodeck";
    return "";
}

// Makes the state folder and this editor's lock; 0 when the copy can be
// written.
int prepare()
{
    keeper& k = K();
    if (k.lockFd >= 0)
        return 0;
    std::string dir = stateDir();
    if (dir.empty() || mkdirs(dir))
        return 1;
    k.dir = dir;
    for (int tries = 0; tries < 100; ++tries) {
        char base[64];
        std::snprintf(base, sizeof base, "melody-%lld-%ld-%d", (long long)std::time(nullptr), (long)::getpid(),
                      tries);
        std::string lock = dir + "/" + base + ".lock";
        int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlink(lock.c_str());
            return 1;
        }
        k.lockFd = fd;
        k.lock = lock;
        k.copy = dir + "/" + base + ".MZK";
        k.nameFile = dir + "/" + base + ".name";
        return 0;
    }
    return 1;
}

void removeCopy()
{
    keeper& k = K();
    if (k.copyWritten) {
        ::unlink(k.copy.c_str());
        ::unlink(k.nameFile.c_str());
    }
    k.copyWritten = false;
    k.timing = false;
}

// Opened, saved or made new: the copy keeps nothing any more.
const bool followsDocument = (documentFollow(removeCopy), true);

void onTermination(int)
{
    keepWriteCopy();
}

// The tune file format has no room for the melody's name: the copy keeps it
// in a small file beside it, NAME.name next to NAME.MZK.  A copy without one
// (from an older editor, or of a melody that had no name) is "the melody".
int writeName(const std::string& file, const std::string& name)
{
    if (name.empty())
        return ::unlink(file.c_str()) == 0 || errno == ENOENT ? 0 : 1;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    bool ok = ::write(fd, name.data(), name.size()) == (ssize_t)name.size();
    return ::close(fd) == 0 && ok ? 0 : 1;
}

std::string readName(const std::string& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "";
    struct stat st;
    std::string name;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < 4096) {
        name.resize((std::size_t)st.st_size);
        if (::read(fd, name.data(), name.size()) != (ssize_t)name.size() || name.find('\0') != std::string::npos)
            name.clear();
    }
    ::close(fd);
    return name;
}

// Copies that editors no longer running left behind, newest first.
struct leftCopy {
    std::string copy, lock, nameFile;
    long long mtime;
};

// "14:32" for a copy of today, "2026-12-24 14:32" for an older one.
std::string copyTime(long long mtime)
{
    std::time_t t = (std::time_t)(mtime / 1000000000LL), now = std::time(nullptr);
    std::tm at{}, today{};
    localtime_r(&t, &at);
    localtime_r(&now, &today);
    char buf[32];
    bool same = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
    std::strftime(buf, sizeof buf, same ? "%H:%M" : "%Y-%m-%d %H:%M", &at);
    return buf;
}

std::vector<leftCopy> leftCopies()
{
    std::vector<leftCopy> out;
    std::string dir = stateDir();
    if (dir.empty())
        return out;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // A lock whose editor is gone and that guards no copy is left over.
        if (n.rfind("melody-", 0) == 0 && n.size() > 12 && n.compare(n.size() - 5, 5, ".lock") == 0) {
            std::string lock = dir + "/" + n;
            std::string copy = lock.substr(0, lock.size() - 5) + ".MZK";
            struct stat st;
            int fd = lock == K().lock ? -1 : ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(copy.c_str(), &st) != 0) {
                    ::unlink(lock.c_str());
                    ::unlink((lock.substr(0, lock.size() - 5) + ".name").c_str());
                }
                ::close(fd);
            }
            continue;
        }
        // A name whose copy and lock are gone (an older editor discarded
        // the copy) is left over as well.
        if (n.rfind("melody-", 0) == 0 && n.size() > 12 && n.compare(n.size() - 5, 5, ".name") == 0) {
            std::string stem = dir + "/" + n.substr(0, n.size() - 5);
            struct stat st;
            if (::lstat((stem + ".MZK").c_str(), &st) != 0 && ::lstat((stem + ".lock").c_str(), &st) != 0)
                ::unlink((stem + ".name").c_str());
            continue;
        }
        if (n.rfind("melody-", 0) != 0 || n.size() < 12 || n.compare(n.size() - 4, 4, ".MZK") != 0)
            continue;
        leftCopy c;
        c.copy = dir + "/" + n;
        c.lock = dir + "/" + n.substr(0, n.size() - 4) + ".lock";
        c.nameFile = dir + "/" + n.substr(0, n.size() - 4) + ".name";
        if (c.copy == K().copy)
            continue;
        struct stat st;
        if (::lstat(c.copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        c.mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        int fd = ::open(c.lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (running)
                continue;
        }
        out.push_back(c);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const leftCopy& a, const leftCopy& b) { return a.mtime > b.mtime; });
    return out;
}

// Loads a left copy as an unsaved melody; the copy becomes this editor's.
// The caller repaints the desktop.
int recover(const leftCopy& c)
{
    musicItem* m = loadMelody(c.copy.c_str());
    if (!m) {
        G_message("Unable to open file.");
        return 0;
    }
    // The melody gets its name back, and stays unsaved.
    std::string name = readName(c.nameFile);
    documentRecovered(m, name.c_str());
    keeper& k = K();
    if (prepare() == 0 && ::rename(c.copy.c_str(), k.copy.c_str()) == 0) {
        k.copyWritten = true;
        k.copyVersion = undoMelodyVersion();
        k.copyClean = undoCleanMarks();
        k.copyName = writeName(k.nameFile, name) ? "" : name;
    }
    ::unlink(c.nameFile.c_str());
    ::unlink(c.lock.c_str());
    return 1;
}

} // namespace

const char* keepStateDir()
{
    static std::string d;
    d = stateDir();
    return d.c_str();
}

const char* keepCopyPath()
{
    return K().copyWritten ? K().copy.c_str() : "";
}

int keepWriteCopy()
{
    undoCheckpoint();
    keeper& k = K();
    if (!documentModified() || !staff.getFirst())
        return 0;               // nothing unsaved to keep
    if (k.copyWritten && k.copyVersion == undoMelodyVersion() && k.copyName == documentFile())
        return 0;
    if (prepare() || saveMelody(k.copy.c_str(), staff.getFirst()))
        return 1;
    k.copyName = documentFile();
    if (writeName(k.nameFile, k.copyName))
        k.copyName.clear();
    k.copyWritten = true;
    k.copyVersion = undoMelodyVersion();
    k.copyClean = undoCleanMarks();
    return 0;
}

void keepIdle()
{
    keeper& k = K();
    if (!documentModified()) {
        // Saved, opened or made new since the copy was written, by whatever
        // command: the copy keeps nothing any more.  (An undo back to the
        // saved state keeps it.)
        if (k.copyWritten && undoCleanMarks() != k.copyClean)
            removeCopy();
        k.timing = false;
        return;
    }
    if (k.copyWritten && k.copyVersion == undoMelodyVersion() && k.copyName == documentFile()) {
        k.timing = false;
        return;
    }
    unsigned long now = sys_msec();
    if (!k.timing) {
        k.timing = true;
        k.since = now;
        return;
    }
    if (now - k.since < AUTOSAVE_MS)
        return;
    keepWriteCopy();
    k.timing = false;
}

int keepAskSave()
{
    if (!documentModified() || !staff.getFirst())
        return 1;
    const char* own = documentFile();
    std::string q = *own ? "Save changes to " + shown(own, 40) + "? (Y/N)" : "Save changes to the melody? (Y/N)";
    int a = G_question(q.c_str());
    if (a == 27)
        return 0;
    if (a != 'y')
        return 1;
    // The melody's own tune file takes the changes.  A melody read from
    // another program's file has none: a tune file of that name is offered,
    // as it is in place of the name of the last export.
    std::string target = isTuneFile(own) ? own : "";
    if (target.empty()) {
        std::string offer = *own ? own : filename;
        if (!isTuneFile(offer.c_str())) {
            std::size_t slash = offer.find_last_of('/');
            std::size_t dot = offer.find_last_of('.');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                offer.erase(dot);
            addTuneExtension(offer);
        }
        filename = offer;
        if (G_fileName(filename, "Enter save filename:", nullptr) != 13)
            return 0;
        addTuneExtension(filename);
        if (!keepMayReplace(filename.c_str()))
            return 0;
        target = filename;
    }
    if (saveTune(target.c_str())) {
        G_message("Unable to save file.");
        return 0;
    }
    // A name typed for an export was written, but the melody is still
    // unsaved: nothing goes on that would lose it.
    if (!isTuneFile(target.c_str()))
        return 0;
    documentSaved(target.c_str());
    return 1;
}

int keepMayReplace(const char* name)
{
    struct stat st;
    if (!name || ::stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return 1;
    // Only the melody's own tune file is saved over without a question: the
    // file of another program it was read from is not its own.
    const char* own = documentFile();
    struct stat os;
    if (*own && isTuneFile(own) && ::stat(own, &os) == 0 && os.st_dev == st.st_dev && os.st_ino == st.st_ino)
        return 1;
    std::string q = "Replace the existing " + shown(name, 40) + "? (Y/N)";
    return ask(q.c_str());
}

int keepStart()
{
    keeper& k = K();
    if (!k.atExit) {
        k.atExit = true;
        std::atexit(keepEnd);
    }
    sys_on_termination(onTermination);
    std::vector<leftCopy> left = leftCopies();
    for (const leftCopy& c : left) {
        // A copy that cannot be read is offered for discarding as well.
        std::string name = readName(c.nameFile);
        std::string q = "Recover " + (name.empty() ? std::string("the melody") : shown(name.c_str(), 40)) +
                        " from " + copyTime(c.mtime) + "? (Y/N)";
        if (ask(q.c_str()) && recover(c))
            return 1;
        if (ask("Discard it? (Y/N)")) {
            ::unlink(c.copy.c_str());
            ::unlink(c.nameFile.c_str());
            ::unlink(c.lock.c_str());
        }
    }
    return 0;
}

void keepEnd()
{
    keeper& k = K();
    removeCopy();
    if (k.lockFd >= 0) {
        ::unlink(k.lock.c_str());
        ::close(k.lockFd);
        k.lockFd = -1;
    }
}
