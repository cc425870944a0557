/*
 * Copies the window's moves, resizes and closing into the configuration record, if there is one,
 * and passes the frame events on to the base class.
 */
#include "host/ZXKeyboardWindow.h"

#include "host/SettingsPoint.h"

#include "config/ZXConfig.h"
#include "machine/keymap.h"

namespace {

BPoint SizeFor(BPoint size, const ZXKeyboardView* view) {
    return size == BPoint(0, 0) ? view->DefaultSize() : size;
}

} // namespace

ZXKeyboardWindow::ZXKeyboardWindow(BPoint location, BPoint size, ZXKeyboardView* view,
                                   const char* title)
    : BWindow(BRect(location, location + SizeFor(size, view)), title, B_FLOATING_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_AVOID_FOCUS, B_CURRENT_WORKSPACE) {
    // Worked out again because the base class needed the size before the body ran; view and window
    // must agree.
    const BPoint s = SizeFor(size, view);
    view->ResizeTo(s.x, s.y);
    AddChild(view);
    SetToolTip(kKeyboardMappingText);
}

ZXKeyboardWindow::~ZXKeyboardWindow() = default;

bool ZXKeyboardWindow::QuitRequested() {
    Hide();
    if (ZXConfig::smpConf) ZXConfig::smpConf->kbdShown = false;
    // False refuses the quit, so the window object lives on and can be shown again.
    return false;
}

void ZXKeyboardWindow::FrameMoved(BPoint newPosition) {
    if (ZXConfig::smpConf) ZXConfig::smpConf->kbdLocation = ToSettingsPoint(newPosition);
    BWindow::FrameMoved(newPosition);
}

void ZXKeyboardWindow::FrameResized(float newWidth, float newHeight) {
    if (ZXConfig::smpConf) ZXConfig::smpConf->kbdSize = SettingsPoint{newWidth, newHeight};
    BWindow::FrameResized(newWidth, newHeight);
}
