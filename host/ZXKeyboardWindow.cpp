// STUB: a placeholder until the keyboard picture window is written.
#include "host/ZXKeyboardWindow.h"

#include "config/ZXConfig.h"

namespace {
BPoint SizeOr(BPoint size, ZXKeyboardView* view) {
    return size == BPoint(0, 0) ? view->DefaultSize() : size;
}
} // namespace

ZXKeyboardWindow::ZXKeyboardWindow(BPoint location, BPoint size, ZXKeyboardView* view,
                                   const char* title)
    : BWindow(BRect(location, location + SizeOr(size, view)), title, B_FLOATING_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_AVOID_FOCUS) {
    const BPoint s = SizeOr(size, view);
    view->ResizeTo(s.x, s.y);
    AddChild(view);
}

bool ZXKeyboardWindow::QuitRequested() {
    Hide();
    if (ZXConfig::smpConf) ZXConfig::smpConf->kbdShown = false;
    return false;
}
