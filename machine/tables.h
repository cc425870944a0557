// Screen address tables: the x (0..248, a multiple of 8) and y (0..191) of
// the leftmost pixel of every pixel-byte offset 0..6143 of the screen. For
// offset o: x = (o & 0x1F) * 8, y = ((o >> 8) & 7) | ((o >> 2) & 0x38) |
// ((o >> 5) & 0xC0), the Spectrum's interleaved row order. Computed at
// compile time from those formulas.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 6144> DtblX;
extern const std::array<uint8_t, 6144> DtblY;
