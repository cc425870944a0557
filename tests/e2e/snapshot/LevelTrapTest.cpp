// A converted multiload game loads its level with ED FB: the level lands at
// HL (on the screen here, so the display learns of it) and the program goes
// on after the two trap bytes with its registers as they were.
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "tests/support/Machine.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace qelo::test {
namespace {

TEST(LevelTrap, LoadsTheLevelNamedAfterTheSnapshotAndGoesOn) {
    TempDir work;
    Machine m({"--if1", "false"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunFrames(100)); // past the ROM's start-up
    WriteFile(work.file("game2.dat"), {0xAA, 0x55, 0xAA, 0x55});
    // The snapshot this game came in; levels are found beside it.
    std::string name = work.file("game.z80");
    ASSERT_EQ(WriteZ80File(name.c_str()), 0);
    ASSERT_EQ(ReadSnapshot(name.data()), 0);
    ASSERT_STREQ(LastSnapshotName, name.c_str());

    // di; ld a,2; ld hl,0x4000; ED FB; ld b,a; jr $
    const uint8_t code[] = {0xF3, 0x3E, 0x02, 0x21, 0x00, 0x40, 0xED, 0xFB, 0x47, 0x18, 0xFE};
    for (size_t i = 0; i < sizeof code; ++i)
        WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    Cpu.PC = 0x8000;
    ASSERT_TRUE(m.RunUntilPc(0x8009, 5));
    EXPECT_EQ(Cpu.B, 2);
    EXPECT_EQ(Cpu.HL, 0x4000);
    EXPECT_EQ(ReadByte(0x4000), 0xAA);
    EXPECT_EQ(ReadByte(0x4003), 0x55);
    EXPECT_EQ(ReadByte(0x4004), 0x00);
}

} // namespace
} // namespace qelo::test
