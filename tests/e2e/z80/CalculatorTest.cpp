// The processor running the original 48K ROM's floating-point calculator:
// expressions typed at the prompt print what the real Spectrum prints. The
// calculator exercises most of the instruction set (the alternate registers,
// block moves, rotates through carry, index registers, RST and the stack), so
// a wrong flag or a lost carry anywhere shows in the digits.
#include "tests/support/Machine.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

struct Expression {
    const char* name;
    const char* keys;    // typed in K mode: P is PRINT
    const char* printed; // the first screen row afterwards
};

class Calculator : public testing::TestWithParam<Expression> {};

TEST_P(Calculator, PrintsWhatTheSpectrumPrints) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    Machine m({"--rom48", rom, "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 600)) << Machine::ScreenText();
    ASSERT_TRUE(m.Type(GetParam().keys));
    ASSERT_TRUE(m.RunUntilText("0 OK, 0:1", 200)) << Machine::ScreenText();
    std::string expected = GetParam().printed;
    expected.resize(32, ' ');
    EXPECT_EQ(Machine::ScreenRow(0), expected) << Machine::ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Expressions, Calculator,
                         testing::Values(Expression{"OneThird", "p1/3\n", "0.33333333"},
                                         Expression{"TwentyTwoSevenths", "p22/7\n", "3.1428571"},
                                         Expression{"Negative", "p2/3-1\n", "-0.33333333"},
                                         Expression{"LargeProduct", "p123456*789\n", "97406784"},
                                         Expression{"Brackets", "p(1+2)*3\n", "9"},
                                         Expression{"Half", "p-7/2\n", "-3.5"},
                                         Expression{"Exponent", "p1e10\n", "1E+10"}),
                         [](const testing::TestParamInfo<Expression>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qelo::test
