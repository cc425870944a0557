// The keyboard picture window's one view: the picture of the Spectrum
// keyboard (`kbdImage`, found along the library search path and decoded by
// the kit's image decoder), stretched over the whole view, or, when the
// picture cannot be found or decoded, the text kNoKeyboardImage centred in
// the bold system font at size 24.
//
// Threads: made on the application thread (the picture is decoded there,
// before the window is shown); drawn on the keyboard window's thread.
#pragma once

#include "host/kit/Bitmap.h"
#include "host/kit/View.h"

constexpr const char* kNoKeyboardImage = "Sorry - ZX Spectrum keyboard image not found.";

class ZXKeyboardView : public BView {
  public:
    ZXKeyboardView();
    ~ZXKeyboardView() override;

    void Draw(BRect updateRect) override;
    // The natural size (width, height) in inclusive coordinates: the
    // picture's bounds, or the fallback text's width and line height.
    BPoint DefaultSize() const;
    const BBitmap* Picture() const { return mpBitmap; }

  private:
    BBitmap* mpBitmap;
};
