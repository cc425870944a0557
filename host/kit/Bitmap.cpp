/*
 * Sizes the rows for the colour space and allocates the cleared pixels; an early return leaves no
 * pixels and the status at B_BAD_VALUE.
 */
#include "host/kit/Bitmap.h"

#include <cmath>

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool) : mBounds(bounds), mSpace(space) {
    const int32 width = int32(std::lround(bounds.Width())) + 1;
    const int32 height = int32(std::lround(bounds.Height())) + 1;
    if (!bounds.IsValid() || width <= 0 || height <= 0) return;
    switch (space) {
    // Rounds the row up to a multiple of four: width 5 gives 8 bytes.
    case B_CMAP8: mBytesPerRow = (width + 3) & ~3; break;
    case B_RGB32:
    case B_RGBA32: mBytesPerRow = width * 4; break;
    default: return;
    }
    mBits.assign(size_t(mBytesPerRow) * height, 0);
    mStatus = B_OK;
}
