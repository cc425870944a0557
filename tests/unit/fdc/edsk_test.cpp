// Extended DSK images: tracks of different sizes, tracks left unformatted,
// sectors of their own stored lengths, read and written like the standard
// ones; libdsk's dsktrans as a second writer of the format; and the images
// refused with the reason why the +3 drive cannot use them.
#include "peripherals/fdc_blank.h"
#include "tests/unit/fdc/FdcFixture.h"

#include <cstdlib>

namespace qelo::test {
namespace {

using EdskTest = FdcTest;

// The IDs stand on the track in the order 1, 6, 2, 7 and so on, while Read is asked for sectors 0
// to 8 and must come back with IDs 1 to 9. A sector is therefore found by its ID: sector 1 means
// ID 2, which is the third one stored.
TEST_F(EdskTest, TracksOfDifferentSizesReadEverySector) {
    DskLayout layout;
    layout.ids = {1, 6, 2, 7, 3, 8, 4, 9, 5};
    // The paddings are multiples of 256 because the size table of an extended image counts track
    // lengths in units of 256 bytes.
    for (size_t padding : {256u, 768u, 4096u}) {
        SCOPED_TRACE(padding);
        InsertDisk(Image("x.dsk", ToExtended(MakeDsk(layout), padding, true)).c_str(), 'A');
        for (int track = 0; track < 39; track++)
            for (int sector = 0; sector < 9; sector++) {
                uint8_t id = 0;
                ASSERT_EQ(Read(track, sector, &id), kDiskOk) << track << "/" << sector;
                EXPECT_EQ(id, sector + 1);
                EXPECT_TRUE(SbuffHolds(track, id, 512)) << track << "/" << sector;
            }
        // The last track is not formatted: no sector there.
        EXPECT_EQ(Read(39, 0), kDiskNoAddressMark);
    }
}

TEST_F(EdskTest, AWriteLandsInItsSectorOnly) {
    DskLayout layout;
    const std::vector<uint8_t> before = ToExtended(MakeDsk(layout), 512);
    const std::string path = Image("w.dsk", before);
    InsertDisk(path.c_str(), 'A');
    for (int i = 0; i < kWriteBufferSize; i++)
        wbuff[i] = static_cast<uint8_t>(0x5A ^ i);
    ASSERT_EQ(Write(5, 3), kDiskOk);
    const std::vector<uint8_t> after = ReadFile(path);
    ASSERT_EQ(after.size(), before.size());
    // Track block 5: past 256 + tracks 0..4 (odd ones 512 bytes longer).
    const size_t track = 256 + 5 * 4864 + 2 * 512;
    // In numbers, track block 5 starts at 256 + 24320 + 1024 = 25600. Its 256-byte header and
    // three sectors of 512 bytes put the written sector at 27392.
    const size_t sector = track + 256 + 3 * 512;
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); i++)
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_TRUE(i >= sector && i < sector + 512) << i;
        }
    // A new byte may happen to equal the pattern byte it replaces, so the count can fall short of
    // 512 and only a lower bound is checked.
    EXPECT_GT(changed, 400u);
    ASSERT_EQ(Read(5, 3), kDiskOk);
    EXPECT_EQ(sbuff[0], 0x5A);
    EXPECT_EQ(sbuff[511], static_cast<uint8_t>(0x5A ^ 511));
}

TEST_F(EdskTest, SectorsOfTheirOwnStoredLength) {
    DskLayout layout;
    layout.tracks = 2;
    std::vector<uint8_t> image = ToExtended(MakeDsk(layout), 0);
    // Sector 1 of track 0 claims 256 stored bytes: the next ones move down.
    uint8_t* info = image.data() + 256;
    // Sector entries are 8 bytes each and start at byte 24 of the track block. Bytes 6 and 7 hold
    // the stored length, low byte first, so 0x00 and 0x01 make 256.
    info[24 + 8 * 0 + 6] = 0x00;
    info[24 + 8 * 0 + 7] = 0x01;
    InsertDisk(Image("short.dsk", image).c_str(), 'A');
    ASSERT_EQ(Read(0, 0), kDiskOk);
    EXPECT_TRUE(SbuffHolds(0, 1, 256));
    EXPECT_EQ(sbuff[256], 0) << "nothing stale past what is stored";
    ASSERT_EQ(Read(0, 1), kDiskOk);
    // The data itself was not moved. Only the claimed length changed, so sector 2 now begins at
    // what was written as byte 256 of sector 1, and the pattern expected is that of ID 1.
    EXPECT_EQ(sbuff[0], Pattern(0, 1, 256)) << "sector 2 starts 256 bytes after sector 1";
}

TEST_F(EdskTest, LibdskImagesReadAsTheStandardOnes) {
    if (std::system("which dsktrans >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dsktrans (libdsk-utils) is not installed";
    // A +3 disk with a file's worth of bytes of our own in its sectors.
    std::vector<uint8_t> disk = BlankDiskImage(BlankFormat::Plus3);
    // The loop starts at track 1, so track 0 keeps what the blank image has there, including the
    // disk specification at offset 512. Each track takes 4864 bytes: a 256-byte header and 9
    // sectors of 512.
    for (int track = 1; track < 40; track++)
        for (int s = 0; s < 9; s++)
            for (int j = 0; j < 512; j++)
                disk[256 + track * 4864 + 256 + s * 512 + j] = Pattern(track, s + 1, j);
    const std::string standard = Image("std.dsk", disk);
    const std::string extended = mDir.file("ext.dsk");
    const int status = std::system(("dsktrans -otype edsk '" + standard + "' '" + extended +
                                    "' >'" + mDir.file("log") + "' 2>&1")
                                       .c_str());
    const std::vector<uint8_t> log = ReadFile(mDir.file("log"));
    ASSERT_EQ(status, 0) << std::string(log.begin(), log.end());
    const std::vector<uint8_t> bytes = ReadFile(extended);
    // The size has to be known before the first 8 bytes are taken, since an empty or tiny output
    // file would make the iterator range invalid.
    ASSERT_GE(bytes.size(), 256u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "EXTENDED");
    EXPECT_EQ(DiskImageProblem(bytes.data(), bytes.size()), "");
    for (int track = 0; track < 40; track += 3)
        for (int sector = 0; sector < 9; sector++) {
            InsertDisk(standard.c_str(), 'A');
            ASSERT_EQ(Read(track, sector), kDiskOk) << track << "/" << sector;
            // Both images are read through the same sbuff, so the first result is copied before
            // the second Read replaces it.
            const std::vector<uint8_t> expected(sbuff, sbuff + 512);
            InsertDisk(extended.c_str(), 'A');
            ASSERT_EQ(Read(track, sector), kDiskOk) << track << "/" << sector;
            EXPECT_EQ(std::vector<uint8_t>(sbuff, sbuff + 512), expected) << track << "/" << sector;
        }
}

TEST_F(EdskTest, UnusableImagesAreRefusedWithTheReason) {
    DskLayout layout;
    layout.tracks = 3;
    const std::vector<uint8_t> good = ToExtended(MakeDsk(layout));
    auto changed = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    DskLayout big = layout;
    big.sizeCode = 6; // 8 KB sectors: a protected layout
    big.ids = {1};
    // A track block has room for (256 - 24) / 8 = 29 sector entries. The count of 30 is one past
    // that, and the 128-byte sectors of size code 0 keep the track small.
    DskLayout many = layout;
    many.ids.assign(29, 1);
    many.count = 30;
    many.sizeCode = 0;
    // Byte 48 of the image is the track count and the size table starts at byte 52, so byte 53
    // belongs to track 1. There 0xFF claims 65280 bytes, far more than the file has. An empty
    // problem means the image is accepted.
    struct Case {
        const char* rule;
        std::vector<uint8_t> image;
        std::string problem;
    } cases[] = {
        {"a good extended image", good, ""},
        {"a good standard image", MakeDsk(layout), ""},
        {"too short", std::vector<uint8_t>(100, 0), "it is too short for a disk information block"},
        {"another magic", changed([](auto& b) { b[3] = 'X'; }), "it is not a CPCEMU DSK image"},
        {"no tracks", changed([](auto& b) { b[48] = 0; }), "it has no tracks"},
        {"first track unformatted (FORMAT makes it usable)", changed([](auto& b) {
             // The block must go before its table entry is cleared, because b[52] is what gives
             // the length to erase. Removing both keeps the later tracks in step with the table.
             b.erase(b.begin() + 256, b.begin() + 256 + b[52] * 256);
             b[52] = 0;
         }),
         ""},
        {"a track beyond the file", changed([](auto& b) { b.resize(b.size() - 300); }),
         "track 2 lies beyond the end of the file"},
        {"a size beyond the file", changed([](auto& b) { b[53] = 0xFF; }),
         "track 1 lies beyond the end of the file"},
        {"no track block", changed([](auto& b) { b[256] = 'X'; }),
         "track 0 has no track information block"},
        {"huge sectors", ToExtended(MakeDsk(big)),
         "track 0 has sectors of 8192 bytes, a protected layout the +3 drive cannot serve"},
        {"too many sectors", MakeDsk(many),
         "track 0 lists 30 sectors, more than a track information block holds"},
        {"sectors beyond their block",
         changed([](auto& b) { b[256 + 24 + 6] = 0xFF, b[256 + 24 + 7] = 0x7F; }),
         "the sectors of track 0 do not fit its block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(DiskImageProblem(c.image.data(), c.image.size()), c.problem);
        const std::string path = Image("u.dsk", c.image);
        // The check on a file has to agree with the one on bytes in memory: usable exactly when no
        // problem is named.
        EXPECT_EQ(DiskImageUsable(path.c_str()), c.problem.empty());
    }
}

} // namespace
} // namespace qelo::test
