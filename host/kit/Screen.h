// The screen's colour map: a fixed map of 256 colours of ours, the same on
// every host, that holds exactly the sixteen Spectrum colours (every mix of
// the levels 0x00 and 0xBF, and of 0x00 and 0xFF), pure black and pure
// white. Indices 0..215 are a 6 x 6 x 6 cube of the levels 0x00, 0x33,
// 0x66, 0x99, 0xCC, 0xFF (index 36 r + 6 g + b), 216..222 the seven mixes of
// 0x00 and 0xBF other than black, and 223..255 a ramp of greys.
#pragma once

#include "host/kit/Rect.h"
#include "host/kit/SupportDefs.h"

struct screen_id {
    int32 id;
};
constexpr screen_id B_MAIN_SCREEN_ID = {0};

class BScreen {
  public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID) : mValid(id.id == 0) {}
    bool IsValid() const { return mValid; }
    // The index of the nearest colour (least squared distance, the lowest
    // index among equals); alpha is not looked at.
    uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
    uint8 IndexForColor(rgb_color color) const {
        return IndexForColor(color.red, color.green, color.blue, color.alpha);
    }
    rgb_color ColorForIndex(uint8 index) const;
    // The size of the display the kit assumes: 1920 x 1080.
    BRect Frame() const;

  private:
    bool mValid;
};

namespace kit {
// The colour map as 0x00RRGGBB values, for converting B_CMAP8 pixels.
const uint32* ColorMapPixels();
} // namespace kit
