/*
 * Fills two lookup tables from a screen offset to its pixel position and checks sample entries
 * during compilation.
 */
#include "machine/tables.h"

namespace {

constexpr std::array<uint8_t, 6144> MakeX() {
    std::array<uint8_t, 6144> t{};
    for (unsigned o = 0; o < t.size(); ++o)
        t[o] = uint8_t((o & 0x1F) * 8);
    return t;
}

// Offset 0x17FF gives 7 | 0x38 | 0x80 = 191, the last line.
constexpr std::array<uint8_t, 6144> MakeY() {
    std::array<uint8_t, 6144> t{};
    for (unsigned o = 0; o < t.size(); ++o)
        t[o] = uint8_t(((o >> 8) & 7) | ((o >> 2) & 0x38) | ((o >> 5) & 0xC0));
    return t;
}

} // namespace

// The header's extern declarations give these external linkage; constexpr alone would keep them
// local.
constexpr std::array<uint8_t, 6144> DtblX = MakeX();
constexpr std::array<uint8_t, 6144> DtblY = MakeY();

static_assert(DtblY[0x0020] == 8 && DtblY[0x0100] == 1 && DtblY[0x0800] == 64 &&
                  DtblY[0x17FF] == 191 && DtblX[0x001F] == 248,
              "the screen's row interleave");
