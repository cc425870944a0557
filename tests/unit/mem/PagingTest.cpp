// The page pool, the slot map and the model switch.
#include "tests/support/spies/PoolFixture.h"

#include "machine/cpu.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

using Paging = PoolFixture;

// The map lists the page in each slot from 0 to 3. RAM bank n sits in page n + 4, so banks 5, 2
// and 0 appear as pages 9, 6 and 4.
TEST_F(Paging, PowerOnMapIsRom0Bank5Bank2Bank0) {
    Boot(48);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    EXPECT_TRUE(MapConsistent());
}

TEST_F(Paging, ReadsGoThroughTheSlotOfTheAddress) {
    Boot(48);
    // The top two address bits pick the slot and the low fourteen the offset: 0x5234 is slot 1,
    // offset 0x1234, in page 9; 0xFFFF is slot 3, offset 0x3FFF, in page 4.
    RealMemory[9][0x1234] = 0xAB;
    RealMemory[4][0x3FFF] = 0xCD;
    EXPECT_EQ(ReadByte(0x5234), 0xAB);
    EXPECT_EQ(ReadByte(0xFFFF), 0xCD);
}

TEST_F(Paging, SecondInitMemoryIsRefusedAndKeepsThePool) {
    Boot(48);
    // The page pointers are compared, not the bytes, so a pool allocated anew would show even with
    // equal contents.
    uint8_t* before[kNumPages];
    std::copy(std::begin(RealMemory), std::end(RealMemory), before);
    InitMemory();
    EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(3): attempt to re-initialise memory (failed)"}));
    EXPECT_TRUE(std::equal(std::begin(RealMemory), std::end(RealMemory), before));
}

TEST_F(Paging, PageInKeepsRamAwayFromSlot0ExceptOnThePlus3) {
    // slot0 is the page expected in slot 0 after the call. It stays 0, as booted, when the call is
    // refused or aims at another slot. Pages 5 and 11 are RAM and get the warning on models 48 and
    // 128, while model 3 accepts page 5 there.
    struct Case {
        int model, slot, page;
        bool warned;
        int slot0;
    } cases[] = {
        {48, 0, 5, true, 0},  {128, 0, 5, true, 0},  {128, 0, 11, true, 0}, {3, 0, 5, false, 5},
        {48, 0, 2, false, 2}, {128, 0, 1, false, 1}, {48, 1, 5, false, 0},  {128, 3, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << " PageIn(" << c.slot << ", " << c.page << ")");
        Boot(c.model);
        PageIn(c.slot, c.page);
        if (c.warned)
            EXPECT_EQ(spy::Messages(),
                      (Lines{"OrvMesg(1): attempt to page RAM in at 0x0000 (ignored)"}));
        else
            EXPECT_EQ(spy::Messages(), (Lines{}));
        EXPECT_EQ(RealPageNumbers[0], c.slot0);
        if (c.slot != 0 && !c.warned) {
            EXPECT_EQ(RealPageNumbers[c.slot], c.page);
        }
        EXPECT_TRUE(MapConsistent());
        // The first byte of a page is expected to hold that page's number, so this read proves
        // that the memory seen by the processor follows the slot map.
        EXPECT_EQ(ReadByte(static_cast<uint16_t>(c.slot * 0x4000)), RealPageNumbers[c.slot]);
    }
}

TEST_F(Paging, Plus3RomAtSlot0RestoresTheNormalLayout) {
    Boot(3);
    for (int slot = 0; slot < 4; ++slot)
        PageIn(slot, 8 + slot); // an all-RAM layout
    // The latch must be set before the ROM is paged in, since slot 3 is rebuilt from it: bank 3
    // gives page 7, while slots 1 and 2 go back to 9 and 6.
    Last0x7FFD = 3;
    PageIn(0, 1);
    EXPECT_EQ(Map(), (std::vector<int>{1, 9, 6, 7}));
    EXPECT_TRUE(MapConsistent());
}

// The latch names bank 3 here too, yet slot 3 keeps page 11: on this model PageIn changes just the
// slot it is given.
TEST_F(Paging, OtherModelsDoNotRestoreOnRomAtSlot0) {
    Boot(128);
    PageIn(3, 11);
    Last0x7FFD = 3;
    PageIn(0, 1);
    EXPECT_EQ(Map(), (std::vector<int>{1, 9, 6, 11}));
}

TEST_F(Paging, UnknownModelIsRefusedAndChangesNothing) {
    Boot(128);
    // Page 10 differs from the booted page 4, so a remap during the refused switch would show in
    // the map.
    PageIn(3, 10);
    EXPECT_EQ(SelectModel(64, 1), -1);
    EXPECT_EQ(spy::Log(), (Lines{"OrvMesg(3): no such memory model 64"}));
    EXPECT_EQ(conf().machine, 128);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 10}));
}

TEST_F(Paging, SelectingTheRunningModelNeitherResetsNorReloads) {
    Boot(128);
    Cpu.PC = 0x1234;
    PageIn(3, 10);
    // The result is -1 here as well as for an unknown model; what differs is that no message is
    // logged.
    EXPECT_EQ(SelectModel(128, 1), -1);
    EXPECT_EQ(spy::Log(), (Lines{})); // no ROM reload, so no trap patching
    EXPECT_EQ(Cpu.PC, 0x1234);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 10}));
}

TEST_F(Paging, SwitchWithoutResetRemapsAndKeepsRegistersAndLatches) {
    TempDir dir;
    WriteFile(dir.file("a.rom"), std::vector<unsigned char>(16384, 0xA0));
    WriteFile(dir.file("b.rom"), std::vector<unsigned char>(16384, 0xB1));
    Boot(48);
    conf().rom1280 = dir.file("a.rom");
    conf().rom1281 = dir.file("b.rom");
    conf().if1 = conf().mf128 = false;
    Cpu.PC = 0x8000;
    Cpu.SP = 0x7000;
    Last0x7FFD = 0x13;
    // Moves slot 2 off its usual page 6, so the map checked below proves that the switch laid out
    // the slots again.
    PageIn(2, 7);
    EXPECT_EQ(SelectModel(128, 0), 0);
    EXPECT_EQ(conf().machine, 128);
    EXPECT_EQ(BasicRom, 1);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    EXPECT_EQ(Cpu.PC, 0x8000);
    EXPECT_EQ(Cpu.SP, 0x7000);
    // The latch survives but is not replayed: its low three bits name bank 3, page 7, yet slot 3
    // holds page 4.
    EXPECT_EQ(Last0x7FFD, 0x13);
    EXPECT_EQ(RealMemory[0][100], 0xA0);
    EXPECT_EQ(RealMemory[1][100], 0xB1);
    EXPECT_EQ(spy::Calls(), (Lines{"RomsLoaded()"}));
}

TEST_F(Paging, SwitchWithResetResetsTheProcessor) {
    TempDir dir;
    WriteFile(dir.file("p.rom"), std::vector<unsigned char>(16384, 0x33));
    Boot(48);
    // One file serves all four ROMs, as this test needs the loads to succeed but does not look at
    // their contents.
    for (std::string* name : {&conf().rompl30, &conf().rompl31, &conf().rompl32, &conf().rompl33})
        *name = dir.file("p.rom");
    Cpu.PC = 0x8000;
    Cpu.SP = 0x7000;
    Last0x7FFD = 0x13;
    PageIn(2, 7);
    EXPECT_EQ(SelectModel(3, 1), 0);
    EXPECT_EQ(conf().machine, 3);
    EXPECT_EQ(BasicRom, 3);
    EXPECT_EQ(Cpu.PC, 0);
    // The reset clears PC and the latch but leaves SP alone.
    EXPECT_EQ(Cpu.SP, 0x7000);
    EXPECT_EQ(Last0x7FFD, 0);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    EXPECT_TRUE(MapConsistent());
}

TEST_F(Paging, SwitchReportsAFailedImageButStaysOnTheNewModel) {
    Boot(48);
    conf().rom1280 = "/nonexistent/a.rom";
    conf().rom1281 = "/nonexistent/b.rom";
    // Here -1 reports the failed load, not a refused switch: the machine setting has already
    // changed. Callers can't take -1 to mean that the old model still runs.
    EXPECT_EQ(SelectModel(128, 0), -1);
    EXPECT_EQ(conf().machine, 128);
    EXPECT_EQ(spy::Messages().size(), 2u);
}

} // namespace
} // namespace qelo::test
