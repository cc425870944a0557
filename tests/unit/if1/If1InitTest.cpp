// Interface 1 start-up and exit: the ROM patches of both editions, the
// standard descriptors classified, and their file status flags left alone
// from start to exit, whatever ends the process.
#include "If1Test.h"

#include "core/util.h"
#include "machine/mem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>

using namespace qelo::test;

namespace {

// The flag belongs to the open file description, which duplicates share, so a change made through
// descriptor 0 or 1 shows on the test's own descriptor too. If fcntl fails, its -1 has every bit
// set and this returns true.
bool NonBlocking(int fd) {
    return fcntl(fd, F_GETFL) & O_NONBLOCK;
}

class If1Start : public ::testing::Test {
  protected:
    void SetUp() override { InitMemory(); }
    // Runs If1Init with descriptors 0 and 1 on the given ones, the
    // messages captured.
    std::string Init(int in, int out) {
        Redirect r0(0, in), r1(1, out);
        testing::internal::CaptureStderr();
        If1Init();
        return testing::internal::GetCapturedStderr();
    }
    // Redirects again for the exit work, so it meets the same streams as Init did. The default
    // calls if1Quit directly; passing RunQuitHooks goes through the hooks instead.
    std::string Quit(int in, int out, void (*how)() = if1Quit) {
        Redirect r0(0, in), r1(1, out);
        testing::internal::CaptureStderr();
        how();
        return testing::internal::GetCapturedStderr();
    }
    Settings settings;
    // A reference into settings, so it must stay declared after it: members are initialised in
    // declaration order.
    ZXConfig& conf = settings.conf();
};

TEST_F(If1Start, PatchesBothRomEditionsAndWarnsAboutOthers) {
    // An edition is known by both addresses together. The last case has edition 2's output
    // address, 0x0D07, but an input address one too high, 0x0B99 instead of 0x0B98, so half a
    // match must not be patched.
    struct Case {
        const char* name;
        uint16_t testIn, testOut; // where the edition test bytes are put
        bool known;
    } cases[] = {
        {"edition 1", 0x0B9A, 0x0C5A, true},
        {"edition 2", 0x0B98, 0x0D07, true},
        {"unknown", 0x0B99, 0x0D07, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* rom = RealMemory[2];
        // Clears what the previous case left, so only the two bytes set below can identify an
        // edition.
        memset(rom, 0, kPageSize);
        rom[c.testIn] = 0xF3;
        rom[c.testOut] = 0x06;
        // Taken after the test bytes are set, so the unknown case can show that not one byte of
        // the page changed.
        std::vector<uint8_t> before(rom, rom + kPageSize);
        testing::internal::CaptureStderr();
        SetRs232Traps();
        std::string err = testing::internal::GetCapturedStderr();
        if (c.known) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(rom[c.testIn], 0xED);
            EXPECT_EQ(rom[c.testIn + 1], 0xFE);
            EXPECT_EQ(rom[c.testOut], 0xED);
            EXPECT_EQ(rom[c.testOut + 1], 0xFF);
        } else {
            EXPECT_NE(err.find("warning: unknown IF1 rom, RS232 to stdio is disabled"),
                      std::string::npos)
                << err;
            EXPECT_EQ(std::vector<uint8_t>(rom, rom + kPageSize), before);
        }
    }
}

TEST_F(If1Start, PatchesTheOriginalRoms) {
    struct Case {
        const char* file;
        uint16_t in, out;
    } cases[] = {{"if1.rom", 0x0B98, 0x0D07}, {"if1-ed1.rom", 0x0B9A, 0x0C5A}};
    for (const Case& c : cases) {
        QELO_REQUIRE_ROM(path, c.file);
        std::vector<unsigned char> image = ReadFile(path);
        // Stops before the copy if the size is wrong; the patch addresses used below all lie
        // within 8192 bytes.
        ASSERT_EQ(image.size(), 8192u);
        memcpy(RealMemory[2], image.data(), image.size());
        SetRs232Traps();
        EXPECT_EQ(RealMemory[2][c.in + 1], 0xFE) << c.file;
        EXPECT_EQ(RealMemory[2][c.out + 1], 0xFF) << c.file;
        // Applies the expected patch to the file's own bytes, then compares the whole image. For
        // if1.rom only 0x0B98, 0x0B99, 0x0D07 and 0x0D08 may differ from the file.
        image[c.in] = 0xED;
        image[c.in + 1] = 0xFE;
        image[c.out] = 0xED;
        image[c.out + 1] = 0xFF;
        EXPECT_EQ(memcmp(RealMemory[2], image.data(), image.size()), 0) << "four bytes change";
    }
}

TEST_F(If1Start, LeavesTheFlagsOfPipesAloneUntilAndAfterTheExitHook) {
    Pipe in, out;
    std::string err = Init(in.r(), out.w());
    EXPECT_EQ(err.find("don't know"), std::string::npos) << err;
    EXPECT_FALSE(NonBlocking(in.r()));
    EXPECT_FALSE(NonBlocking(out.w()));
    EXPECT_EQ(stdinFileType, kStreamPipe);
    EXPECT_EQ(stdoutFileType, kStreamPipe);
    Quit(in.r(), out.w(), RunQuitHooks);
    EXPECT_FALSE(NonBlocking(in.r()));
    EXPECT_FALSE(NonBlocking(out.w()));
}

TEST_F(If1Start, DoesNothingWithoutTheInterface) {
    conf.if1 = false;
    Pipe in, out;
    Init(in.r(), out.w());
    EXPECT_FALSE(NonBlocking(in.r()));
    EXPECT_FALSE(NonBlocking(out.w()));
    // Set after Init, so exit work that cleared or restored flags although the interface never
    // started would be caught.
    fcntl(in.r(), F_SETFL, O_NONBLOCK);
    Quit(in.r(), out.w());
    EXPECT_TRUE(NonBlocking(in.r())) << "if1Quit leaves descriptors it never touched";
}

TEST_F(If1Start, ExitWorkRunsEvenWhenTheSettingWasClearedSince) {
    Pipe in, out;
    Init(in.r(), out.w());
    conf.if1 = false; // e.g. a failed ROM reload at a model switch
    Quit(in.r(), out.w());
    EXPECT_FALSE(NonBlocking(in.r()));
    EXPECT_FALSE(NonBlocking(out.w()));
}

TEST_F(If1Start, ADescriptorThatWasNonBlockingStaysSo) {
    Pipe in, out;
    // Only the output starts non-blocking; the input is the control that must stay blocking.
    fcntl(out.w(), F_SETFL, O_NONBLOCK);
    Init(in.r(), out.w());
    Quit(in.r(), out.w());
    EXPECT_FALSE(NonBlocking(in.r()));
    EXPECT_TRUE(NonBlocking(out.w()));
}

TEST_F(If1Start, ClassifiesTerminalsFilesAndOthers) {
    int master, slave;
    // The slave end serves as the terminal. The master stays open until the end, since closing it
    // would hang up the slave.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TempDir dir;
    WriteFile(dir.file("in"), {'x'});
    int file = open(dir.file("in").c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    std::string err = Init(file, slave);
    EXPECT_EQ(stdinFileType, kStreamFile);
    EXPECT_EQ(stdoutFileType, kStreamTerminal);
    EXPECT_FALSE(NonBlocking(slave)) << "the shared terminal is never made non-blocking";
    Quit(file, slave);
    EXPECT_FALSE(NonBlocking(slave));
    EXPECT_EQ(err.find("don't know"), std::string::npos) << err;

    EXPECT_EQ(ClassifyStream(null), kStreamUnknown);
    close(file);
    close(null);
    close(master);
    close(slave);
}

TEST_F(If1Start, WarnsAboutUnknownStreamsOnlyInAVerboseRun) {
    // Opened for both directions because the one descriptor stands in for input and output.
    int null = open("/dev/null", O_RDWR);
    std::string err = Init(null, null);
    EXPECT_EQ(err.find("don't know where fd"), std::string::npos) << err;
    Quit(null, null);
    // Set only after a quiet run in the same process, so the variable has to take effect at a
    // later start too. It is removed straight after Init to keep other tests quiet.
    setenv("QELO_VERBOSE", "1", 1);
    err = Init(null, null);
    unsetenv("QELO_VERBOSE");
    EXPECT_NE(err.find("warning: don't know where fd 0 is coming from"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: don't know where fd 1 is coming from"), std::string::npos) << err;
    EXPECT_EQ(stdinFileType, kStreamUnknown);
    Quit(null, null);
    close(null);
}

TEST_F(If1Start, ChecksTheCartridgesOfTheSettings) {
    TempDir dir;
    WriteFile(dir.file("bad.mdr"), {1, 2, 3});
    // Settings count drives from 0 and the drive table from 1, so m[2] is drive 3. Three bytes is
    // a wrong size for a cartridge.
    conf.m[2] = dir.file("bad.mdr");
    Pipe in, out;
    std::string err = Init(in.r(), out.w());
    EXPECT_NE(err.find("cart file " + dir.file("bad.mdr") + " in drive 3 is bad"),
              std::string::npos)
        << err;
    EXPECT_EQ(mdr::drives[3].fileName, conf.m[2]);
    Quit(in.r(), out.w());
}

TEST_F(If1Start, AProcessKilledWithoutAnyHookLeavesTheFlagsAsTheyWere) {
    // The child starts the interface on the shared pipes and is killed,
    // which runs no code of ours at all.
    Pipe in, out;
    // Whole flag words are kept, so a change to any status flag is noticed, not just O_NONBLOCK.
    const int inFlags = fcntl(in.r(), F_GETFL), outFlags = fcntl(out.w(), F_GETFL);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(in.r(), 0);
        dup2(out.w(), 1);
        If1Init();
        raise(SIGKILL);
        // Reached only if the kill did not work. It keeps the child from running on into the
        // parent's checks, and its normal exit makes WIFSIGNALED false, which fails the test.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(fcntl(in.r(), F_GETFL), inFlags);
    EXPECT_EQ(fcntl(out.w(), F_GETFL), outFlags);
}

} // namespace
