// The whole program on the headless kit: ZXApplication starts the settings,
// the windows and the emulation thread (free ROM), and every way out runs
// the exit hooks, closes the window, quits the application and saves the
// settings, with the emulation's status: the quit command 0, a closed
// window 0, a termination signal 2; 1 instead of 0 when the exit work could
// not save something (a cartridge's changes are lost).
#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXApplication.h"
#include "host/ZXView.h"
#include "host/ZXWindow.h"
#include "machine/cpu.h"
#include "tests/e2e/desktop/DesktopApp.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using desktop_test::MainWindow;

enum class Way { QuitKey, CloseWindow, Signal };

Way gWay;
std::atomic<bool> gHookRan{false};
bool gSettingsExistedAtHook = true;
std::string gSettingsFile;
int gFrames = 0;
bool gLoseChanges = false;

void TestHook() {
    gHookRan = true;
    if (gLoseChanges) NoteUnusableFile("cartridge <lost.mdr> (changes kept in memory)");
    gSettingsExistedAtHook = std::filesystem::exists(gSettingsFile);
}

// On the emulation thread, once per frame.
void Frame() {
    if (++gFrames == 5) OnQuit(TestHook); // the newest hook: runs first
    if (gFrames != 50) return;
    switch (gWay) {
    case Way::QuitKey: MainWindow()->View()->Command(kCmdQuit); break;
    case Way::CloseWindow: MainWindow()->PostMessage(B_QUIT_REQUESTED); break;
    case Way::Signal: raise(SIGTERM); break;
    }
}

class Shutdown : public ::testing::TestWithParam<std::pair<Way, int>> {};

// Runs the program in the folder's settings until the way out, which the
// frame hook takes at frame 50; its exit status.
int RunTheProgram(const qelo::test::TempDir& dir, Way way) {
    desktop_test::UseScratchSettings(dir);
    gSettingsFile = dir.file("config/Qelo_settings");
    gWay = way;
    FrameHook = Frame;
    ZXApplication* app = new ZXApplication();
    const char* argv[] = {"qelo", "--location", "10,20"};
    app->SetArguments(3, argv);
    app->Run();
    const int status = app->ExitStatus();
    EXPECT_EQ(app->CountWindows(), 0);
    delete app;
    return status;
}

} // namespace

TEST_P(Shutdown, RunsTheHooksAndSavesTheSettings) {
    qelo::test::TempDir dir;
    EXPECT_EQ(RunTheProgram(dir, GetParam().first), GetParam().second);
    EXPECT_TRUE(gHookRan);
    EXPECT_FALSE(gSettingsExistedAtHook) << "the settings were saved before the hooks ran";
    const auto settings = qelo::test::ReadFile(gSettingsFile);
    const std::string text(settings.begin(), settings.end());
    EXPECT_NE(text.find("location=10.000000,20.000000\n"), std::string::npos) << text;
    EXPECT_GE(gFrames, 50);
}

TEST(ShutdownLosingChanges, EndsWithStatusOne) {
    qelo::test::TempDir dir;
    gLoseChanges = true;
    EXPECT_EQ(RunTheProgram(dir, Way::QuitKey), 1);
    gLoseChanges = false;
}

INSTANTIATE_TEST_SUITE_P(Ways, Shutdown,
                         ::testing::Values(std::pair{Way::QuitKey, 0},
                                           std::pair{Way::CloseWindow, 0},
                                           std::pair{Way::Signal, 2}),
                         [](const auto& info) {
                             return std::string(info.param.first == Way::QuitKey ? "QuitKey"
                                                : info.param.first == Way::CloseWindow
                                                    ? "CloseWindow"
                                                    : "Signal");
                         });
