// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform_fixture.h"
#include "tests/support/scratch_file.h"
#include "platform/core.h"
#include "platform/devices.h"
#include "platform/keymap.h"
#include "platform/mouse_driver.h"
#include "platform/scale.h"
#include "platform/verify.h"

using namespace plat;

TEST(KeyCodes, KeysMapToBiosCodes)
{
    // The high byte is the scan code and the low byte the character: Enter is 0x1C with 0x0D.
    // Arrow and function keys, and those with Alt, have 0 in the low byte. Ctrl turns a letter
    // into its place in the alphabet, so Ctrl+M also ends in 0x0D and only the scan code 0x32
    // tells it from Enter. Ctrl+Shift+Z gives 0x1519, the code of Ctrl+Y.
    struct Case {
        KeyName key;
        char ch;
        int mods;
        unsigned short code;
    } cases[] = {
        {K_ENTER, 0, 0, 0x1C0D}, {K_ESC, 0, 0, 0x011B}, {K_BACKSPACE, 0, 0, 0x0E08},
        {K_TAB, 0, 0, 0x0F09}, {K_LEFT, 0, 0, 0x4B00}, {K_RIGHT, 0, 0, 0x4D00},
        {K_UP, 0, 0, 0x4800}, {K_DOWN, 0, 0, 0x5000}, {K_HOME, 0, 0, 0x4700},
        {K_UP, 0, M_CTRL, 0x8D00}, {K_DOWN, 0, M_CTRL, 0x9100},
        {K_END, 0, 0, 0x4F00}, {K_INS, 0, 0, 0x5200}, {K_DEL, 0, 0, 0x5300},
        {K_F1, 0, 0, 0x3B00}, {K_F10, 0, 0, 0x4400},
        {K_CHAR, 'a', M_CTRL, 0x1E01}, {K_CHAR, 'z', M_CTRL, 0x2C1A}, {K_CHAR, 'z', M_CTRL | M_SHIFT, 0x1519}, {K_CHAR, 'm', M_CTRL, 0x320D},
        {K_CHAR, 'x', M_ALT, 0x2D00}, {K_CHAR, 'f', M_ALT | M_SHIFT, 0x2100}, {K_CHAR, '1', M_ALT, 0x0200},
        {K_CHAR, 'a', 0, 0}, {K_CHAR, 'a', M_SHIFT, 0},   // typed text brings these
    };
    for (auto& c : cases)
        EXPECT_EQ(keyCode(c.key, c.ch, c.mods), c.code) << int(c.key) << " '" << c.ch << "' " << c.mods;

    // A letter keeps its scan code in either case, a being 0x1E61 and A 0x1E41; 0x82 lies beyond
    // ASCII and gets 0 for a scan code.
    struct Text {
        unsigned char c;
        unsigned short code;
    } texts[] = {{'a', 0x1E61}, {'A', 0x1E41}, {'1', 0x0231}, {'0', 0x0B30}, {' ', 0x3920},
                 {'z', 0x2C7A}, {'?', 0x353F}, {0x82, 0x0082}};
    for (auto& t : texts)
        EXPECT_EQ(textCode(t.c), t.code) << t.c;
}

TEST_F(Screen, GetchSplitsExtendedKeysAndBioskeyKeepsWholeCodes)
{
    headless::queueKey(0, 0x4B00);
    headless::queueKey(0, 0x1E61);
    headless::queueKey(0, 0x011B);
    // 0x4B00 has no character, so getch gives 0 first and the scan code on the next call; an
    // ordinary key takes one call.
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit()) << "the scan code is still owed";
    EXPECT_EQ(getch(), 0x4B);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(bioskey(1), 0x011B);
    EXPECT_EQ(bioskey(1), 0x011B) << "peeking does not take the key";
    EXPECT_EQ(bioskey(0), 0x011B);
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_FALSE(kbhit());
}

TEST_F(Screen, EventsTakeEffectOnePerPollAtTheirDueTime)
{
    headless::queueKey(5, 0x1E61);
    headless::queueKey(5, 0x3062);
    headless::queueKey(3, 0x011B);   // queued later, due earlier
    std::vector<std::pair<unsigned long, int>> seen;   // (clock, key) as polls find them
    // An empty poll moves the clock by 1 and a poll that applies a key does not, so the eighth
    // poll reaches the last key: three empty, Esc, two empty, a and b.
    for (int i = 0; i < 9; ++i)
        if (kbhit())
            seen.push_back({headless::now(), bioskey(0)});
    // polls at 0, 1, 2 find nothing; 3 applies Esc; 3->4, 4->5 empty, then one each
    std::vector<std::pair<unsigned long, int>> expected = {{3, 0x011B}, {5, 0x1E61}, {5, 0x3062}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(headless::pending(), 0u);

    unsigned long t = headless::now();
    delay(250);
    EXPECT_EQ(headless::now(), t + 250);
}

// Keys due while the program is in a delay: the first takes effect when the
// delay ends, the others keep their spacing from it instead of following at
// once.
TEST_F(Screen, EventsDueDuringADelayKeepTheirSpacing)
{
    // The delay ends at 50, which is 40 after the first key was due, and the rest shift by the
    // same 40: 20 becomes 60, the mouse move 70 and 35 becomes 75. The move brings no key, so it
    // is not in the list.
    headless::queueKey(10, 0x1E61);
    headless::queueKey(20, 0x3062);
    headless::queueMove(30, 5, 5);
    headless::queueKey(35, 0x011B);
    delay(50);
    std::vector<std::pair<unsigned long, int>> seen;
    for (int i = 0; i < 60; ++i)
        if (kbhit())
            seen.push_back({headless::now(), bioskey(0)});
    std::vector<std::pair<unsigned long, int>> expected = {{50, 0x1E61}, {60, 0x3062}, {75, 0x011B}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(headless::pending(), 0u);
}

TEST_F(Screen, ExhaustedHandlerRunsAtEachEmptyPollAfterTheLastEvent)
{
    for (int i = 0; i < 100; ++i)
        kbhit();
    EXPECT_EQ(exhaustedCalls(), 0) << "nothing was ever queued: polls are free for a while";

    // A wait does nothing but hold its place in the queue until it is due. Two empty polls reach
    // its time, the third applies it, and the fourth is the first empty one after the last event.
    headless::queueWait(headless::now() + 2);
    kbhit();
    kbhit();
    EXPECT_EQ(exhaustedCalls(), 0);
    kbhit();   // applies the wait
    EXPECT_EQ(exhaustedCalls(), 0);
    kbhit();
    EXPECT_EQ(exhaustedCalls(), 1);
    REGS16 r{};
    r.ax = 3;
    mouse_int33(r);
    EXPECT_EQ(exhaustedCalls(), 2) << "mouse queries are polls too";
}

TEST(HeadlessDefault, ExhaustedQueueEndsTheProgram)
{
    // EXPECT_EXIT runs the block in a child process, so the exit does not end the test program.
    // The loop has no way out of its own: if the empty queue did not end the program, the test
    // would hang.
    EXPECT_EXIT(
        {
            headless::install();
            headless::queueKey(0, 0x1C0D);
            bioskey(0);
            while (true)
                kbhit();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Screen, SpeakerChangesAreLoggedWithTheirTimes)
{
    std::FILE* f = std::tmpfile();
    headless::setToneFile(f);
    sound(440);
    delay(120);
    sound(880);
    delay(30);
    nosound();
    std::vector<std::pair<unsigned long, unsigned>> log;
    for (auto& t : headless::tones())
        log.push_back({t.ms, t.hz});
    std::vector<std::pair<unsigned long, unsigned>> expected = {{0, 440}, {120, 880}, {150, 0}};
    EXPECT_EQ(log, expected);
    // The file was just written through the same stream, so it must go back to the start before
    // reading. The zeroed buffer, filled to one less than its size, keeps a terminating zero.
    std::rewind(f);
    char buf[64] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    EXPECT_STREQ(buf, "0 440\n120 880\n150 0\n");
    // Detached before the close, so that no later tone is written to a closed stream.
    headless::setToneFile(nullptr);
    std::fclose(f);
}

TEST_F(Screen, PrinterBytesArriveUnchangedOrFailureIsReported)
{
    std::string path = testing::TempDir() + "melodeck_prn_test.bin";
    headless::setPrinterFile(path.c_str());
    // The zero and the line feed would show up a string function or a text-mode translation on the
    // way.
    for (int b : {0x1B, 0x40, 0x00, 0xFF, 0x0A})
        EXPECT_EQ(prn_putc(b), 0);
    EXPECT_EQ(prn_close(), 0);
    std::vector<unsigned char> expected = {0x1B, 0x40, 0x00, 0xFF, '\n'};
    EXPECT_EQ(headless::printerBytes(), expected);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, expected);
    headless::setPrinterFile(nullptr);
    std::remove(path.c_str());

    headless::setPrinterFails(true);
    EXPECT_NE(prn_putc('x'), 0);
    EXPECT_NE(prn_close(), 0);
    EXPECT_EQ(headless::printerBytes().size(), expected.size());
}

TEST_F(Screen, ConsoleWritesPlacesAndScrolls)
{
    restorecrtmode();
    EXPECT_EQ(biosvideomode(), 3);
    cputs("Hello\nWorld");
    // Columns count from 1, so A fills the last cell of row 3 and B goes to row 4. substr counts
    // from 0: 78 is column 79.
    gotoxy(80, 3);
    putch('A');
    putch('B');   // wraps to the next row
    cprintf("%d%c", 42, 205);
    EXPECT_EQ(headless::consoleRow(1).substr(0, 6), "Hello ");
    EXPECT_EQ(headless::consoleRow(2).substr(0, 5), "World");
    EXPECT_EQ(headless::consoleRow(3).substr(78), " A");
    EXPECT_EQ(headless::consoleRow(4).substr(0, 4), "B42\xcd");

    clrscr();
    for (int i = 1; i <= 26; ++i) {
        cprintf("line %d", i);
        cnewline();
    }
    EXPECT_EQ(headless::consoleRow(1).substr(0, 7), "line 3 ");
    EXPECT_EQ(headless::consoleRow(24).substr(0, 7), "line 26");
    EXPECT_EQ(headless::consoleRow(25), std::string(80, ' '));
}

TEST(Directories, ReadAndChangeTheCurrentDirectory)
{
    // The current directory belongs to the whole process, so it is saved here and put back below
    // for the tests that follow.
    char start[4096];
    ASSERT_EQ(dir_get(start, sizeof start), 0);
    ASSERT_EQ(dir_change("/"), 0);
    char buf[8];
    EXPECT_EQ(dir_get(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/");
    EXPECT_NE(dir_get(buf, 1), 0) << "no room for the terminating zero";
    EXPECT_NE(dir_change("/no/such/directory"), 0);
    ASSERT_EQ(dir_change(start), 0);
    EXPECT_GT(coreleft(), 0ul);
}

TEST_F(Screen, ClosingTheWindowRaisesTheQuitFlag)
{
    headless::queueQuit(2);
    EXPECT_EQ(quit_requested(), 0);
    for (int i = 0; i < 4; ++i)
        kbhit();
    EXPECT_EQ(quit_requested(), 1);
    clear_quit_request();
    EXPECT_EQ(quit_requested(), 0);
}

TEST(Verify, FailedCheckEndsAbnormallyWithStatus3)
{
    verify(1, "never", "TESTMOD", 1);
    EXPECT_EXIT(verify(0, "f <= 510", "MUSICLSS", 77), testing::ExitedWithCode(3),
                "Abnormal program termination");
}

TEST(WindowScale, FactorsFitTheAreaWithTheShapeClosestToTheWanted)
{
    // The picture is 640 x 350, so factors a and b need 640a x 350b pixels. In 1912 x 1040, 2 x 3
    // would need 1050 rows, so 2 x 2 is left. In 2600 x 2200 both 2 x 3 and 4 x 6 have the shape
    // 1.5, and the larger one wins. Where nothing fits, 1 x 1 is given all the same.
    struct Case {
        int w, h;
        double ratio;
        int a, b;
    } cases[] = {
        {2552, 1400, 1.37, 3, 4},   // 1920 x 1400: 1.33
        {1912, 1160, 1.37, 2, 3},   // 1280 x 1050: 1.5
        {1272, 984, 1.37, 1, 1},    // a small display: square pixels
        {1912, 1040, 1.37, 2, 2},
        {600, 300, 1.37, 1, 1},     // nothing fits
        {1920, 1400, 1.5, 2, 3},    // a resized window keeps the shape chosen at the start
        {2600, 2200, 1.5, 4, 6},
        {1300, 720, 1.0, 2, 2},
    };
    for (auto& c : cases) {
        Scale s = bestScale(c.w, c.h, c.ratio);
        EXPECT_EQ(s.a, c.a) << c.w << "x" << c.h;
        EXPECT_EQ(s.b, c.b) << c.w << "x" << c.h;
    }

    // A new window on a display of this usable size: the largest factors
    // that fit beside the title bar, the full width usable.
    struct Display {
        int w, h, a, b;
    } displays[] = {
        {1280, 800, 2, 2},
        {1280, 770, 2, 2},    // a panel takes 30 rows
        {1366, 768, 2, 2},
        {1024, 768, 1, 1},
        {1279, 800, 1, 1},    // one pixel too narrow for two
        {2560, 1440, 3, 4},
    };
    for (auto& d : displays) {
        Scale s = startScale(d.w, d.h);
        EXPECT_EQ(s.a, d.a) << d.w << "x" << d.h;
        EXPECT_EQ(s.b, d.b) << d.w << "x" << d.h;
    }

    Scale s{7, 7};
    EXPECT_TRUE(parseScale("2x3", s));
    EXPECT_EQ(s.a, 2);
    EXPECT_EQ(s.b, 3);
    // Refused are a missing or zero factor, a sign, text after the second number and a factor as
    // large as 17. The check after the loop shows that a still holds 2 from the good text.
    for (const char* bad : {"", "2", "2x", "x3", "0x1", "2x3y", "-1x2", "17x1"})
        EXPECT_FALSE(parseScale(bad, s)) << bad;
    EXPECT_EQ(s.a, 2);
}

namespace {

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(WindowPrinter, AppendsToTheNamedFileOrPipesToACommand)
{
    // a name of this run's own: runs side by side must not share the file
    std::string file = scratchFile("melodeck_sink");
    ASSERT_FALSE(file.empty());
    std::remove(file.c_str());
    const std::vector<unsigned char> job = {0x1B, '*', 0x00, 0xFF, 0x0A};
    for (const std::string& target : {file, "|cat >> " + file}) {
        SCOPED_TRACE(target);
        setenv("MELODECK_PRINTER", target.c_str(), 1);
        PrinterSink sink;
        for (unsigned char b : job)
            EXPECT_EQ(sink.put(b), 0);
        // For the command, close has to wait until it has finished, because the file is read right
        // after the loop.
        EXPECT_EQ(sink.close(), 0);
    }
    std::vector<unsigned char> both = job;
    both.insert(both.end(), job.begin(), job.end());
    EXPECT_EQ(fileBytes(file), both) << "the second job is appended";
    std::remove(file.c_str());

    setenv("MELODECK_PRINTER", "/nonexistent/dir/out.prn", 1);
    PrinterSink bad;
    EXPECT_NE(bad.put('x'), 0);
    EXPECT_NE(bad.put('y'), 0);
    EXPECT_NE(bad.close(), 0);

    setenv("MELODECK_PRINTER", "|exit 3", 1);
    PrinterSink failing;
    // The command may be gone before these bytes are written, so what put returns is left open and
    // only close has to report the failure.
    for (int i = 0; i < 3; ++i)
        failing.put('x');
    EXPECT_NE(failing.close(), 0) << "a command that fails is reported";
    unsetenv("MELODECK_PRINTER");
}

// A printer that takes nothing (a pipe nobody opens for reading) does not
// hold the program: a key press gives the job up, and the key stays for
// the program to read.  One whose reader goes away does not end it.
TEST_F(Screen, APrinterThatTakesNothingOrGoesAwayNeitherHoldsNorEndsTheProgram)
{
    std::string fifo = scratchFile("melodeck_sink_fifo");
    ASSERT_FALSE(fifo.empty());
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("MELODECK_PRINTER", fifo.c_str(), 1);
    // The key is due three ticks ahead, so it arrives while put is still waiting for a reader, and
    // it is what ends that wait.
    headless::queueKey(headless::now() + 3, 'x');
    PrinterSink sink;
    EXPECT_NE(sink.put('a'), 0);
    EXPECT_NE(sink.put('b'), 0) << "nothing more is tried";
    EXPECT_NE(sink.close(), 0);
    EXPECT_EQ(getch(), 'x');

    // A reader that goes away midway fails the job; the program goes on.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PrinterSink gone;
    EXPECT_EQ(gone.put('a'), 0);
    close(reader);
    int failed = 0;
    // Writing to a pipe without readers raises SIGPIPE, which by default ends the process. Some
    // bytes may be buffered first, so many are sent and it is enough that one fails.
    for (int i = 0; i < 10000; i++)
        failed += gone.put('b') != 0;
    EXPECT_GT(failed, 0);
    EXPECT_NE(gone.close(), 0);
    unsetenv("MELODECK_PRINTER");
    std::remove(fifo.c_str());
}
