// The multiload level trap and screen dumps.
#include "tests/unit/snapshot/SnapshotFixture.h"

namespace qelo::test {
namespace {

using Levels = SnapshotTest;

// Everything from the last dot on is replaced by the level in plain decimal and .dat, so a.b.c at
// level 0 gives a.b0.dat. A dot in a folder name does not count: dir.d/game has none to replace,
// and the level is appended.
TEST(LevelName, TheLastDotGivesWayToTheLevel) {
    struct Case {
        std::string snapshot;
        int level;
        std::string file;
    } cases[] = {
        {"game.sna", 3, "game3.dat"},
        {"levels.sna", 1, "levels1.dat"},
        {"", 1, "1.dat"},
        {"noext", 255, "noext255.dat"},
        {"a.b.c", 0, "a.b0.dat"},
        {"/x/game.z80", 12, "/x/game12.dat"},
        {"dir.d/game", 4, "dir.d/game4.dat"},
    };
    for (const Case& c : cases) {
        char out[kLastSnapshotNameSize];
        ASSERT_TRUE(LevelFileName(out, sizeof out, c.snapshot.c_str(), c.level)) << c.snapshot;
        EXPECT_EQ(std::string(out), c.file);
    }
}

TEST(LevelName, ANameThatDoesNotFitIsRefused) {
    char out[kLastSnapshotNameSize];
    // 250 characters and "7.dat" are 255: they fit; one more does not.
    EXPECT_TRUE(LevelFileName(out, sizeof out, (std::string(250, 'x') + ".sna").c_str(), 7));
    // The second digit of the level makes 256 characters, which leaves no room for the closing
    // zero.
    EXPECT_FALSE(LevelFileName(out, sizeof out, (std::string(250, 'x') + ".sna").c_str(), 17));
    EXPECT_FALSE(LevelFileName(out, sizeof out, std::string(255, 'x').c_str(), 1));
}

TEST_F(Levels, LoadsTheLevelAtHlThroughTheWriteRule) {
    Boot(48);
    const std::string snapshot = File("game.sna");
    strcpy(LastSnapshotName, snapshot.c_str());
    WriteFile(File("game3.dat"), {1, 2, 3, 4});
    Cpu.A = 3;
    Cpu.HL = 0x57FE; // the last two bitmap bytes and the first attributes
    const z80::Registers before = Cpu;
    LevelLoaderTrap();
    EXPECT_EQ(ReadByte(0x57FE), 1);
    EXPECT_EQ(ReadByte(0x5801), 4);
    EXPECT_EQ(spy::Messages(), Lines{});
    // The offsets count from 0x4000. The two attribute bytes recolour cells 0 and 1, so all eight
    // pixel rows of these are redrawn, 0000 to 0701; the two bitmap bytes need only 17fe-17ff.
    EXPECT_EQ(spy::Calls(),
              (Lines{"Draw(0000-0001,0100-0101,0200-0201,0300-0301,0400-0401,0500-0501,"
                     "0600-0601,0700-0701,17fe-17ff)"}));
    // The trap must hand back every register as it was, HL and A included.
    EXPECT_EQ(memcmp(&Cpu, &before, sizeof Cpu), 0);
}

TEST_F(Levels, StopsAtTheTopOfMemory) {
    Boot(48);
    strcpy(LastSnapshotName, File("game.sna").c_str());
    WriteFile(File("game1.dat"), Bytes(100, 0x5A));
    // A zero here makes a wrap visible, as the file holds nothing but 0x5A.
    RealMemory[0][0] = 0x00;
    Cpu.A = 1;
    // From here 16 bytes fit, so the other 84 of the file are dropped.
    Cpu.HL = 0xFFF0;
    LevelLoaderTrap();
    EXPECT_EQ(ReadByte(0xFFF0), 0x5A);
    EXPECT_EQ(ReadByte(0xFFFF), 0x5A);
    EXPECT_EQ(RealMemory[0][0], 0x00); // nothing wraps to 0x0000
    EXPECT_EQ(ReadByte(0x4000), 0x00); // nor goes on elsewhere
}

// The start address decides for the whole load. From 0x3FF8 the last two of the ten bytes would
// land in RAM at 0x4000, yet they are not written either.
TEST_F(Levels, RomIsRefusedWithoutReading) {
    Boot(48);
    strcpy(LastSnapshotName, File("game.sna").c_str());
    WriteFile(File("game1.dat"), Bytes(10, 0x5A));
    Cpu.A = 1;
    Cpu.HL = 0x3FF8;
    LevelLoaderTrap();
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(1): attempt to read multiload overlay into ROM - ignored"});
    EXPECT_EQ(ReadByte(0x4000), 0x00);
}

TEST_F(Levels, MissingLevelIsReported) {
    Boot(48);
    strcpy(LastSnapshotName, File("game.sna").c_str());
    Cpu.A = 2;
    Cpu.HL = 0x8000;
    LevelLoaderTrap();
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(2): warning: couldn't find level <" + File("game2.dat") + ">"});
}

TEST_F(Levels, OverlongNameIsReported) {
    Boot(48);
    // These 254 characters fit LastSnapshotName, but 2.dat would make 259. The message quotes the
    // snapshot name, as no level name could be formed.
    const std::string name = "/" + std::string(253, 'x');
    strcpy(LastSnapshotName, name.c_str());
    Cpu.A = 2;
    Cpu.HL = 0x8000;
    LevelLoaderTrap();
    EXPECT_EQ(spy::Messages(), Lines{"OrvMesg(3): level file name for <" + name + "> is too long"});
}

using ScreenDump = SnapshotTest;

// Bit 3 of port 0x7FFD picks the shown screen: clear is bank 5, page 9 here, and set is bank 7,
// page 11. The bank at 0xC000 has no say, as 0x08 and 0x0F give the same page.
TEST_F(ScreenDump, HoldsTheShownScreen) {
    struct Case {
        int model;
        uint8_t paging;
        int page;
    } cases[] = {{48, 0x00, 9}, {128, 0x00, 9}, {128, 0x08, 11}, {128, 0x0F, 11}, {3, 0x08, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << static_cast<int>(c.paging));
        Boot(c.model);
        FillState(c.paging + 1u);
        // The port comes after the fill, so that the paging of the case is in force for the dump.
        OutByte(0x7FFD, c.paging);
        const std::string path = File("screen.scr");
        ASSERT_EQ(WriteScreenDump(path.c_str()), 0);
        // A screen is 6144 bitmap bytes and 768 attributes, 6912 in all.
        EXPECT_EQ(ReadFile(path), Bytes(RealMemory[c.page], RealMemory[c.page] + 6912));
    }
}

TEST_F(ScreenDump, UnopenableFileIsReported) {
    Boot(48);
    // An empty name gives the scratch folder itself, which exists but cannot be written as a file.
    const std::string dir = File("");
    EXPECT_EQ(WriteScreenDump(dir.c_str()), -1);
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(3): <" + dir + "> is not a regular file, nothing written"});
}

} // namespace
} // namespace qelo::test
