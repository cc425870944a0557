// Flag tables of the processor: S, Z and P/V of a result byte, the flags of
// INC and DEC, H, P/V and C of an addition or subtraction from its carries,
// and DAA, each computed at compile time so that an instruction takes its
// flags as F bits in one lookup.
#pragma once

#include "z80/registers.h"

#include <array>
#include <cstdint>

namespace z80 {

// S, Z and bits 5 and 3 of a result byte; the same with P/V as its parity
// (set for an even number of set bits).
inline constexpr auto szTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n)
        table[n] = static_cast<uint8_t>((n & (kFlagS | kFlag5 | kFlag3)) | (n == 0 ? kFlagZ : 0));
    return table;
}();
inline constexpr auto szpTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n)
        table[n] = static_cast<uint8_t>(szTbl[n] | (__builtin_parity(n) ? 0 : kFlagV));
    return table;
}();
// H, P/V and C of an addition or subtraction in one lookup. With x and y the
// operands and w the untruncated result, k = x ^ y ^ w holds in each bit the
// carry (borrow) into it, so bits 4..8 of k (12..16 at 16 bits) decide the
// three flags: the carry into bit 4 is H, a carry into the sign bit that
// differs from the carry out of it is P/V, the carry out is C.
inline constexpr int kCarryShift8 = 4, kCarryShift16 = 12;
inline constexpr auto carryTbl = [] {
    std::array<uint8_t, 32> table{};
    for (unsigned j = 0; j < 32; ++j)
        table[j] =
            static_cast<uint8_t>((j & 1 ? kFlagH : 0) | (((j >> 3) ^ (j >> 4)) & 1 ? kFlagV : 0) |
                                 (j >> 4 ? kFlagC : 0));
    return table;
}();
// The index of carryTbl for an 8-bit (16-bit) operation.
constexpr unsigned Carries8(unsigned x, unsigned y, unsigned w) {
    return ((x ^ y ^ w) >> kCarryShift8) & 0x1F;
}
constexpr unsigned Carries16(uint32_t x, uint32_t y, uint32_t w) {
    return ((x ^ y ^ w) >> kCarryShift16) & 0x1F;
}
// S, Z, H, P/V and N after INC and DEC, by the result: H when the low nibble
// wrapped (0 after INC, F after DEC), P/V when the sign flipped towards 0x80
// (INC) or 0x7F (DEC).
inline constexpr auto incTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int r = 0; r < 256; ++r)
        table[r] = static_cast<uint8_t>(szTbl[r] | ((r & 0x0F) == 0 ? kFlagH : 0) |
                                        (r == 0x80 ? kFlagV : 0));
    return table;
}();
inline constexpr auto decTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int r = 0; r < 256; ++r)
        table[r] = static_cast<uint8_t>(szTbl[r] | ((r & 0x0F) == 0x0F ? kFlagH : 0) |
                                        (r == 0x7F ? kFlagV : 0) | kFlagN);
    return table;
}();

// DAA as the Z80 computes it for every accumulator and every combination of
// C, H and N (the correction is 0x06 for a low nibble above 9 or H, 0x60 for
// a value above 0x99 or C; subtracted after a subtraction; the new carry is
// C or a value above 0x99; the new H is the carry or borrow of bit 3). Index:
// A | C << 8 | H << 9 | N << 10. Entry: the new A | (the new C and H as F
// bits) << 8; S, Z and P/V follow from the new A, N is unchanged.
inline constexpr auto daaTbl = [] {
    std::array<uint16_t, 2048> table{};
    for (int index = 0; index < 2048; ++index) {
        const int a = index & 0xFF, c = (index >> 8) & 1, h = (index >> 9) & 1,
                  n = (index >> 10) & 1;
        const int low = a & 0x0F;
        int correction = 0;
        int carry = c;
        if (h || low > 9) correction |= 0x06;
        if (c || a > 0x99) {
            correction |= 0x60;
            carry = 1;
        }
        int result, half;
        if (n) {
            result = (a - correction) & 0xFF;
            half = h && low < 6;
        } else {
            result = (a + correction) & 0xFF;
            half = low > 9;
        }
        const unsigned flags = (carry ? kFlagC : 0) | (half ? kFlagH : 0);
        table[index] = static_cast<uint16_t>(result | flags << 8);
    }
    return table;
}();

} // namespace z80
