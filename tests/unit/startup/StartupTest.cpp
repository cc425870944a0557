// The start-up order of initEmulator, the screen noise, and the termination
// signals. The calls into the other areas are recorded (see extra.cmake):
// memory is really allocated, everything else only logged.
#include "core/dialog.h"
#include "core/main.h"
#include "core/os/os.h"
#include "core/util.h"
#include "machine/mem.h"
#include "tests/support/Settings.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
std::vector<std::string> calls;
int initJoyResult = 0, readRomsResult = 0;
int screenWrites = 0, attrWrites = 0;
} // namespace

extern "C" {
void __real__Z9SoundInitv();
int __real__Z10DialogInitv();
void __real__Z10InitMemoryv();

void __wrap__Z9SoundInitv() {
    calls.push_back("SoundInit");
    __real__Z9SoundInitv();
}
int __wrap__Z10DialogInitv() {
    calls.push_back("DialogInit");
    return __real__Z10DialogInitv();
}
int __wrap__Z7InitJoyv() {
    calls.push_back("InitJoy");
    return initJoyResult;
}
void __wrap__Z10InitMemoryv() {
    calls.push_back("InitMemory");
    __real__Z10InitMemoryv();
}
int __wrap__Z8Z80_Initv() {
    calls.push_back("Z80_Init");
    InitPages(); // what the processor's reset does to the slots
    return 0;
}
int __wrap__Z8ReadROMsv() {
    calls.push_back("ReadROMs");
    return readRomsResult;
}
void __wrap__Z7InitFDCv() {
    calls.push_back("InitFDC");
}
void __wrap__Z7If1Initv() {
    calls.push_back("If1Init");
}
int __wrap__Z12ReadSnapshotPc(char* name) {
    calls.push_back(std::string("ReadSnapshot ") + name);
    return -1;
}
void __wrap__Z13ScreenRefreshv() {
    calls.push_back("ScreenRefresh");
}
void __wrap__Z11ScreenWriteth(uint16_t, uint8_t) {
    screenWrites++;
}
void __wrap__Z9AttrWriteth(uint16_t, uint8_t) {
    attrWrites++;
}
}

namespace {

using Calls = std::vector<std::string>;

int Start(qelo::test::Settings& settings, std::string* printed = nullptr) {
    CaptureStderr();
    int result = initEmulator(settings.argc(), settings.argv());
    std::string text = GetCapturedStderr();
    if (printed) *printed = text;
    return result;
}

} // namespace

TEST(Startup, RunsEveryStepInOrder) {
    qelo::test::Settings settings({"--sound", "on"});
    std::string printed;
    EXPECT_EQ(Start(settings, &printed), 0);
    EXPECT_EQ(calls, (Calls{"SoundInit", "DialogInit", "InitJoy", "InitMemory", "Z80_Init",
                            "ReadROMs", "InitFDC", "If1Init", "ScreenRefresh"}));
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(settings.conf().sound) << "the start-up leaves the sound setting alone";
    EXPECT_TRUE(settings.conf().joystick);
    ASSERT_NE(onQuitList, nullptr);
    EXPECT_EQ(onQuitList->callback, dialogQuit);
}

TEST(Startup, FillsTheScreenWithNoiseSeededByTheProcessId) {
    qelo::test::Settings settings;
    ASSERT_EQ(Start(settings), 0);
    srand(getpid());
    int changedBitmap = 0, changedAttributes = 0;
    for (int address = 0x4000; address <= 0x5AFF; address++) {
        const uint8_t expected = rand() & 0xFF;
        ASSERT_EQ(ReadByte(address), expected) << std::hex << address;
        (address < 0x5800 ? changedBitmap : changedAttributes) += expected != 0;
    }
    EXPECT_EQ(ReadByte(0x5B00), 0) << "nothing past the attributes";
    EXPECT_EQ(screenWrites, changedBitmap) << "changed bytes reach the display";
    EXPECT_EQ(attrWrites, changedAttributes);
}

TEST(Startup, ASnapshotArgumentReplacesTheNoise) {
    qelo::test::Settings settings({"game.z80"});
    ASSERT_EQ(settings.argc(), 2);
    EXPECT_EQ(Start(settings), 0) << "a snapshot that fails leaves the machine running";
    EXPECT_EQ(calls,
              (Calls{"SoundInit", "DialogInit", "InitJoy", "InitMemory", "Z80_Init", "ReadROMs",
                     "InitFDC", "If1Init", "ReadSnapshot game.z80", "ScreenRefresh"}));
    EXPECT_EQ(screenWrites + attrWrites, 0);
}

TEST(Startup, AJoystickThatFailsIsReportedWhenAskedForAndSwitchedOff) {
    initJoyResult = -1;
    qelo::test::Settings settings({"--joystick", "true"});
    std::string printed;
    EXPECT_EQ(Start(settings, &printed), 0);
    EXPECT_EQ(printed, "qelo: warning: joystick initialisation failed\n");
    EXPECT_FALSE(settings.conf().joystick);
}

TEST(Startup, AJoystickNobodyAskedForFailsQuietly) {
    initJoyResult = -1;
    qelo::test::Settings settings;
    std::string printed;
    EXPECT_EQ(Start(settings, &printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(settings.conf().joystick);
}

TEST(Startup, NoJoystickIsOpenedWhenItIsOff) {
    qelo::test::Settings settings({"--joystick", "off"});
    EXPECT_EQ(Start(settings), 0);
    EXPECT_EQ(calls[2], "InitMemory");
}

TEST(Startup, ROMsThatFailEndTheStart) {
    readRomsResult = -1;
    qelo::test::Settings settings;
    EXPECT_EQ(Start(settings), -1);
    EXPECT_EQ(calls,
              (Calls{"SoundInit", "DialogInit", "InitJoy", "InitMemory", "Z80_Init", "ReadROMs"}));
    struct sigaction action;
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "no handlers after a failed start";
}

namespace {

status_t FrameBoundary(void*) {
    CheckSignals();
    return 77; // no signal: the loop goes on
}

status_t RunOnEmulationThread(thread_func body) {
    thread_id id = spawn_thread(body, "Emulation", B_NORMAL_PRIORITY, nullptr);
    resume_thread(id);
    status_t status = -1;
    wait_for_thread(id, &status);
    return status;
}

bool hookRan = false;

} // namespace

TEST(Startup, TerminationSignalsQuitWithStatusTwoAtTheNextFrame) {
    qelo::test::Settings settings;
    ASSERT_EQ(Start(settings), 0);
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

TEST(StartupDeathTest, ASecondSignalBeforeTheShutdownTakesTheDefaultAction) {
    EXPECT_EXIT(
        {
            qelo::test::Settings settings;
            initEmulator(settings.argc(), settings.argv());
            raise(SIGINT);
            raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}
