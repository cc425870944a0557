// The Multiface 128 comes up on the NMI over a running 48K and goes away
// again, through the NMI hook and its paging ports.
#include "tests/support/Machine.h"

#include "machine/cpu.h"
#include "machine/mem.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

TEST(Multiface, NmiShowsItsMenuAndReturnsToTheProgram) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    QELO_REQUIRE_ROM(mf, "mf128.rom");
    Machine m({"--rom48", rom, "--if1", "off", "--mf128", "on", "--mf128Rom", mf});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 600)) << Machine::ScreenText();
    Z80_NMI();
    m.Step(); // the fetch from 0x0066 pages the Multiface ROM in
    EXPECT_EQ(RealPageNumbers[0], 3);
    ASSERT_TRUE(m.RunUntilText("MULTIFACE 128  Version 87.2", 100)) << Machine::ScreenText();
    EXPECT_EQ(Machine::ScreenRow(22), "exitreturnsavetoolprintjump     ");
    ASSERT_TRUE(m.Tap({Key::R})); // return to the program
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 100)) << Machine::ScreenText();
    ASSERT_TRUE(m.RunFrames(50)); // the Multiface pages itself out through port 0x3F
    EXPECT_EQ(RealPageNumbers[0], 0);
    ASSERT_TRUE(m.Type("p7\n")); // and the program goes on: PRINT 7
    ASSERT_TRUE(m.RunUntilText("0 OK, 0:1", 100)) << Machine::ScreenText();
    EXPECT_EQ(Machine::ScreenRow(0), "7" + std::string(31, ' ')) << Machine::ScreenText();
}

} // namespace
} // namespace qelo::test
