// STUB: a placeholder until the keyboard picture view is written.
#pragma once

#include "host/kit/View.h"

class ZXKeyboardView : public BView {
  public:
    ZXKeyboardView() : BView(BRect(0, 0, 0, 0), "keyboard", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    BPoint DefaultSize() const { return BPoint(399, 149); }
};
