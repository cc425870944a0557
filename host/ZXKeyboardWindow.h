// STUB: a placeholder until the keyboard picture window is written: a
// hidden window that F1 shows and hides.
#pragma once

#include "host/ZXKeyboardView.h"
#include "host/kit/Window.h"

class ZXKeyboardWindow : public BWindow {
  public:
    ZXKeyboardWindow(BPoint location, BPoint size, ZXKeyboardView* view, const char* title);
    bool QuitRequested() override;
};
