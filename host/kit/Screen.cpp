/*
 * Builds the fixed 256-colour map and its packed pixel form at compile time, and answers colour
 * lookups from them. The pixel table is derived from the colour map, so the two agree index by
 * index and a change to MakeMap reaches both.
 */
#include "host/kit/Screen.h"

#include <array>

namespace {

constexpr uint8 kCubeLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};

constexpr std::array<rgb_color, 256> MakeMap() {
    std::array<rgb_color, 256> map{};
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                map[n++] = {kCubeLevels[r], kCubeLevels[g], kCubeLevels[b], 255};
    // The Spectrum's non-bright colours 1..7 (0xBF levels), in its colour
    // order: bit 0 blue, bit 1 red, bit 2 green.
    for (int c = 1; c < 8; ++c)
        map[n++] = {uint8((c & 2) ? 0xBF : 0), uint8((c & 4) ? 0xBF : 0), uint8((c & 1) ? 0xBF : 0),
                    255};
    // Greys between the cube's: 33 evenly spread levels from 0x08 to 0xF8.
    for (int i = 0; n < 256; ++i, ++n) {
        // Integer division makes the steps alternate between 7 and 8: 0x08, 0x0F, 0x17 and so on,
        // up to 0xF8 at i = 32, which fills index 255.
        const uint8 v = uint8(0x08 + i * 0xF0 / 32);
        map[n] = {v, v, v, 255};
    }
    return map;
}

constexpr std::array<rgb_color, 256> kColorMap = MakeMap();

// Index 51, for example, is red 0x33, green 0x66, blue 0x99 and becomes 0x00336699.
constexpr std::array<uint32, 256> MakePixels() {
    std::array<uint32, 256> px{};
    for (int i = 0; i < 256; ++i)
        px[i] = (uint32(kColorMap[i].red) << 16) | (uint32(kColorMap[i].green) << 8) |
                kColorMap[i].blue;
    return px;
}

constexpr std::array<uint32, 256> kPixels = MakePixels();

} // namespace

// Searches the whole map on each call. A distance of -1 means nothing has been compared yet, and
// the strict comparison keeps the lowest index on a tie.
uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8) const {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = long(kColorMap[i].red) - red, dg = long(kColorMap[i].green) - green,
                   db = long(kColorMap[i].blue) - blue;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8(best);
}

rgb_color BScreen::ColorForIndex(uint8 index) const {
    return kColorMap[index];
}

BRect BScreen::Frame() const {
    return BRect(0, 0, 1919, 1079);
}

const uint32* kit::ColorMapPixels() {
    return kPixels.data();
}
