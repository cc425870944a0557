// The main window's title on the headless kit: the tape the run's SAVEs
// append to (or the folder single-block saves go to) is named once it is
// chosen, after the file loaded last.
#include "core/fileuse.h"
#include "host/ZXApplication.h"
#include "host/ZXView.h"
#include "host/ZXWindow.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "tests/e2e/desktop/DesktopApp.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using desktop_test::MainWindow;

int gFrames = 0;

// On the emulation thread, once per frame, as the loaders and savers there
// report their files.
void Frame() {
    ++gFrames;
    if (gFrames == 10) NoteFileUsed("/home/someone/games/game.tap", 3);
    if (gFrames == 20) NoteSaveTape("/home/someone/saves/session.tap");
    if (gFrames == 30) NoteSaveTape("/home/someone/saves/"); // single-block saves' folder
    if (gFrames == 60) MainWindow()->View()->Command(kCmdQuit);
}

} // namespace

TEST(Title, NamesTheTapeSaveAppendsTo) {
    qelo::test::TempDir dir;
    desktop_test::UseScratchSettings(dir);
    FrameHook = Frame;
    ZXApplication* app = new ZXApplication();
    const char* argv[] = {"qelo"};
    app->SetArguments(1, argv);
    app->Run();
    delete app;
    FrameHook = nullptr;
    const std::vector<std::string> titles = kit::headless::WindowTitles();
    const auto has = [&](const std::string& title) {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    };
    EXPECT_TRUE(has("Qelo — game.tap"));
    EXPECT_TRUE(has("Qelo — game.tap — SAVE to session.tap"));
    EXPECT_TRUE(has("Qelo — game.tap — SAVE to saves/"));
}
