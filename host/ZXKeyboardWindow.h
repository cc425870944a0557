// The keyboard picture window: a resizable utility window (small title bar)
// that never takes the keyboard focus, so typing keeps going to the main
// window. It starts hidden; closing it only hides it (the application
// destroys it when it quits). Its position and size are copied into
// `kbdLocation` and `kbdSize` on every move and resize, and closing it
// clears `kbdShown`.
//
// Threads: the window's own thread writes those settings without a lock
// (the settings record documents them as written by window threads).
#pragma once

#include "host/ZXKeyboardView.h"
#include "host/kit/Window.h"

class ZXKeyboardWindow : public BWindow {
  public:
    // A size of (0, 0) means the view's DefaultSize.
    ZXKeyboardWindow(BPoint location, BPoint size, ZXKeyboardView* view, const char* title);
    ~ZXKeyboardWindow() override;

    bool QuitRequested() override;
    void FrameMoved(BPoint newPosition) override;
    void FrameResized(float newWidth, float newHeight) override;
};
