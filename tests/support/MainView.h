// The main window's view on the headless kit for tests: a settings record
// from an argument vector, the memory pages of a 48K (slot 1 on the
// displayed bank), a window with the 316 x 252 picture holding a ZXView, shown and
// focused, and the display set up on it (InitScreen). No emulation thread
// runs: the test's thread calls the display and CheckEvents itself.
//
//   qelo::test::MainView v({"--scale", "2"});
//   WriteByte(0x4000, 0xFF);
//   ScreenRefresh();
//   EXPECT_EQ(v.PicturePixel(30, 30), 0x000000u);
#pragma once

#include "host/ZXView.h"
#include "host/kit/Window.h"
#include "tests/support/Settings.h"

#include <string>
#include <vector>

namespace qelo::test {

class MainView {
  public:
    explicit MainView(const std::vector<std::string>& args = {});
    ~MainView();
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    ZXConfig& conf() { return mSettings.conf(); }
    Settings& settings() { return mSettings; }
    BWindow* window() const { return mWindow; }
    ZXView* view() const { return mView; }

    // The window's picture at (x, y), 0x00RRGGBB.
    uint32_t PicturePixel(int x, int y) const;
    // A bitmap pixel (palette index).
    uint8_t BitmapPixel(int x, int y) const;
    // Key events as the desktop delivers them (see kit::headless).
    void Key(bool down, const char* bytes, int32_t rawKey = 0);
    // Commands queued on the view's event port, oldest first, emptying it.
    std::vector<uint32_t> DrainPort();

  private:
    Settings mSettings;
    BWindow* mWindow;
    ZXView* mView;
};

} // namespace qelo::test
