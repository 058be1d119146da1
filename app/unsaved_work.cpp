// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "tunefile/safe_save.h"
#include "tunefile/tune_file.h"

namespace {

const unsigned long AUTOSAVE_MS = 30000;

struct keeper {
    std::string dir;            // the state folder, once made
    int dirFd = -1;             // ... open: its files are named relative to it
    std::string copy;           // this editor's copy (its full name)
    std::string copyFile;       // ... and its name in the folder
    std::string lock;           // its lock file's name, held while it runs
    std::string nameFile;       // ... and that of the melody's name beside it
    std::string copyName;       // the name the copy was written with
    int lockFd = -1;
    const char* off = nullptr;  // why autosave is off, when it is
    bool told = false;          // ... and whether the user was told in a box
    bool warned = false;        // a copy that could not be written was said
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
    return 0;
}

const char* const notOurs = "Autosave is off: the state folder is not yours alone.";
const char* const unwritable = "Autosave is off: the state folder cannot be written.";

// Opens the state folder (made with mode 0700 when make is set) without
// following a link: -1 when there is none, or when it is not the user's
// alone (another owner, or others may write to it), in which case autosave
// goes off, said once on the error output.
int openStateDir(const std::string& dir, bool make)
{
    keeper& k = K();
    if (k.off || dir.empty())
        return -1;
    if (make && mkdirs(dir) != 0) {
        k.off = unwritable;
        std::fprintf(stderr, "melodeck: autosave is off: %s cannot be made\n", dir.c_str());
        return -1;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            k.off = errno == ELOOP ? notOurs : unwritable;
            std::fprintf(stderr, "melodeck: autosave is off: %s cannot be used as the state folder\n", dir.c_str());
        }
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022)) {
        ::close(fd);
        k.off = notOurs;
        std::fprintf(stderr,
                     "melodeck: autosave is off: the state folder %s belongs to another user or others may write "
                     "to it\n",
                     dir.c_str());
        return -1;
    }
    return fd;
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
    if (k.dirFd < 0)
        k.dirFd = openStateDir(dir, true);
    if (k.dirFd < 0)
        return 1;
    k.dir = dir;
    for (int tries = 0; tries < 100; ++tries) {
        char base[64];
        std::snprintf(base, sizeof base, "melody-%lld-%ld-%d", (long long)std::time(nullptr), (long)::getpid(),
                      tries);
        std::string lock = std::string(base) + ".lock";
        int fd = ::openat(k.dirFd, lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (!k.off && (errno == EACCES || errno == EROFS || errno == EPERM)) {
                k.off = unwritable;
                std::fprintf(stderr, "melodeck: autosave is off: the state folder %s cannot be written\n",
                             dir.c_str());
            }
            return 1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlinkat(k.dirFd, lock.c_str(), 0);
            return 1;
        }
        k.lockFd = fd;
        k.lock = lock;
        k.copyFile = std::string(base) + ".MZK";
        k.copy = dir + "/" + k.copyFile;
        k.nameFile = std::string(base) + ".name";
        return 0;
    }
    return 1;
}

void removeCopy()
{
    keeper& k = K();
    if (k.copyWritten) {
        ::unlinkat(k.dirFd, k.copyFile.c_str(), 0);
        ::unlinkat(k.dirFd, k.nameFile.c_str(), 0);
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
    const int dfd = K().dirFd;
    if (name.empty())
        return ::unlinkat(dfd, file.c_str(), 0) == 0 || errno == ENOENT ? 0 : 1;
    return saveFileBytesAt(dfd, file.c_str(), name.data(), name.size());
}

std::string readName(const std::string& file)
{
    int fd = ::openat(K().dirFd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    keeper& k = K();
    if (k.dirFd < 0)
        k.dirFd = openStateDir(stateDir(), false);
    if (k.dirFd < 0)
        return out;
    k.dir = stateDir();
    const int dfd = k.dirFd;
    int lfd = ::openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = lfd < 0 ? nullptr : ::fdopendir(lfd);
    if (!d) {
        if (lfd >= 0)
            ::close(lfd);
        return out;
    }
    struct stat st;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // A lock whose editor is gone and that guards no copy is left over.
        if (n.rfind("melody-", 0) == 0 && n.size() > 12 && n.compare(n.size() - 5, 5, ".lock") == 0) {
            std::string stem = n.substr(0, n.size() - 5);
            int fd = n == k.lock ? -1 : ::openat(dfd, n.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    ::fstatat(dfd, (stem + ".MZK").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    ::unlinkat(dfd, n.c_str(), 0);
                    ::unlinkat(dfd, (stem + ".name").c_str(), 0);
                }
                ::close(fd);
            }
            continue;
        }
        // A name whose copy and lock are gone (an older editor discarded
        // the copy) is left over as well.
        if (n.rfind("melody-", 0) == 0 && n.size() > 12 && n.compare(n.size() - 5, 5, ".name") == 0) {
            std::string stem = n.substr(0, n.size() - 5);
            if (::fstatat(dfd, (stem + ".MZK").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                ::fstatat(dfd, (stem + ".lock").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                ::unlinkat(dfd, n.c_str(), 0);
            continue;
        }
        if (n.rfind("melody-", 0) != 0 || n.size() < 12 || n.compare(n.size() - 4, 4, ".MZK") != 0)
            continue;
        leftCopy c;
        c.copy = n;
        c.lock = n.substr(0, n.size() - 4) + ".lock";
        c.nameFile = n.substr(0, n.size() - 4) + ".name";
        if (c.copy == k.copyFile)
            continue;
        if (::fstatat(dfd, c.copy.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        c.mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        int fd = ::openat(dfd, c.lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

// A copy in the state folder, read without following a link of its name.
musicItem* loadCopy(const std::string& name)
{
    int fd = ::openat(K().dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    musicItem* m = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // the open file itself, whatever its name stands for by now
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        m = loadMelody(self);
    }
    ::close(fd);
    return m;
}

// Loads a left copy as an unsaved melody; the copy becomes this editor's.
// The caller repaints the desktop.
int recover(const leftCopy& c)
{
    musicItem* m = loadCopy(c.copy);
    if (!m) {
        G_message("Unable to open file.");
        return 0;
    }
    // The melody gets its name back, and stays unsaved.
    std::string name = readName(c.nameFile);
    documentRecovered(m, name.c_str());
    keeper& k = K();
    if (prepare() == 0 && ::renameat(k.dirFd, c.copy.c_str(), k.dirFd, k.copyFile.c_str()) == 0) {
        k.copyWritten = true;
        k.copyVersion = undoMelodyVersion();
        k.copyClean = undoCleanMarks();
        k.copyName = writeName(k.nameFile, name) ? "" : name;
    }
    ::unlinkat(k.dirFd, c.nameFile.c_str(), 0);
    ::unlinkat(k.dirFd, c.lock.c_str(), 0);
    return 1;
}

} // namespace

// Writes the copy of the melody as it stands.  With checkpoint, the action
// under way is ended first; without (inside a box or a dialog, whose action
// has not ended), the copy is of the melody as it is, and counts as holding
// the last action's version.
static int writeCopy(bool checkpoint)
{
    if (checkpoint)
        undoCheckpoint();
    keeper& k = K();
    if (!documentModified() || !staff.getFirst())
        return 0;               // nothing unsaved to keep
    if (k.copyWritten && k.copyVersion == undoMelodyVersion() && k.copyName == documentFile())
        return 0;
    if (prepare())
        return 1;
    // written a block at a time: a long melody needs no second image of it
    safeSaveObj save;
    if (save.beginAt(k.dirFd, k.copyFile.c_str()) != 0 || saveMelodyTo(save, staff.getFirst()) != 0) {
        if (!k.warned)
            std::fprintf(stderr, "melodeck: the autosaved copy cannot be written in %s\n", k.dir.c_str());
        return 1;
    }
    k.copyName = documentFile();
    if (writeName(k.nameFile, k.copyName))
        k.copyName.clear();
    k.copyWritten = true;
    k.copyVersion = undoMelodyVersion();
    k.copyClean = undoCleanMarks();
    return 0;
}

int keepWriteCopy() { return writeCopy(true); }
int keepWriteCopyNow() { return writeCopy(false); }

const char* keepCopyPath() { return K().copyWritten ? K().copy.c_str() : ""; }

// The copy's rhythm: written once unsaved changes are AUTOSAVE_MS old.
static void idle(bool checkpoint)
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
    k.timing = false;
    if (writeCopy(checkpoint) != 0 && !k.told) {
        // Said once (over a box or dialog that is still open too): when the
        // folder cannot be used, autosave is off; a copy that could not be
        // written is tried again later.
        k.told = true;
        k.warned = true;
        G_message(k.off ? k.off : "The autosaved copy cannot be written.");
    }
}

void keepIdle() { idle(true); }

// Every other wait of the editor (a box, a dialog, a menu, the file box, a
// print the printer keeps waiting) keeps the same rhythm.
static void onWait() { idle(false); }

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
    sys_on_wait(onWait);
    std::vector<leftCopy> left = leftCopies();
    for (const leftCopy& c : left) {
        // A copy that cannot be read is offered for discarding as well.
        std::string name = readName(c.nameFile);
        std::string q = "Recover " + (name.empty() ? std::string("the melody") : shown(name.c_str(), 40)) +
                        " from " + copyTime(c.mtime) + "? (Y/N)";
        if (ask(q.c_str()) && recover(c))
            return 1;
        if (ask("Discard it? (Y/N)")) {
            ::unlinkat(k.dirFd, c.copy.c_str(), 0);
            ::unlinkat(k.dirFd, c.nameFile.c_str(), 0);
            ::unlinkat(k.dirFd, c.lock.c_str(), 0);
        }
    }
    return 0;
}

void keepEnd()
{
    keeper& k = K();
    removeCopy();
    if (k.lockFd >= 0) {
        ::unlinkat(k.dirFd, k.lock.c_str(), 0);
        ::close(k.lockFd);
        k.lockFd = -1;
    }
}
