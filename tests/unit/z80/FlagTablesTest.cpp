// The processor's flag tables against the definition of the flags by
// eight-entry truth tables: for a bit position k of the first operand x, the
// second operand y and the untruncated result r the index is
// 4 * x[k] + 2 * y[k] + r[k]. Because r[k] already contains the carry coming
// into bit k, the carry (borrow) out of bit k and the signed overflow follow
// from these three bits alone, which is why the same tables serve ADC and SBC.
// H uses k = 3 (11 for 16-bit), P/V k = 7 (15).
#include "z80/flags.h"

#include <gtest/gtest.h>

namespace z80 {
namespace {

// Carry out of bit k of x + y.
constexpr int halfCarryTbl[8] = {0, 0, 1, 0, 1, 0, 1, 1};
// Borrow out of bit k of x - y.
constexpr int subHalfCarryTbl[8] = {0, 1, 1, 1, 0, 0, 0, 1};
// x + y: both operands have one sign and the result the other.
constexpr int overflowTbl[8] = {0, 1, 0, 0, 0, 0, 1, 0};
// x - y: the operands' signs differ and the result's sign is not x's.
constexpr int subOverflowTbl[8] = {0, 0, 0, 1, 1, 0, 0, 0};

// Entry n is 1 when n has an even number of set bits (P/V of the logical
// operations, rotates, shifts, DAA, IN r,(C), RRD and RLD).
constexpr auto parityTbl = [] {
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

// H and P/V by the packed index (PackedIndex8 or PackedIndex16), for
// additions and subtractions.
constexpr std::array<uint8_t, 128> HvTable(const int (&half)[8], const int (&overflow)[8]) {
    std::array<uint8_t, 128> table{};
    for (int idx = 0; idx < 128; ++idx)
        table[idx] = static_cast<uint8_t>((half[idx & 7] ? kFlagH : 0) |
                                          (overflow[(idx >> 4) & 7] ? kFlagV : 0));
    return table;
}
constexpr auto hvAddTbl = HvTable(halfCarryTbl, overflowTbl);
constexpr auto hvSubTbl = HvTable(subHalfCarryTbl, subOverflowTbl);

TEST(FlagTables, ParityOfTheByte) {
    EXPECT_EQ(parityTbl[0x00], 1);
    EXPECT_EQ(parityTbl[0x01], 0);
    EXPECT_EQ(parityTbl[0xFF], 1);
    EXPECT_EQ(parityTbl[0x81], 1);
    EXPECT_EQ(parityTbl[0x07], 0);
}

// The one lookup by the carries gives what the packed index gives, for every
// 8-bit addition and subtraction with and without carry in.
TEST(FlagTables, CarriesDecideHalfCarryOverflowAndCarry8) {
    for (unsigned x = 0; x < 256; ++x)
        for (unsigned y = 0; y < 256; ++y)
            for (unsigned carryIn = 0; carryIn < 2; ++carryIn) {
                const unsigned sum = x + y + carryIn, difference = x - y - carryIn;
                ASSERT_EQ(carryTbl[Carries8(x, y, sum)],
                          hvAddTbl[PackedIndex8(x, y, sum)] | ((sum >> 8) & 1))
                    << x << "+" << y << "+" << carryIn;
                ASSERT_EQ(carryTbl[Carries8(x, y, difference)],
                          hvSubTbl[PackedIndex8(x, y, difference)] | ((difference >> 8) & 1))
                    << x << "-" << y << "-" << carryIn;
            }
}

// The same at 16 bits, over operands whose bits 8..15 take every value and
// whose low bytes are the ones that decide a carry into bit 8.
TEST(FlagTables, CarriesDecideHalfCarryOverflowAndCarry16) {
    const unsigned lows[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (unsigned xh = 0; xh < 256; ++xh)
        for (unsigned yh = 0; yh < 256; ++yh)
            for (unsigned xl : lows)
                for (unsigned yl : lows)
                    for (unsigned carryIn = 0; carryIn < 2; ++carryIn) {
                        const uint32_t x = xh << 8 | xl, y = yh << 8 | yl;
                        const uint32_t sum = x + y + carryIn, difference = x - y - carryIn;
                        ASSERT_EQ(carryTbl[Carries16(x, y, sum)],
                                  hvAddTbl[PackedIndex16(x, y, sum)] | ((sum >> 16) & 1));
                        ASSERT_EQ(carryTbl[Carries16(x, y, difference)],
                                  hvSubTbl[PackedIndex16(x, y, difference)] |
                                      ((difference >> 16) & 1));
                    }
}

TEST(FlagTables, IncrementAndDecrement) {
    struct Row {
        int result;
        unsigned inc, dec;
    } rows[] = {
        {0x00, kFlagZ | kFlagH, kFlagZ | kFlagN},
        {0x80, kFlagS | kFlagH | kFlagV, kFlagS | kFlagN},
        {0x7F, kFlag5 | kFlag3, kFlag5 | kFlagH | kFlag3 | kFlagV | kFlagN},
        {0xFF, kFlagS | kFlag5 | kFlag3, kFlagS | kFlag5 | kFlagH | kFlag3 | kFlagN},
        {0x10, kFlagH, kFlagN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(incTbl[row.result], row.inc) << row.result;
        EXPECT_EQ(decTbl[row.result], row.dec) << row.result;
    }
}

TEST(FlagTables, DaaCases) {
    struct Row {
        int a, c, h, n;
        int result;
        unsigned flags; // C and H of the entry
    } rows[] = {
        {0x12, 0, 1, 0, 0x18, 0},               // after ADD A,9 on 9
        {0x9A, 0, 0, 0, 0x00, kFlagC | kFlagH}, // 9A + 66
        {0x0E, 0, 1, 1, 0x08, 0},               // after SUB 7 on 15
        {0x9A, 0, 0, 1, 0x34, kFlagC},          // not BCD after a subtraction
        {0x03, 0, 1, 1, 0xFD, kFlagH},          // borrow from bit 4
        {0x9B, 0, 1, 0, 0x01, kFlagC | kFlagH}, // upper 9, lower above 9, H
    };
    for (const Row& row : rows) {
        const unsigned entry = daaTbl[row.a | row.c << 8 | row.h << 9 | row.n << 10];
        EXPECT_EQ(entry & 0xFF, unsigned(row.result)) << row.a;
        EXPECT_EQ(entry >> 8, row.flags) << row.a;
    }
}

} // namespace
} // namespace z80
