// SPDX-License-Identifier: GPL-3.0-or-later
// Memory that runs out while the editor works: each case runs in a child
// process of its own, its address space limited, with the editor's rule in
// place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/out_of_memory.h"
#include "app/undo.h"
#include "app/unsaved_work.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

namespace fs = std::filesystem;

// The sanitizer's own memory does not fit in a limited address space.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

struct Child {
    int status = -1;
    std::string errors;   // the child's error output
    std::string dir;      // its state home, removed afterwards
    ~Child() { fs::remove_all(dir); }
};

// A melody of n quarter notes in octave 2 + k.
musicItem* notes(int n, int k = 0)
{
    musicItem* first = nullptr;
    for (int i = 0; i < n; ++i) {
        musicItem* it = new noteObj(pitchEnum(1 + i % 7), quarter, 0, unsigned(2 + k));
        it->Pnext = first;
        first = it;
    }
    return first;
}

// Runs body in a child whose melody has an undo history of `steps` whole
// replacements of a melody of n notes, with unsaved changes; the address
// space is then held to what the child uses already.  The child's exit
// status is body's result.
Child inChild(int n, int steps, int (*body)())
{
    Child c;
    char dir[] = "/tmp/oomtestXXXXXX";
    if (!mkdtemp(dir))
        return c;
    c.dir = dir;
    const std::string errors = c.dir + "/errors.txt";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_STATE_HOME", dir, 1);
        (void)!std::freopen(errors.c_str(), "w", stderr);
        staff.deactivate();
        staff.setMelody(notes(3));
        undoClear();
        for (int i = 0; i < steps; ++i) {
            staff.setMelody(notes(n, i));
            staff.cur = staff.first;
            undoCheckpoint();
        }
        memoryGuardInstall();
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (2u << 20);
        struct rlimit lim = {room, room};
        setrlimit(RLIMIT_AS, &lim);
        std::_Exit(body());
    }
    int st = 0;
    waitpid(pid, &st, 0);
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::ifstream in(errors);
    c.errors.assign(std::istreambuf_iterator<char>(in), {});
    return c;
}

// The autosaved copies the child left.
std::vector<fs::path> copiesIn(const Child& c)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(fs::path(c.dir) / "melodeck", ec))
        if (e.path().extension() == ".MZK")
            out.push_back(e.path());
    return out;
}

} // namespace

TEST(OutOfMemory, ItemsMadeInLittleMemoryTakeTheRoomOfTheOldestUndoSteps)
{
    // A paste of 400,000 items where the memory is held by the history:
    // the oldest steps go, the newest stays, and the paste is made.
    Child c = inChild(400000, 4, [] {
        const std::size_t before = undoDepth();
        musicItem* pasted = notes(400000);
        if (!pasted)
            return 10;
        return undoDepth() < before && undoDepth() >= 1 ? 0 : 11;
    });
    EXPECT_EQ(c.status, 0) << c.errors;
    EXPECT_EQ(c.errors, "");
}

TEST(OutOfMemory, AnEditThatCannotHaveMemoryKeepsTheMelodyAsTheCopy)
{
    // Nothing left to give up: the melody is written as the copy, whole,
    // and the editor ends saying where it is.
    Child c = inChild(1000, 2, [] {
        std::vector<char> huge(std::size_t(1) << 44);
        return huge.empty() ? 12 : 13;
    });
    EXPECT_EQ(c.status, 1);
    std::vector<fs::path> copies = copiesIn(c);
    ASSERT_EQ(copies.size(), 1u) << c.errors;
    EXPECT_NE(c.errors.find("melodeck: out of memory: the editor ends; the melody is kept in " + copies[0].string()),
              std::string::npos)
        << c.errors;
    musicItem* kept = loadMelody(copies[0].c_str());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->numItems(), 1000u);
    delete kept;
}

TEST(OutOfMemory, AWorkThatMayFailFailsAndKeepsTheHistory)
{
    // A save or an open: the allocation fails, and no undo step is lost.
    Child c = inChild(1000, 3, [] {
        const std::size_t before = undoDepth();
        memoryMayFailObj mayFail;
        try {
            std::vector<char> huge(std::size_t(1) << 44);
            return 14;
        } catch (const std::bad_alloc&) {
        }
        return undoDepth() == before ? 0 : 15;
    });
    EXPECT_EQ(c.status, 0) << c.errors;
    EXPECT_TRUE(copiesIn(c).empty());
}
#endif
