// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save under the things that can happen to a file: other owners,
// hard links, symbolic links (looped, or in a shared sticky folder), and a
// save killed half way.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tunefile/safe_save.h"

namespace fs = std::filesystem;

namespace {

struct SafeSave : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/safe_save_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }
    void put(const std::string& name, const std::string& content)
    {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string get(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int save(const std::string& name, const std::string& content)
    {
        return saveFileBytes(path(name).c_str(), content.data(), content.size());
    }
    std::string listing()
    {
        std::string s;
        for (auto& e : fs::directory_iterator(dir))
            s += e.path().filename().string() + " ";
        return s;
    }
};

TEST_F(SafeSave, OwnerGroupAndModeAreKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    put("tune.mzk", "old");
    ASSERT_EQ(chown(path("tune.mzk").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(path("tune.mzk").c_str(), 0604), 0);
    ASSERT_EQ(save("tune.mzk", "new"), 0);
    struct stat st;
    ASSERT_EQ(stat(path("tune.mzk").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(get("tune.mzk"), "new");
    EXPECT_EQ(listing(), "tune.mzk ");
}

TEST_F(SafeSave, HardLinksStayOneFileWithABackup)
{
    put("a.mzk", "old content");
    ASSERT_EQ(link(path("a.mzk").c_str(), path("b.mzk").c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path("a.mzk").c_str(), &before), 0);
    ASSERT_EQ(save("a.mzk", "new"), 0);
    ASSERT_EQ(stat(path("a.mzk").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(get("b.mzk"), "new");
    EXPECT_EQ(get("a.mzk.bak"), "old content");
}

TEST_F(SafeSave, SymbolicLinks)
{
    // A loop is a failure and leaves the links as they are.
    fs::create_symlink("loop2", path("loop1"));
    fs::create_symlink("loop1", path("loop2"));
    EXPECT_EQ(save("loop1", "new"), 1);
    EXPECT_TRUE(fs::is_symlink(path("loop1")));
    EXPECT_TRUE(fs::is_symlink(path("loop2")));

    // A chain of links reaches its file, which is replaced; the links stay.
    fs::create_directory(path("real"));
    put("real/tune.mzk", "old");
    fs::create_symlink("real/tune.mzk", path("one"));
    fs::create_symlink("one", path("two"));
    EXPECT_EQ(save("two", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(path("two")));
    EXPECT_TRUE(fs::is_symlink(path("one")));
    EXPECT_EQ(get("real/tune.mzk"), "new");
}

TEST_F(SafeSave, LinksOfOthersInAStickyFolderAreNotFollowed)
{
    // Whatever the kernel's own protection of links says on this machine.
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a link to another user";
    fs::create_directory(path("shared"));
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    put("victim", "precious");
    struct {
        const char* name;
        std::string target;
        uid_t owner;
        int result;
    } cases[] = {
        {"planted.mzk", path("victim"), 1234, 1},           // another user's link: refused
        {"dangling.mzk", path("made-by-link"), 1234, 1},    // ... and makes no new file
        {"relayed.mzk", "planted.mzk", geteuid(), 1},       // one of ours that leads through it
        {"own.mzk", path("victim"), geteuid(), 0},          // the user's own link is followed
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = "shared/" + std::string(c.name);
        fs::create_symlink(c.target, path(at));
        ASSERT_EQ(lchown(path(at).c_str(), c.owner, c.owner), 0);
        EXPECT_EQ(save(at, "new"), c.result);
        EXPECT_TRUE(fs::is_symlink(path(at)));
        EXPECT_EQ(get("victim"), c.result ? "precious" : "new");
        EXPECT_FALSE(fs::exists(path("made-by-link")));
    }
    // A link to a folder, planted there, is not followed either: not in the
    // name of the file, nor in where a link of the user's own leads.
    fs::create_directory(path("inner"));
    put("inner/victim", "precious");
    fs::create_directory_symlink(path("inner"), path("shared/folder"));
    ASSERT_EQ(lchown(path("shared/folder").c_str(), 1234, 1234), 0);
    fs::create_symlink("folder/victim", path("shared/through.mzk"));
    for (const char* name : {"shared/folder/victim", "shared/./folder/../folder/victim", "shared/through.mzk"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(save(name, "new"), 1);
        EXPECT_EQ(get("inner/victim"), "precious");
    }
    // A link of the folder's owner is the owner's to make.
    fs::create_directory(path("theirs"));
    ASSERT_EQ(chmod(path("theirs").c_str(), 01777), 0);
    ASSERT_EQ(chown(path("theirs").c_str(), 1234, 1234), 0);
    fs::create_symlink(path("victim"), path("theirs/t.mzk"));
    ASSERT_EQ(lchown(path("theirs/t.mzk").c_str(), 1234, 1234), 0);
    EXPECT_EQ(save("theirs/t.mzk", "owner's"), 0);
    EXPECT_EQ(get("victim"), "owner's");
}

TEST_F(SafeSave, ASaveInAFolderReplacesALinkInsteadOfFollowingIt)
{
    put("victim", "precious");
    fs::create_directory(path("state"));
    fs::create_symlink(path("victim"), path("state/copy.MZK"));
    int dfd = open(path("state").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dfd, 0);
    EXPECT_EQ(saveFileBytesAt(dfd, "copy.MZK", "new", 3), 0);
    EXPECT_EQ(saveFileBytesAt(dfd, "../victim", "new", 3), 1);
    close(dfd);
    EXPECT_EQ(get("victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(path("state/copy.MZK")));
    EXPECT_EQ(get("state/copy.MZK"), "new");
}

TEST_F(SafeSave, AKilledSaveInPlaceKeepsTheBackupWhole)
{
    // A hard-linked file is written in place: killed midway, it is cut
    // short, and NAME.bak is its only whole copy, which the next saves keep.
    const std::string old = "old content", big(64 << 20, 'n');
    put("a.mzk", old);
    ASSERT_EQ(link(path("a.mzk").c_str(), path("b.mzk").c_str()), 0);
    ASSERT_EQ(save("a.mzk", old), 0);       // a.mzk.bak made
    bool cut = false;
    for (int delayUs = 1000; delayUs < 400000 && !cut; delayUs *= 2) {
        pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                saveFileBytes(path("a.mzk").c_str(), big.data(), big.size());
        }
        usleep(delayUs);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = get("a.mzk");
        cut = now != old && now != big;
        // Whichever whole content the file had last (the child may not have
        // begun yet).
        auto whole = [&](const std::string& b) { return b == old || b == big || b == "next"; };
        std::string bak = get("a.mzk.bak");
        EXPECT_TRUE(whole(bak)) << "a backup of " << bak.size() << " bytes";
        ASSERT_EQ(save("a.mzk", "next"), 0);
        bak = get("a.mzk.bak");
        EXPECT_TRUE(whole(bak)) << "after the next save, a backup of " << bak.size() << " bytes";
        EXPECT_EQ(get("b.mzk"), "next");
        ASSERT_EQ(save("a.mzk", old), 0);
    }
    EXPECT_TRUE(cut) << "no kill landed midway";
    EXPECT_EQ(listing().size(), std::string("a.mzk b.mzk a.mzk.bak ").size());
}

#if defined(__x86_64__)
// Runs a save of content to name in a child, traced, and kills it as it
// is about to remove the file `mark` (an unlinkat of that name).  true when
// it got there; traced is false where processes cannot be traced.
bool killedBeforeRemoving(const std::string& name, const std::string& content, const std::string& mark, bool& traced)
{
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        saveFileBytes(name.c_str(), content.data(), content.size());
        std::_Exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    traced = WIFSTOPPED(st) && ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void*)PTRACE_O_TRACESYSGOOD) == 0;
    bool there = false;
    while (traced && !there) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0 || waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st))
            break;
        if (WSTOPSIG(st) != (SIGTRAP | 0x80))
            continue;
        user_regs_struct regs;
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        if (regs.orig_rax != SYS_unlinkat)
            continue;
        char arg[256] = "";
        int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
        if (mem >= 0) {
            (void)!pread(mem, arg, sizeof arg - 1, off_t(regs.rsi));
            close(mem);
        }
        there = mark == arg;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return there;
}

TEST_F(SafeSave, ASaveKilledAfterItsLastStepStillBacksUpTheFileNextTime)
{
    // A hard-linked file, saved in place: killed once the new content was
    // whole and synced, before the mark of a save under way went.  The
    // file is whole, and the next save backs it up (it kept the backup of
    // the content before it, and a kill of that save lost this one).
    put("a.mzk", "first");
    ASSERT_EQ(link(path("a.mzk").c_str(), path("b.mzk").c_str()), 0);
    ASSERT_EQ(save("a.mzk", "second"), 0);
    ASSERT_EQ(get("a.mzk.bak"), "first");
    bool traced = false;
    const bool there = killedBeforeRemoving(path("a.mzk"), "third", ".a.mzk.writing", traced);
    if (!traced)
        GTEST_SKIP() << "processes cannot be traced here";
    ASSERT_TRUE(there);
    EXPECT_EQ(get("a.mzk"), "third");
    ASSERT_EQ(save("a.mzk", "fourth"), 0);
    EXPECT_EQ(get("a.mzk.bak"), "third");
    EXPECT_EQ(get("b.mzk"), "fourth");
    EXPECT_EQ(listing().size(), std::string("a.mzk b.mzk a.mzk.bak ").size());
}
#endif

TEST_F(SafeSave, AStreamedSaveIsAllOrNothing)
{
    put("tune.wav", "old");
    {
        safeSaveObj s;          // abandoned by going out of scope
        ASSERT_EQ(s.begin(path("tune.wav").c_str()), 0);
        EXPECT_EQ(s.write("0123456789", 10), 0);
    }
    EXPECT_EQ(get("tune.wav"), "old");
    {
        safeSaveObj s;          // a failure told by the writer
        ASSERT_EQ(s.begin(path("tune.wav").c_str()), 0);
        EXPECT_EQ(s.write("0123456789", 10), 0);
        s.fail();
        EXPECT_EQ(s.commit(), 1);
    }
    EXPECT_EQ(get("tune.wav"), "old");
    EXPECT_EQ(listing(), "tune.wav ");
    // Sought and written over, as a sound file's header is.
    safeSaveObj s;
    ASSERT_EQ(s.begin(path("tune.wav").c_str()), 0);
    EXPECT_EQ(s.write("xxxx56789", 9), 0);
    ASSERT_EQ(lseek(s.fd(), 0, SEEK_SET), 0);
    EXPECT_EQ(s.write("0123", 4), 0);
    ASSERT_EQ(s.commit(), 0);
    EXPECT_EQ(get("tune.wav"), "012356789");
    EXPECT_EQ(listing(), "tune.wav ");
}

TEST_F(SafeSave, AKilledSaveLeavesOneWholeFileAndNoTemporary)
{
    const std::string old = "old", big(64 << 20, 'n');
    put("tune.mzk", old);
    for (int delayUs : {0, 2000, 20000}) {
        pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                saveFileBytes(path("tune.mzk").c_str(), big.data(), big.size());
        }
        usleep(delayUs);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = get("tune.mzk");
        EXPECT_TRUE(now == old || now == big) << "a file of " << now.size() << " bytes";
        // A temporary name left between naming and renaming goes at the
        // next save of the same file.
        ASSERT_EQ(save("tune.mzk", old), 0);
        EXPECT_EQ(listing(), "tune.mzk ");
    }
}

TEST_F(SafeSave, LeftoverTemporaryNamesAreRemovedByTheNextSave)
{
    // One of a process that is gone, one of a running process (pid 1), one
    // of another file: only the first is a leftover of this file.
    put(".tune.mzk.999999999.0.tmp", "half");
    put(".tune.mzk.1.0.tmp", "busy");
    put(".other.mzk.999999999.0.tmp", "other");
    ASSERT_EQ(save("tune.mzk", "new"), 0);
    EXPECT_FALSE(fs::exists(path(".tune.mzk.999999999.0.tmp")));
    EXPECT_TRUE(fs::exists(path(".tune.mzk.1.0.tmp")));
    EXPECT_TRUE(fs::exists(path(".other.mzk.999999999.0.tmp")));
    EXPECT_EQ(get("tune.mzk"), "new");
}

} // namespace
