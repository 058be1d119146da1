// SPDX-License-Identifier: GPL-3.0-or-later
// Running mzk as a user runs it: in a scratch folder of its own, with its
// standard output and error kept for the test.
#ifndef TESTS_TOOLS_MZK_RUN_H
#define TESTS_TOOLS_MZK_RUN_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "score/items.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

struct MzkRun : ::testing::Test {
    std::filesystem::path dir;
    std::string out, err;
    void SetUp() override
    {
        char tmpl[] = "/tmp/mzk_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) { return (dir / name).string(); }
    static std::string slurp(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the shell command, from the current folder or (inDir) from the
    // scratch folder; returns its exit status.
    int sh(const std::string& cmd, bool inDir = true)
    {
        std::string full = (inDir ? "cd " + dir.string() + " && " : std::string()) + cmd + " >" + path("stdout") +
                           " 2>" + path("stderr");
        int st = std::system(full.c_str());
        out = slurp(path("stdout"));
        err = slurp(path("stderr"));
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Runs mzk with the arguments from the current folder.
    int run(const std::string& args) { return sh(std::string(MZK_PATH) + " " + args, false); }
    // Runs mzk with the arguments from the scratch folder.
    int mzk(const std::string& args) { return sh(std::string(MZK_PATH) + " " + args); }
    // Saves the melody of chain text as the tune file name.
    void tune(const char* name, const char* chain)
    {
        musicItem* m = chainOf(chain);
        ASSERT_EQ(saveMelody(path(name).c_str(), m), 0);
        delete m;
    }
};

#endif
