// The start-up order of initEmulator, the screen noise, and the termination
// signals, on the real areas with a host of the test's own that records
// what the start-up asks of it (the joystick, the first picture).
#include "core/os/os.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/host.h"
#include "machine/mem.h"
#include "peripherals/if1.h"
#include "session/main.h"
#include "tests/support/Settings.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Calls = std::vector<std::string>;

// Installs itself as the machine's host for as long as it lives, so a test should hold one at a
// time. The calls are logged in the order they come, which is how the start-up order is checked.
class StartupHost final : public MachineHost {
  public:
    StartupHost() { SetHost(this); }
    ~StartupHost() override { SetHost(nullptr); }
    bool StartJoystick() override {
        calls.push_back("StartJoystick");
        return joystickStarts;
    }
    void DrawScreen(const uint8_t*, const FrameRect&, const uint8_t* bytes) override {
        calls.push_back("DrawScreen");
        // Copied, because the tests read the bytes after the call is over; 6144 is one byte for
        // each eight pixels of 256 x 192.
        marks.assign(bytes, bytes + 6144);
    }
    Calls calls;
    bool joystickStarts = true;
    std::vector<uint8_t> marks; // of the last picture
};

// The settings of a start: a 48K ROM image of our own with the first bytes
// of the tape routines where the traps go (LD HL at 0x04C2, INC D at
// 0x0556), no Interface 1, then the test's options.
struct Start {
    explicit Start(std::vector<std::string> args = {}) : settings(WithRom(args)) {}
    static std::vector<std::string> WithRom(const std::vector<std::string>& args) {
        // Static, so one directory serves all the starts of a process and outlives them; the ROM
        // file is written anew for each.
        static qelo::test::TempDir dir;
        std::vector<uint8_t> rom(16384, 0x00);
        rom[0] = 0xF3;
        rom[0x04C2] = 0x21;
        rom[0x0556] = 0x14;
        qelo::test::WriteFile(dir.file("48.rom"), rom);
        std::vector<std::string> all = {"--rom48", dir.file("48.rom"), "--if1", "off"};
        // The test's options follow the defaults, so the later of two settings counts: "--if1 on"
        // overrides the "--if1 off" above.
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // Captures stderr around initEmulator alone, so printed holds what the start-up itself wrote.
    // The settings have already taken the options out of argc and argv: with "game.z80" given, two
    // entries are left.
    int Run() {
        CaptureStderr();
        const int result = initEmulator(settings.argc(), settings.argv());
        printed = GetCapturedStderr();
        return result;
    }
    StartupHost host;
    qelo::test::Settings settings;
    std::string printed;
};

Calls ExitHooks() {
    Calls names;
    for (QuitNode* node = onQuitList; node; node = node->next)
        names.push_back(node->callback == if1Quit ? "if1Quit" : "other");
    return names;
}

} // namespace

TEST(Startup, RunsEveryStepInOrder) {
    Start start({"--sound", "on"});
    EXPECT_EQ(start.Run(), 0);
    EXPECT_EQ(start.printed, "");
    EXPECT_TRUE(start.settings.conf().sound) << "the start-up leaves the sound setting alone";
    // The joystick before the machine, the first picture after it.
    EXPECT_EQ(start.host.calls, (Calls{"StartJoystick", "DrawScreen"}));
    EXPECT_TRUE(start.settings.conf().joystick);
    EXPECT_EQ(ExitHooks(), Calls{}) << "no exit work without the Interface 1";
    // The ROM image is in page 0 with the tape traps patched into it.
    EXPECT_EQ(RealMemory[0][0], 0xF3);
    // Each trap is two bytes, 0xED and a code of its own, written over the 0x14 and 0x21 that
    // Start put there and the byte after each.
    EXPECT_EQ(RealMemory[0][0x0556], 0xED);
    EXPECT_EQ(RealMemory[0][0x0557], 0xFC);
    EXPECT_EQ(RealMemory[0][0x04C2], 0xED);
    EXPECT_EQ(RealMemory[0][0x04C3], 0xFD);
}

TEST(Startup, StartsTheInterface1) {
    qelo::test::TempDir dir;
    // 8192 equal bytes match no Interface 1 ROM the emulator knows, so it warns about RS232 but
    // the start still succeeds.
    qelo::test::WriteFile(dir.file("if1.rom"), std::vector<uint8_t>(8192, 0x1F));
    Start start({"--if1", "on", "--if1Rom", dir.file("if1.rom")});
    EXPECT_EQ(start.Run(), 0);
    EXPECT_NE(start.printed.find("qelo: warning: unknown IF1 rom, RS232 to stdio is disabled\n"),
              std::string::npos)
        << start.printed;
    EXPECT_EQ(ExitHooks(), Calls{"if1Quit"});
    if1Quit();
}

TEST(Startup, FillsTheScreenWithNoiseSeededByTheProcessId) {
    Start start;
    ASSERT_EQ(start.Run(), 0);
    // The same seed repeats the noise only if the loop below calls rand() as the start-up does:
    // once a byte, in rising address order, with no other call between.
    srand(getpid());
    std::vector<bool> bitmapChanged(6144), cellChanged(768);
    for (int address = 0x4000; address <= 0x5AFF; address++) {
        const uint8_t expected = rand() & 0xFF;
        ASSERT_EQ(ReadByte(address), expected) << std::hex << address;
        const int offset = address - 0x4000;
        // The 6144 bitmap bytes come first, then 768 attributes. A random 0 equals the cleared
        // memory, so it counts as no change.
        if (offset < 6144)
            bitmapChanged[offset] = expected != 0;
        else
            cellChanged[offset - 6144] = expected != 0;
    }
    EXPECT_EQ(ReadByte(0x5B00), 0) << "nothing past the attributes";
    // Every changed byte reaches the first picture: a bitmap byte itself, an
    // attribute as the eight bytes of its cell.
    ASSERT_EQ(start.host.marks.size(), 6144u);
    for (int offset = 0; offset < 6144; ++offset) {
        // The top bits of the offset give the third of the screen, the low byte the cell within
        // it: offset 0x0925 lies in third 1 at 0x25, so its cell is 256 + 37 = 293.
        const int cell = (offset >> 11) * 256 + (offset & 0xFF);
        EXPECT_EQ(start.host.marks[offset] != 0, bitmapChanged[offset] || cellChanged[cell])
            << std::hex << offset;
    }
}

TEST(Startup, ASnapshotArgumentReplacesTheNoise) {
    Start start({"game.z80"});
    ASSERT_EQ(start.settings.argc(), 2);
    EXPECT_EQ(start.Run(), 0) << "a snapshot that fails leaves the machine running";
    EXPECT_NE(start.printed.find("game.z80"), std::string::npos) << start.printed;
    for (int address = 0x4000; address <= 0x5AFF; address++)
        ASSERT_EQ(ReadByte(address), 0) << std::hex << address;
    EXPECT_EQ(start.host.calls, Calls{"StartJoystick"}) << "no noise to draw";
}

TEST(Startup, AJoystickThatFailsIsReportedWhenAskedForAndSwitchedOff) {
    Start start({"--joystick", "true"});
    start.host.joystickStarts = false;
    EXPECT_EQ(start.Run(), 0);
    EXPECT_EQ(start.printed, "qelo: warning: joystick initialisation failed\n");
    EXPECT_FALSE(start.settings.conf().joystick);
}

// The joystick is on by default, so the start-up tries it here too; as no option asked for it, a
// failure just clears the setting.
TEST(Startup, AJoystickNobodyAskedForFailsQuietly) {
    Start start;
    start.host.joystickStarts = false;
    EXPECT_EQ(start.Run(), 0);
    EXPECT_EQ(start.printed, "");
    EXPECT_FALSE(start.settings.conf().joystick);
}

TEST(Startup, NoJoystickIsOpenedWhenItIsOff) {
    Start start({"--joystick", "off"});
    EXPECT_EQ(start.Run(), 0);
    EXPECT_EQ(start.host.calls, Calls{"DrawScreen"});
}

TEST(Startup, ROMsThatFailEndTheStart) {
    Start start({"--rom48", "/nonexistent/48.rom"});
    EXPECT_EQ(start.Run(), -1);
    EXPECT_NE(start.printed.find("can't open ROM image </nonexistent/48.rom>"), std::string::npos)
        << start.printed;
    // The joystick is started before the ROMs are loaded, so its call is logged although the start
    // fails.
    EXPECT_EQ(start.host.calls, Calls{"StartJoystick"}) << "no picture";
    EXPECT_EQ(ExitHooks(), Calls{}) << "the Interface 1 did not start";
    struct sigaction action;
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "no handlers after a failed start";
}

namespace {

// Plays the part of a frame's end in the emulation loop. 77 comes back only if CheckSignals
// returns; with a signal pending the thread ends inside it with status 2.
status_t FrameBoundary(void*) {
    CheckSignals();
    return 77; // no signal: the loop goes on
}

// Gives the exit status of a thread running the body. spawn_thread leaves the thread suspended, so
// it must be resumed before the wait. A separate thread lets CheckSignals end it while the test
// goes on.
status_t RunOnEmulationThread(thread_func body) {
    thread_id id = spawn_thread(body, "Emulation", B_NORMAL_PRIORITY, nullptr);
    resume_thread(id);
    status_t status = -1;
    wait_for_thread(id, &status);
    return status;
}

// At file level because the hook that sets it is a lambda without captures.
bool hookRan = false;

} // namespace

TEST(Startup, TerminationSignalsQuitWithStatusTwoAtTheNextFrame) {
    Start start;
    ASSERT_EQ(start.Run(), 0);
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
        struct sigaction action;
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, quitEmulator) << signal;
    }
    EXPECT_EQ(RunOnEmulationThread(FrameBoundary), 77);
    OnQuit([] { hookRan = true; });
    raise(SIGTERM); // only noted
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(RunOnEmulationThread(FrameBoundary), 2);
    EXPECT_TRUE(hookRan);
}

// The block runs in a child process, so its death leaves the test program running. The first
// SIGINT is only noted; with no CheckSignals between, the second kills the process by the signal
// itself, not through an exit status.
TEST(StartupDeathTest, ASecondSignalBeforeTheShutdownTakesTheDefaultAction) {
    EXPECT_EXIT(
        {
            Start start;
            initEmulator(start.settings.argc(), start.settings.argv());
            raise(SIGINT);
            raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}
