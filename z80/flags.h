// Flag tables of the Z80 core. Part of the processor area: only the
// instruction decoders (included into emul.cpp) and the processor's tests use
// them.
//
// The arithmetic instructions take H and P/V from four 8-entry tables through
// one packed index instead of bit logic: for a bit position k of the first
// operand x, the second operand y and the untruncated result r the index is
// 4 * x[k] + 2 * y[k] + r[k]. Because r[k] already contains the carry coming
// into bit k, the carry (borrow) out of bit k and the signed overflow follow
// from these three bits alone, which is why the same tables serve ADC and SBC.
// H uses k = 3 (11 for 16-bit), P/V k = 7 (15). The entries are the truth
// tables of a full adder's carry out and of two's complement overflow.
#pragma once

#include <array>
#include <cstdint>

namespace z80 {

// Carry out of bit k of x + y.
inline constexpr int halfCarryTbl[8] = {0, 0, 1, 0, 1, 0, 1, 1};
// Borrow out of bit k of x - y.
inline constexpr int subHalfCarryTbl[8] = {0, 1, 1, 1, 0, 0, 0, 1};
// x + y: both operands have one sign and the result the other.
inline constexpr int overflowTbl[8] = {0, 1, 0, 0, 0, 0, 1, 0};
// x - y: the operands' signs differ and the result's sign is not x's.
inline constexpr int subOverflowTbl[8] = {0, 0, 0, 1, 1, 0, 0, 0};

// Entry n is 1 when n has an even number of set bits (P/V of the logical
// operations, rotates, shifts, DAA, IN r,(C), RRD and RLD).
inline constexpr auto parityTbl = [] {
    std::array<int, 256> table{};
    for (int n = 0; n < 256; ++n) {
        int bits = 0;
        for (int b = 0; b < 8; ++b)
            bits += (n >> b) & 1;
        table[n] = (bits & 1) ? 0 : 1;
    }
    return table;
}();

// The packed index of 8-bit arithmetic: bits 0..2 select the half-carry entry
// (bit 3 of x, y, r), bits 4..6 the overflow entry (bit 7 of x, y, r).
constexpr int PackedIndex8(unsigned x, unsigned y, unsigned r) {
    return static_cast<int>(((x & 0x88) >> 1) | ((y & 0x88) >> 2) | ((r >> 3) & 0x11));
}
// The same for 16-bit arithmetic: bits 11 and 15.
constexpr int PackedIndex16(uint32_t x, uint32_t y, uint32_t r) {
    return static_cast<int>(((x >> 9) & 0x44) | ((y >> 10) & 0x22) | ((r >> 11) & 0x11));
}

// DAA as the Z80 computes it for every accumulator and every combination of
// C, H and N (the correction is 0x06 for a low nibble above 9 or H, 0x60 for
// a value above 0x99 or C; subtracted after a subtraction; the new carry is
// C or a value above 0x99; the new H is the carry or borrow of bit 3). Index:
// A | C << 8 | H << 9 | N << 10. Entry: the new A | new C << 8 | new H << 9;
// S, Z and P/V follow from the new A, N is unchanged.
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
        table[index] = static_cast<uint16_t>(result | carry << 8 | half << 9);
    }
    return table;
}();

} // namespace z80
