// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "score/items.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

namespace fs = std::filesystem;

namespace {

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += (char)(unsigned char)v;
    return s;
}

// A fresh directory for each test.
struct TuneFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/tunefile_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) { return (dir / name).string(); }
    void put(const std::string& name, const std::string& content)
    {
        std::ofstream(path(name.c_str()), std::ios::binary) << content;
    }
    std::string get(const std::string& name)
    {
        std::ifstream in(path(name.c_str()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string listing()
    {
        std::string s;
        for (auto& e : fs::directory_iterator(dir))
            s += e.path().filename().string() + " ";
        return s;
    }
    std::string load(const std::string& content)
    {
        put("in.mzk", content);
        musicItem* m = loadMelody(path("in.mzk").c_str());
        std::string t = m ? textOf(m) : "(none)";
        if (m) {
            EXPECT_EQ(chainFault(m), "") << t;
        }
        delete m;
        return t;
    }
    std::string save(const char* chain)
    {
        musicItem* m = chainOf(chain);
        EXPECT_EQ(saveMelody(path("out.mzk").c_str(), m), 0) << chain;
        delete m;
        return get("out.mzk");
    }
};

TEST_F(TuneFiles, WrittenByteForByte)
{
    struct { const char* chain; std::string file; } cases[] = {
        {"k0 4/4 C4q |", bytes({4, 0, 3, 4, 4, 2, 2, 0, 1, 4, 6, 0, 0})},
        {"Rq", bytes({1, 2, 0, 0})},
        {"k-3", bytes({4, 0xFD, 0})},
        {"k-7 k7", bytes({4, 0xF9, 4, 7, 0})},
        {"C4q...", bytes({2, 2, 3, 1, 4, 0})},
        {"bbB15 ~ |7 99/255", bytes({5, 0, 7, 15, 8, 6, 7, 3, 99, 255, 0})},
    };
    for (auto& c : cases)
        EXPECT_EQ(save(c.chain), c.file) << c.chain;
}

TEST_F(TuneFiles, SavedAndLoadedAgain)
{
    const char* chain = "k-2 6/8 #F5 F5q. ~ | F5e Rq Rh.. |2 xC0 C0o....... ~ C0s k7 nG15 G15w |7 Rx ~ Rx";
    save(chain);
    musicItem* m = loadMelody(path("out.mzk").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(textOf(m), chain);
    EXPECT_EQ(chainFault(m), "");           // back links set
    delete m;
}

TEST_F(TuneFiles, ReadUpToTheEndOfTheTune)
{
    struct { std::string file; const char* chain; } cases[] = {
        {bytes({0}), "(none)"},
        {"", "(none)"},
        {bytes({1, 2, 0, 8, 1, 2, 0, 7, 1, 2, 0, 0}), "Rq ~ Rq"},        // type 7 ends the tune
        {bytes({1, 2, 0, 1, 3, 0, 9, 1, 2, 0}), "Rq Re"},
        {bytes({1, 2, 0, 255}), "Rq"},
        {bytes({1, 2, 0, 0, 1, 2, 0, 0}), "Rq"},                        // nothing after the end byte is read
        {bytes({1, 2, 0, 1, 3}), "Rq"},                                 // no end byte
        {bytes({1, 2, 0, 2, 2, 0, 1}), "Rq"},                           // a record cut short is dropped
        {bytes({4}), "(none)"},
        // each payload byte cut to its field
        {bytes({4, 0xFD, 4, 0x13, 2, 0x12, 0x0B, 0x31, 0x24, 6, 0xFE, 0}), "k-3 k3 C4q... |6"},
        {bytes({5, 0x13, 0x24, 0x45, 0}), "#F5"},
    };
    for (auto& c : cases)
        EXPECT_EQ(load(c.file), c.chain);
}

// Values no tune can mean end the tune where they stand; values that fit
// their fields and that the editor never writes are kept.
TEST_F(TuneFiles, DamagedRecordsEndTheTune)
{
    struct { std::string record; const char* chain; } cases[] = {
        {bytes({1, 8, 0}), "Rq"},                   // time_exp above 7
        {bytes({2, 15, 0, 1, 4}), "Rq"},
        {bytes({2, 2, 0, 0, 4}), "Rq"},             // pitch 0
        {bytes({2, 2, 0, 8, 4}), "Rq"},             // pitch above 7
        {bytes({5, 2, 0, 4}), "Rq"},
        {bytes({5, 5, 1, 4}), "Rq"},                // acc above 4
        {bytes({5, 2, 9, 4}), "Rq"},
        {bytes({4, 0x08}), "Rq"},                   // sharps -8
        {bytes({3, 0, 4}), "Rq"},                   // bpm 0
        {bytes({3, 4, 0}), "Rq"},                   // nwb 0
        // kept
        {bytes({1, 7, 7}), "Rq Ro......."},
        {bytes({2, 7, 7, 7, 0}), "Rq B0o......."},
        {bytes({2, 0, 0, 1, 15}), "Rq C15w"},
        {bytes({6, 4}), "Rq |4"},
        {bytes({6, 5}), "Rq |5"},
        {bytes({3, 255, 1}), "Rq 255/1"},
        {bytes({3, 1, 255}), "Rq 1/255"},
    };
    for (auto& c : cases)
        EXPECT_EQ(load(bytes({1, 2, 0}) + c.record + bytes({1, 3, 0, 0})),
                  std::string(c.chain) == "Rq" ? "Rq" : std::string(c.chain) + " Re")
            << c.chain;
}

TEST_F(TuneFiles, TiesAreCheckedOnLoading)
{
    struct { std::string file; const char* chain; } cases[] = {
        {bytes({2, 2, 0, 1, 4, 8, 1, 2, 0, 0}), "C4q Rq"},
        {bytes({8, 8, 1, 2, 0, 8, 1, 2, 0, 0}), "Rq ~ Rq"},    // ties at the head join nothing
        {bytes({1, 2, 0, 8, 8, 8, 0}), "Rq"},
        {bytes({8, 0}), "(none)"},
    };
    for (auto& c : cases)
        EXPECT_EQ(load(c.file), c.chain);
}

TEST_F(TuneFiles, NamesThatCannotBeRead)
{
    EXPECT_EQ(loadMelody(nullptr), nullptr);
    EXPECT_EQ(loadMelody(path("missing.mzk").c_str()), nullptr);
    EXPECT_EQ(loadMelody(dir.c_str()), nullptr);
}

TEST_F(TuneFiles, NothingToSave)
{
    musicItem* m = chainOf("Rq");
    EXPECT_EQ(saveMelody(nullptr, m), 1);
    EXPECT_EQ(saveMelody(path("out.mzk").c_str(), nullptr), 1);
    EXPECT_EQ(listing(), "");
    delete m;
}

TEST_F(TuneFiles, ReplacesTheOldFileWhole)
{
    put("out.mzk", std::string(100, 'x'));
    chmod(path("out.mzk").c_str(), 0640);
    EXPECT_EQ(save("Rq"), bytes({1, 2, 0, 0}));       // a shorter tune leaves nothing behind
    struct stat st;
    ASSERT_EQ(stat(path("out.mzk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(), "out.mzk ");
}

TEST_F(TuneFiles, FailedSaveLeavesTheOldFile)
{
    musicItem* m = chainOf("Rq");
    // no such directory
    EXPECT_EQ(saveMelody(path("no/such/dir.mzk").c_str(), m), 1);
    // a directory where the file should be
    fs::create_directory(path("sub"));
    EXPECT_EQ(saveMelody(path("sub").c_str(), m), 1);
    EXPECT_TRUE(fs::is_directory(path("sub")));
    fs::remove(path("sub"));
    delete m;

    // the disk fills up while writing
    std::string longTune;
    for (int i = 0; i < 5000; ++i)
        longTune += "C4q ";
    m = chainOf(longTune);
    put("out.mzk", "old");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int r = saveMelody(path("out.mzk").c_str(), m);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(get("out.mzk"), "old");
    EXPECT_EQ(listing(), "out.mzk ");       // no temporary file is left
    delete m;
}

TEST_F(TuneFiles, ReadOnlyFileIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    put("out.mzk", "old");
    chmod(path("out.mzk").c_str(), 0444);
    musicItem* m = chainOf("Rq");
    EXPECT_EQ(saveMelody(path("out.mzk").c_str(), m), 1);
    EXPECT_EQ(get("out.mzk"), "old");
    delete m;
}

TEST_F(TuneFiles, SavesThroughASymbolicLink)
{
    fs::create_directory(path("real"));
    put("real/tune.mzk", "old");
    fs::create_symlink("real/tune.mzk", path("link.mzk"));
    fs::create_symlink("real/new.mzk", path("dangling.mzk"));
    musicItem* m = chainOf("Rq");
    EXPECT_EQ(saveMelody(path("link.mzk").c_str(), m), 0);
    EXPECT_EQ(saveMelody(path("dangling.mzk").c_str(), m), 0);
    EXPECT_TRUE(fs::is_symlink(path("link.mzk")));
    EXPECT_TRUE(fs::is_symlink(path("dangling.mzk")));
    EXPECT_EQ(get("real/tune.mzk"), bytes({1, 2, 0, 0}));
    EXPECT_EQ(get("real/new.mzk"), bytes({1, 2, 0, 0}));
    EXPECT_EQ(get("link.mzk"), bytes({1, 2, 0, 0}));
    delete m;
}

TEST_F(TuneFiles, WritesDevicesInPlace)
{
    musicItem* m = chainOf("Rq");
    EXPECT_EQ(saveMelody("/dev/null", m), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    delete m;
}

// A pipe is written in place but never read, and one that nobody is at the
// other end of fails at once instead of waiting.
TEST_F(TuneFiles, PipesAreNotWaitedFor)
{
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    musicItem* m = chainOf("Rq");
    EXPECT_EQ(loadMelody(path("pipe").c_str()), nullptr);
    EXPECT_EQ(saveMelody(path("pipe").c_str(), m), 1);

    int r = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(r, 0);
    EXPECT_EQ(saveMelody(path("pipe").c_str(), m), 0);
    char got[16];
    EXPECT_EQ(read(r, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), bytes({1, 2, 0, 0}));

    int w = open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    std::string tune = bytes({1, 3, 0, 8, 1, 3, 0, 0});
    ASSERT_EQ(write(w, tune.data(), tune.size()), (ssize_t)tune.size());
    // A pipe is no tune file even with a writer and a whole tune in it: its
    // writer could keep the reading waiting for ever.
    musicItem* back = loadMelody(path("pipe").c_str());
    EXPECT_EQ(back ? textOf(back) : "(none)", "(none)");
    delete back;
    close(w);
    close(r);
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
    delete m;
}

TEST_F(TuneFiles, LongTunes)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += i % 2 ? "C4q " : "~ ";
    musicItem* m = chainOf("C4q " + text);
    ASSERT_EQ(saveMelody(path("out.mzk").c_str(), m), 0);
    delete m;
    m = loadMelody(path("out.mzk").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numItems(), 100001u);
    delete m;
}

TEST(TuneStreams, ReadAndWrite)
{
    musicItem* m = chainOf("k1 3/4 D5h. |");
    std::ostringstream out;
    writeMelody(out, m);
    EXPECT_EQ(out.str(), bytes({4, 1, 3, 3, 4, 2, 1, 1, 2, 5, 6, 0, 0}));
    std::istringstream in(out.str());
    musicItem* back = readMelody(in);
    EXPECT_EQ(textOf(back), "k1 3/4 D5h. |");
    delete m;
    delete back;
}


// The records of the marks of notation, and of the bar lines and keys that
// carry more than the old records hold.  A bar line without marks and a major
// key keep their old records (the cases above).
TEST_F(TuneFiles, NotationRecords)
{
    struct { const char* chain; std::string file; } cases[] = {
        {"k-3m", bytes({21, 0xFD, 0})},
        {"k0 k7m", bytes({4, 0, 21, 7, 0})},
        {"|6[", bytes({20, 6, 1, 0})},
        {"|[]p", bytes({20, 0, 7, 0})},
        {"|p", bytes({20, 0, 4, 0})},
        {"E12/2", bytes({16, 3, 2, 0})},
        {"E3/1", bytes({16, 4, 1, 0})},
        {"T3:2e", bytes({17, 3, 2, 3, 0})},
        {"T9:8o", bytes({17, 9, 8, 7, 0})},
        {"\"F#m7b5\"", bytes({18, 6, 'F', '#', 'm', '7', 'b', '5', 0})},
        {"L:la", bytes({19, 0, 2, 'l', 'a', 0})},
        {"L-_:Hal", bytes({19, 3, 3, 'H', 'a', 'l', 0})},
    };
    for (auto& c : cases) {
        EXPECT_EQ(save(c.chain), c.file) << c.chain;
        EXPECT_EQ(load(c.file), c.chain);
    }
}

// A tune with every item: what is loaded is saved again byte for byte.
TEST_F(TuneFiles, NotationSavedAndLoadedAgain)
{
    const char* chain = "k-1m 6/8 D4e |[p E1/1 \"Dm\" L-:Hal F4e ~ | F4e T3:2e L:le A4s A4s Rs \"C7/E\" #C5 C5q. |] "
                        "E2/2 \"A\" L_:lu D5q. ~ | D5q. |5";
    std::string first = save(chain);
    musicItem* m = loadMelody(path("out.mzk").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(textOf(m), chain);
    EXPECT_EQ(chainFault(m), "");
    ASSERT_EQ(saveMelody(path("again.mzk").c_str(), m), 0);
    EXPECT_EQ(get("again.mzk"), first);
    delete m;
}

// New records are checked as the old ones: one that no tune can mean, or that
// the file cuts short, ends the tune where it stands.
TEST_F(TuneFiles, DamagedNotationRecordsEndTheTune)
{
    const char* kept = "Rq";
    struct { std::string record; const char* chain; } cases[] = {
        {bytes({16, 0, 1}), kept},                  // an ending of no pass
        {bytes({16, 1, 0}), kept},                  // ... over no bar
        {bytes({17, 1, 1, 3}), kept},               // a tuplet of one
        {bytes({17, 10, 2, 3}), kept},              // of ten
        {bytes({17, 3, 0, 3}), kept},               // in the time of none
        {bytes({17, 3, 10, 3}), kept},
        {bytes({17, 3, 3, 3}), kept},               // n in the time of n
        {bytes({17, 3, 2, 8}), kept},               // no value
        {bytes({18, 0}), kept},                     // an empty chord symbol
        {bytes({18, 16}) + std::string(16, 'G'), kept},     // too long
        {bytes({18, 3, 'C', ' ', '7'}), kept},      // a space
        {bytes({18, 2, 'C', 0x7F}), kept},
        {bytes({18, 2, 'C', 0x0A}), kept},
        {bytes({18, 1, 0xC9}), kept},
        {bytes({19, 4, 1, 'a'}), kept},             // lyric flags of no meaning
        {bytes({19, 0, 0}), kept},
        {bytes({19, 0, 15}) + std::string(15, 'a'), kept},
        {bytes({20, 0, 0}), kept},                  // a marked bar line without marks
        {bytes({20, 0, 8}), kept},
        {bytes({21, 0x08}), kept},                  // sharps -8
        // kept
        {bytes({18, 15}) + std::string(15, 'G'), "Rq \"GGGGGGGGGGGGGGG\""},
        {bytes({19, 0, 14}) + std::string(14, 'a'), "Rq L:aaaaaaaaaaaaaa"},
        {bytes({17, 2, 9, 0}), "Rq T2:9w"},
        {bytes({16, 255, 255}), "Rq E12345678/255"},
        {bytes({20, 7, 7}), "Rq |7[]p"},
    };
    for (auto& c : cases) {
        std::string want = std::string(c.chain) == kept ? kept : std::string(c.chain) + " Re";
        EXPECT_EQ(load(bytes({1, 2, 0}) + c.record + bytes({1, 3, 0, 0})), want) << c.chain;
    }
    // cut short by the end of the file
    for (std::string cut : {bytes({16, 1}), bytes({17, 3, 2}), bytes({18, 3, 'G', '7'}), bytes({19, 1}),
                            bytes({19, 1, 2, 'a'}), bytes({20, 0}), bytes({21})})
        EXPECT_EQ(load(bytes({1, 2, 0}) + cut), kept);
    // a file whose first record is damaged opens nothing
    EXPECT_EQ(load(bytes({18, 0, 1, 2, 0, 0})), "(none)");
}

// A tie reaches its value across the marks on loading.
TEST_F(TuneFiles, TiesAcrossTheMarks)
{
    EXPECT_EQ(load(bytes({2, 2, 0, 1, 4, 8, 6, 0, 18, 1, 'C', 19, 0, 1, 'a', 2, 2, 0, 1, 4, 0})),
              "C4q ~ | \"C\" L:a C4q");
}

}  // namespace
