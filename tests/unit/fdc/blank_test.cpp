// Blank images as qelo-mkdsk makes them: the reader takes them, the login
// classifies them, and they hold what a fresh FORMAT leaves.
#include "peripherals/fdc_blank.h"
#include "tests/unit/fdc/FdcFixture.h"

#include <cerrno>

namespace qelo::test {
namespace {

using BlankDiskTest = FdcTest;

// Each format is written over the previous one's file, then read sector by sector and passed to
// the login hook. Reset gives each round fresh paging, registers and stack.
TEST_F(BlankDiskTest, EveryFormatIsReadAndLoggedIn) {
    struct Case {
        BlankFormat format;
        uint8_t firstId;
        uint8_t login;
    } cases[] = {{BlankFormat::Plus3, 0x01, 0}, {BlankFormat::Data, 0xC1, 2}};
    for (const Case& c : cases) {
        Reset();
        const std::string path = mDir.file("blank.dsk");
        ASSERT_TRUE(WriteBlankDisk(path.c_str(), c.format, true));
        // A 256-byte disk block and 40 track blocks of 256 + 9 * 512 = 4864 bytes: 194816 in all.
        EXPECT_EQ(ReadFile(path).size(), 256u + 40u * (256u + 9u * 512u));
        InsertDisk(path.c_str(), 'A');
        for (int track = 0; track < 40; track++) {
            for (int sector = 0; sector < 9; sector++) {
                uint8_t id = 0;
                ASSERT_EQ(discRW(kDiskRead, track, sector, drives[0], &id), kDiskOk);
                EXPECT_EQ(id, c.firstId + sector);
                // Only the +3 format's very first sector starts with other bytes, the 16 of its
                // specification; the rest of the data is the filler 0xE5.
                const bool spec = c.format == BlankFormat::Plus3 && track == 0 && sector == 0;
                for (int j = spec ? 16 : 0; j < 512; j++)
                    ASSERT_EQ(sbuff[j], 0xE5) << track << "/" << sector << "/" << j;
            }
        }
        uint8_t id;
        // Tracks count from 0, so 40 is the first one past the end.
        EXPECT_EQ(discRW(kDiskRead, 40, 0, drives[0], &id), kDiskNoSector);
        Registers(0, 0, 0, 0, 0);
        CallRom(0x1C80);
        // The login hook leaves the format's class in A and goes on at 0x1CDB instead of returning
        // to the caller.
        EXPECT_EQ(Cpu.A, c.login);
        EXPECT_EQ(Cpu.PC, 0x1CDB);
    }
}

TEST_F(BlankDiskTest, ThePlus3FormatCarriesItsSpecification) {
    const std::vector<uint8_t> image = BlankDiskImage(BlankFormat::Plus3);
    const uint8_t spec[16] = {0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52, 0, 0, 0, 0, 0, 0};
    // 256 bytes of disk block and 256 of track block come first, so 512 is track 0's first data
    // byte.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 512, image.begin() + 528),
              std::vector<uint8_t>(spec, spec + 16));
    // Not a boot disk: the sector's sum must not end in 3.
    int sum = 0;
    for (int j = 0; j < 512; j++)
        sum += image[512 + j];
    EXPECT_NE(sum & 0xFF, 3);
}

TEST_F(BlankDiskTest, TheDataFormatIsInterleaved) {
    const std::vector<uint8_t> image = BlankDiskImage(BlankFormat::Data);
    // Consecutive IDs lie two entries apart and the later ones fill the gaps: 0xC2 is third, 0xC6
    // second.
    const uint8_t order[9] = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};
    for (int track : {0, 39})
        for (int s = 0; s < 9; s++) {
            const uint8_t* entry = image.data() + 256 + track * 4864 + 24 + 8 * s;
            EXPECT_EQ(entry[0], track);
            EXPECT_EQ(entry[1], 0);
            EXPECT_EQ(entry[2], order[s]);
            EXPECT_EQ(entry[3], 2);
        }
}

TEST_F(BlankDiskTest, AnExistingFileIsKeptUnlessOverwriting) {
    const std::string path = mDir.file("keep.dsk");
    WriteFile(path, {1, 2, 3});
    // Cleared first, so that EEXIST can only come from the refused call.
    errno = 0;
    EXPECT_FALSE(WriteBlankDisk(path.c_str(), BlankFormat::Plus3, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(WriteBlankDisk(path.c_str(), BlankFormat::Data, true));
    EXPECT_EQ(ReadFile(path), BlankDiskImage(BlankFormat::Data));
}

} // namespace
} // namespace qelo::test
