// Screen address tables: the x (0..248, a multiple of 8) and y (0..191) of
// the leftmost pixel of every pixel-byte offset 0..6143 of the screen.
#pragma once

#include <cstdint>

extern const uint8_t DtblX[6144];
extern const uint8_t DtblY[6144];
