// Switching models on a running machine, as the model command does: the ROMs
// are reloaded and the new model starts from its own reset.
#include "tests/support/Machine.h"

#include "machine/mem.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

// True when the page holds the image, give or take the few bytes that the
// Interface 1 start-up patches with its RS232 traps.
bool PageHoldsFile(int page, const std::string& path) {
    const std::vector<unsigned char> image = ReadFile(path);
    size_t differences = 0;
    for (size_t i = 0; i < image.size(); ++i)
        differences += image[i] != RealMemory[page][i];
    return differences <= 8;
}

TEST(ModelSwitch, FromThe48KToThePlus3AndBack) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    QELO_REQUIRE_ROM(if1, "if1.rom");
    QELO_REQUIRE_ROM(plus3, "pl3-2.rom");
    Machine m({"-L", OriginalRomDir(), "--if1", "on", "--mf128", "on"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 600)) << Machine::ScreenText();
    EXPECT_TRUE(PageHoldsFile(2, if1));

    ASSERT_EQ(SelectModel(3, 1), 0);
    EXPECT_TRUE(PageHoldsFile(2, plus3));
    // Interface 1 and Multiface stay switched on but keep off the +3.
    EXPECT_TRUE(m.conf().if1 && m.conf().mf128);
    ASSERT_TRUE(m.RunUntilText("48 BASIC", 600)) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains("©1982, 1986, 1987 Amstrad Plc.")) << Machine::ScreenText();

    ASSERT_EQ(SelectModel(48, 1), 0);
    EXPECT_TRUE(PageHoldsFile(2, if1));
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 600)) << Machine::ScreenText();
}

TEST(ModelSwitch, FromThe48KToThe128K) {
    QELO_REQUIRE_ROM(rom, "128-0.rom");
    Machine m({"-L", OriginalRomDir(), "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", 600)) << Machine::ScreenText();
    EXPECT_EQ(SelectModel(48, 1), -1); // already running
    ASSERT_EQ(SelectModel(128, 1), 0);
    EXPECT_EQ(BasicRom, 1);
    ASSERT_TRUE(m.RunUntilText("Tape Tester", 600)) << Machine::ScreenText();
}

} // namespace
} // namespace qelo::test
