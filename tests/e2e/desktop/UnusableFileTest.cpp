// A snapshot or disk image chosen in the window that cannot be used: the
// window's alert (UnusableFileHook, which the program shows as a notice)
// names the file and says why, and the machine goes on as it was.
#include "core/util.h"
#include "host/ZXApplication.h"
#include "host/ZXView.h"
#include "host/ZXWindow.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "tests/e2e/desktop/DesktopApp.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using desktop_test::MainWindow;

int gFrames = 0;
std::vector<std::string> gAlerts;
bool gMarkerKept = false;
int gModelAtEnd = 0;

// On the emulation thread, once per frame: a marker in RAM, the two
// commands (their file questions answered in advance), then the checks.
void Frame() {
    ++gFrames;
    if (gFrames == 150) {
        for (uint16_t a = 0xC000; a < 0xC010; ++a)
            WriteByte(a, 0xA5);
        MainWindow()->View()->Command(kCmdLoadSnapshot);
    }
    if (gFrames == 160) MainWindow()->View()->Command(kCmdDiskA);
    if (gFrames == 180) {
        gMarkerKept = true;
        for (uint16_t a = 0xC000; a < 0xC010; ++a)
            gMarkerKept = gMarkerKept && ReadByte(a) == 0xA5;
        gModelAtEnd = ZXConfig::smpConf->machine;
        MainWindow()->View()->Command(kCmdQuit);
    }
}

TEST(UnusableFile, TheAlertNamesTheFileAndTheReasonAndTheMachineStays) {
    QELO_REQUIRE_ROM(rom, "pl3-0.rom");
    qelo::test::TempDir dir;
    desktop_test::UseScratchSettings(dir);
    const std::string snapshot = dir.file("cut.szx"), disk = dir.file("bad.dsk");
    qelo::test::WriteFile(snapshot, {'Z', 'X', 'S', 'T', 1});
    qelo::test::WriteFile(disk, qelo::test::Bytes(300, 0x42));
    kit::headless::QueueFileAnswer(snapshot);
    kit::headless::QueueFileAnswer(disk);
    UnusableFileHook = [](const std::string& text) { gAlerts.push_back(text); };
    FrameHook = Frame;
    const std::string roms = qelo::test::OriginalRomDir();
    const char* argv[] = {"qelo", "-L", roms.c_str(), "--machine", "3", "--if1", "false"};
    ZXApplication* app = new ZXApplication();
    app->SetArguments(7, argv);
    app->Run();
    delete app;
    FrameHook = nullptr;
    UnusableFileHook = nullptr;
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0], "Can't use snapshot <" + snapshot +
                              ">:\ncouldn't read snapshot header: <" + snapshot +
                              "> has only 5 bytes");
    EXPECT_EQ(gAlerts[1].rfind("Can't use disk image <" + disk + "> for drive A:\ndisk image <" +
                                   disk + "> can't be used: ",
                               0),
              0u)
        << gAlerts[1];
    EXPECT_TRUE(gMarkerKept);
    EXPECT_EQ(gModelAtEnd, 3);
}

} // namespace
