// The flag tables: the eight-entry tables the core is defined by, and those derived
// from them that the instructions use, checked against them exhaustively.
#include "z80/flags.h"

#include <gtest/gtest.h>

namespace z80 {
namespace {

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
        {0x7F, 0, kFlagH | kFlagV | kFlagN},
        {0xFF, kFlagS, kFlagS | kFlagH | kFlagN},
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
