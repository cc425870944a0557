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

// The flags' bits in F. Bits 5 and 3 are not modelled.
inline constexpr unsigned kFlagS = 0x80, kFlagZ = 0x40, kFlagH = 0x10, kFlagV = 0x04, kFlagN = 0x02,
                          kFlagC = 0x01;

// Tables derived from the ones above at compile time, so that an instruction
// takes its flags as F bits in one lookup:
// S and Z of a result byte; the same with P/V as its parity.
inline constexpr auto szTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n)
        table[n] = static_cast<uint8_t>((n & 0x80 ? kFlagS : 0) | (n == 0 ? kFlagZ : 0));
    return table;
}();
inline constexpr auto szpTbl = [] {
    std::array<uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n)
        table[n] = static_cast<uint8_t>(szTbl[n] | (parityTbl[n] ? kFlagV : 0));
    return table;
}();
// H and P/V by the packed index (PackedIndex8 or PackedIndex16), for
// additions and subtractions.
constexpr std::array<uint8_t, 128> HvTable(const int (&half)[8], const int (&overflow)[8]) {
    std::array<uint8_t, 128> table{};
    for (int idx = 0; idx < 128; ++idx)
        table[idx] = static_cast<uint8_t>((half[idx & 7] ? kFlagH : 0) |
                                          (overflow[(idx >> 4) & 7] ? kFlagV : 0));
    return table;
}
inline constexpr auto hvAddTbl = HvTable(halfCarryTbl, overflowTbl);
inline constexpr auto hvSubTbl = HvTable(subHalfCarryTbl, subOverflowTbl);

// H, P/V and C of an addition or subtraction in one lookup. With x and y the
// operands and w the untruncated result, k = x ^ y ^ w holds in each bit the
// carry (borrow) into it, so bits 4..8 of k (12..16 at 16 bits) decide the
// three flags: the carry into bit 4 is H, a carry into the sign bit that
// differs from the carry out of it is P/V, the carry out is C. The unit
// tests check it against the packed-index tables for every pair of operands.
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
