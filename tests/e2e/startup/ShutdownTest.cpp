// The whole core entered through zx_main on an emulation thread, with the
// free ROM: a termination signal ends it with status 2 after the exit hooks
// at the next frame, a ROM image that cannot be read with status 1.
#include "core/os/os.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "session/main.h"
#include "tests/support/Settings.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

int signalFrame = 0;
int hookFrame = -1;

status_t EmulationThread(void* data) {
    auto* settings = static_cast<qelo::test::Settings*>(data);
    zx_main(settings->argc(), settings->argv());
}

status_t RunCore(qelo::test::Settings& settings) {
    Unpaced = true;
    FrameHook = [] {
        if (nInterrupts == signalFrame) raise(SIGTERM);
    };
    // Registered before the thread exists, as the window registers its hook.
    OnQuit([] { hookFrame = nInterrupts; });
    thread_id id = spawn_thread(EmulationThread, "Emulation", B_NORMAL_PRIORITY, &settings);
    EXPECT_EQ(resume_thread(id), B_OK);
    status_t status = -1;
    EXPECT_EQ(wait_for_thread(id, &status), B_OK);
    return status;
}

} // namespace

TEST(Shutdown, ATerminationSignalQuitsWithStatusTwoAtTheNextFrame) {
    qelo::test::Settings settings({"--joystick", "off"});
    signalFrame = 50;
    EXPECT_EQ(RunCore(settings), 2);
    EXPECT_EQ(hookFrame, 51) << "the hooks ran at the frame after the signal";
}

TEST(Shutdown, AMissingSnapshotLeavesTheMachineRunning) {
    qelo::test::Settings settings({"--joystick", "off", "no-such-game.sna"});
    signalFrame = 20;
    CaptureStderr();
    EXPECT_EQ(RunCore(settings), 2);
    const std::string printed = GetCapturedStderr();
    EXPECT_NE(printed.find("no-such-game.sna"), std::string::npos) << printed;
    EXPECT_EQ(hookFrame, 21);
}

TEST(Shutdown, AROMImageThatCannotBeReadEndsWithStatusOne) {
    qelo::test::Settings settings({"--joystick", "off", "--rom48", "no-such.rom"});
    CaptureStderr();
    EXPECT_EQ(RunCore(settings), 1);
    const std::string printed = GetCapturedStderr();
    EXPECT_NE(printed.find("can't open ROM image <no-such.rom>"), std::string::npos) << printed;
    EXPECT_EQ(hookFrame, 0) << "the hooks ran before any frame";
}
