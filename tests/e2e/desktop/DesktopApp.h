// The whole program on the headless kit, for the desktop tests: the main
// window the frame hooks send their commands to, and settings, recent files
// and data kept in a scratch folder.
#pragma once

#include "host/ZXWindow.h"
#include "host/kit/Application.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>

namespace desktop_test {

inline ZXWindow* MainWindow() {
    for (int32 i = 0; i < be_app->CountWindows(); ++i)
        if (auto* w = dynamic_cast<ZXWindow*>(be_app->WindowAt(i))) return w;
    return nullptr;
}

inline void UseScratchSettings(const qelo::test::TempDir& dir) {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir.file("xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
}

} // namespace desktop_test
