// Off-screen pictures in memory: B_CMAP8 (one byte a pixel, an index of the
// screen's colour map) or B_RGB32 / B_RGBA32 (four bytes a pixel, blue,
// green, red, alpha in memory order). Rows are padded to a multiple of four
// bytes; the pixels start cleared to 0.
#pragma once

#include "host/kit/Rect.h"
#include "host/kit/SupportDefs.h"

#include <vector>

class BBitmap {
  public:
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
            bool needsContiguous = false);
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    // B_OK, or B_BAD_VALUE for an invalid rectangle or colour space.
    status_t InitCheck() const { return mStatus; }
    bool IsValid() const { return mStatus == B_OK; }
    void* Bits() { return mBits.data(); }
    const void* Bits() const { return mBits.data(); }
    int32 BitsLength() const { return int32(mBits.size()); }
    int32 BytesPerRow() const { return mBytesPerRow; }
    BRect Bounds() const { return mBounds; }
    color_space ColorSpace() const { return mSpace; }

  private:
    BRect mBounds;
    color_space mSpace;
    int32 mBytesPerRow = 0;
    std::vector<uint8> mBits;
    status_t mStatus = B_BAD_VALUE;
};
