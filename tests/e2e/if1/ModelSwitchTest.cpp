// A model switch reloads the Interface 1 ROM image; its RS232 traps must be
// put back into the fresh image, or RS232 would silently stop reaching
// standard input and output after F9.
#include "If1Machine.h"

#include "machine/mem.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

// Edition 2 of the Interface 1 ROM: input and output trap sites.
constexpr uint16_t kInputTrap = 0x0B98, kOutputTrap = 0x0D07;

bool Patched() {
    const uint8_t* rom = RealMemory[2];
    return rom[kInputTrap] == 0xED && rom[kInputTrap + 1] == 0xFE && rom[kOutputTrap] == 0xED &&
           rom[kOutputTrap + 1] == 0xFF;
}

TEST(If1ModelSwitch, TheRs232TrapsSurviveAReloadOfTheRom) {
    const If1Setup setup{48, "if1.rom", "48K"};
    const std::vector<std::string> none;
    QELO_REQUIRE_IF1_ROMS(args, setup, none);
    QELO_REQUIRE_ROM(rom1280, "128-0.rom");
    QELO_REQUIRE_ROM(rom1281, "128-1.rom");
    args.insert(args.end(),
                {"--rom1280", OriginalRom("128-0.rom"), "--rom1281", OriginalRom("128-1.rom")});
    If1Machine m(setup, args);
    ASSERT_TRUE(m.machine().Start());
    ASSERT_TRUE(Patched());
    ASSERT_EQ(SelectModel(128, 1), 0);
    EXPECT_TRUE(Patched());
    ASSERT_EQ(SelectModel(48, 1), 0);
    EXPECT_TRUE(Patched());
}

} // namespace
} // namespace qelo::test
