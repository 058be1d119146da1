// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save under the things that can happen to a file: other owners,
// hard links, symbolic links (looped, or in a shared sticky folder), and a
// save killed half way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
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
    std::ifstream prot("/proc/sys/fs/protected_symlinks");
    int on = 0;
    if (geteuid() != 0 || !(prot >> on) || !on)
        GTEST_SKIP() << "needs the superuser and the kernel's link protection";
    fs::create_directory(path("shared"));
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    put("victim", "precious");
    fs::create_symlink(path("victim"), path("shared/tune.mzk"));
    ASSERT_EQ(lchown(path("shared/tune.mzk").c_str(), 1234, 1234), 0);
    EXPECT_EQ(save("shared/tune.mzk", "new"), 1);
    EXPECT_EQ(get("victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(path("shared/tune.mzk")));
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
