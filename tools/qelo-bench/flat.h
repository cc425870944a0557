// The processor alone on a flat 64 KB memory, for qelo-bench's side-by-side
// figures: a 48K SNA snapshot's RAM and registers (the ROM's 16 KB left as
// zeros; the program must not need it), run for a number of T-states on
// Debian's libz80ex and on Qelo's own processor. Neither has contention,
// hooks, frames or devices: every port reads 0xFF, writes go anywhere,
// no interrupt is raised.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bench {

struct FlatImage {
    std::array<uint8_t, 65536> memory{};
    // As the SNA header holds them, PC taken off the stack.
    uint16_t af, bc, de, hl, af_, bc_, de_, hl_, ix, iy, sp, pc;
    uint8_t i, r, im, iff;
};

// Reads a 48K SNA snapshot (49,179 bytes); false with the reason in error.
bool LoadSna(const std::string& path, FlatImage& image, std::string& error);

struct FlatRun {
    long long tstates = 0; // run, at least the T-states asked for
    double seconds = 0;    // host seconds of the run alone
};

FlatRun RunOnZ80ex(const FlatImage& image, long long tstates);
FlatRun RunOnQeloCore(const FlatImage& image, long long tstates);

} // namespace bench
