// Formatting tracks: the track block laid out from the sector IDs, the other
// tracks' sectors read as before (standard images keep one track size,
// extended ones move the tracks after a resized one), tracks added beyond
// the last, layouts refused with the reason and the image left as it was;
// and the ROM's format hook on an image file.
#include "peripherals/fdc_blank.h"
#include "tests/unit/fdc/FdcFixture.h"

#include <sys/stat.h>

namespace qelo::test {
namespace {

using FormatTest = FdcTest;

// Sectors IDs as the ROM's format buffer lists them.
TrackFormat Layout(int track, int count, uint8_t firstId, uint8_t sizeCode = 2) {
    TrackFormat format;
    format.sizeCode = sizeCode;
    // The IDs run upwards without gaps: a first ID of 0xC1 and 9 sectors give 0xC1 to 0xC9. The
    // tests below rely on this when they ask for sector s and expect the ID at position s.
    for (int i = 0; i < count; i++)
        format.sectors.push_back(
            {static_cast<uint8_t>(track), 0, static_cast<uint8_t>(firstId + i), sizeCode});
    // These two values end up in bytes 22 and 23 of the track block, and the filler also fills
    // every sector.
    format.gap = 0x52;
    format.filler = 0xE5;
    return format;
}

// Every sector of every track block but `skip` still holds its pattern.
::testing::AssertionResult OthersUnchanged(const std::string& path, int tracks, int skip) {
    InsertDisk(path.c_str(), 'A');
    // The skip test sits in the inner loop, so the skipped track simply runs no sector. A skip at
    // or beyond `tracks`, such as track 8 of an image that had 6, leaves nothing out. Tracks must
    // have 9 sectors of 512 bytes, and the image stays in drive A afterwards.
    for (int t = 0; t < tracks; t++)
        for (int s = 0; s < 9 && t != skip; s++) {
            uint8_t id = 0;
            if (Read(t, s, &id) != kDiskOk || !SbuffHolds(t, id, 512))
                return ::testing::AssertionFailure() << "track " << t << " sector " << s;
        }
    return ::testing::AssertionSuccess();
}

struct Case {
    const char* name;
    bool extended;
    int track;
    TrackFormat format;
    // Formatting track 8 of a 6-track image gives 9, as tracks 6 and 7 have to exist before it;
    // formatting a track that is already there leaves the count alone.
    int tracksAfter; // the image's track count afterwards
};

TEST_F(FormatTest, TheTrackIsLaidOutAndTheOthersKeepTheirSectors) {
    DskLayout layout;
    layout.tracks = 6;
    // The sizes decide what has to move. Ten sectors need 256 + 5120 = 5376 bytes against the
    // usual 4864, so a standard image must enlarge all its tracks. 18 sectors of 256 bytes take
    // the same 4608 data bytes as 9 of 512, so there nothing moves.
    const Case cases[] = {
        {"standard, same layout", false, 2, Layout(2, 9, 1), 6},
        {"standard, data format IDs", false, 3, Layout(3, 9, 0xC1), 6},
        {"standard, a larger track", false, 1, Layout(1, 10, 1), 6},
        {"standard, a smaller track", false, 4, Layout(4, 8, 1), 6},
        {"standard, 18 sectors of 256 bytes", false, 0, Layout(0, 18, 1, 1), 6},
        {"standard, beyond the last track", false, 8, Layout(8, 9, 1), 9},
        {"extended, same layout", true, 2, Layout(2, 9, 1), 6},
        {"extended, a larger track", true, 1, Layout(1, 10, 1), 6},
        {"extended, a smaller track", true, 4, Layout(4, 5, 1), 6},
        {"extended, 1024-byte sectors", true, 0, Layout(0, 4, 1, 3), 6},
        {"extended, beyond the last track", true, 8, Layout(8, 9, 1), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before =
            c.extended ? ToExtended(MakeDsk(layout), 512) : MakeDsk(layout);
        std::vector<uint8_t> image = before;
        // The image is changed in place, and the returned text is empty on success. Going on after
        // a refusal would only test the unchanged image, hence the ASSERT.
        ASSERT_EQ(FormatTrackBlock(image, c.track, c.format), "");
        EXPECT_EQ(DiskImageProblem(image.data(), image.size()), "");
        EXPECT_EQ(image[48], c.tracksAfter);
        // The first 8 bytes tell a standard image from an extended one, and formatting must not
        // turn one kind into the other.
        EXPECT_EQ(std::string(image.begin(), image.begin() + 8),
                  std::string(before.begin(), before.begin() + 8));
        const std::string path = Image("f.dsk", image);
        EXPECT_TRUE(OthersUnchanged(path, 6, c.track));
        // The formatted track: every sector by its ID, full of the filler.
        InsertDisk(path.c_str(), 'A');
        // The size code is a shift: 1 gives 256 bytes, 2 gives 512 and 3 gives 1024. The
        // comparison below covers at most 512 bytes, so only the first half of a 1024-byte sector
        // is looked at.
        const int size = 128 << c.format.sizeCode;
        for (size_t s = 0; s < c.format.sectors.size(); s++) {
            uint8_t id = 0;
            ASSERT_EQ(Read(c.track, static_cast<int>(s), &id), kDiskOk) << s;
            EXPECT_EQ(id, c.format.sectors[s].r);
            EXPECT_EQ(std::vector<uint8_t>(sbuff, sbuff + std::min(size, 512)),
                      std::vector<uint8_t>(std::min(size, 512), 0xE5))
                << s;
        }
        // One sector past the last must report a missing sector, not a missing address mark: the
        // track is formatted, it just lacks that ID.
        EXPECT_EQ(Read(c.track, static_cast<int>(c.format.sectors.size())), kDiskNoSector);
        // Tracks added before the new one hold no sector.
        for (int t = 6; t < c.track; t++)
            EXPECT_EQ(Read(t, 0), kDiskNoAddressMark) << t;
    }
}

TEST_F(FormatTest, AnUnformattedImageBecomesAUsableDisk) {
    std::vector<uint8_t> image = BlankDiskImage(BlankFormat::Unformatted);
    // The image is nothing but the disk information block. It announces 40 tracks, yet none of
    // them has a block, which is why it is usable but reading gives no address mark.
    ASSERT_EQ(image.size(), 256u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "EXTENDED");
    EXPECT_EQ(image[48], 40);
    EXPECT_EQ(DiskImageProblem(image.data(), image.size()), "");
    InsertDisk(Image("new.dsk", image).c_str(), 'A');
    EXPECT_EQ(Read(0, 0), kDiskNoAddressMark);
    for (int t = 0; t < 40; t++)
        ASSERT_EQ(FormatTrackBlock(image, t, Layout(t, 9, 1)), "") << t;
    std::vector<uint8_t> blank = BlankDiskImage(BlankFormat::Plus3);
    // Offset 512 is the first data byte of track 0, after 256 bytes of disk block and 256 of track
    // block. Formatting writes only filler there, so the 16 bytes are overwritten to make the two
    // disks comparable.
    std::fill(blank.begin() + 512, blank.begin() + 512 + 16, 0xE5); // no specification
    InsertDisk(Image("blank.dsk", blank).c_str(), 'A');
    std::vector<std::vector<uint8_t>> expected;
    for (int t = 0; t < 40; t++)
        for (int s = 0; s < 9; s++) {
            ASSERT_EQ(Read(t, s), kDiskOk);
            expected.emplace_back(sbuff, sbuff + 512);
        }
    InsertDisk(Image("formatted.dsk", image).c_str(), 'A');
    for (int t = 0; t < 40; t++)
        for (int s = 0; s < 9; s++) {
            ASSERT_EQ(Read(t, s), kDiskOk);
            // The expected sectors were stored track by track, 9 to a track, so track 1 sector 2
            // is entry 11.
            EXPECT_EQ(std::vector<uint8_t>(sbuff, sbuff + 512), expected[t * 9 + s]);
        }
}

TEST_F(FormatTest, LayoutsTheImageCannotHoldAreRefusedAndChangeNothing) {
    DskLayout layout;
    layout.tracks = 3;
    const std::vector<uint8_t> standard = MakeDsk(layout);
    const std::vector<uint8_t> extended = ToExtended(standard);
    std::vector<uint8_t> cut = standard;
    // Only track 2 loses bytes: the file shrinks from 14848 to 14748 and track 1 ends at 9984.
    // Formatting track 1 is refused all the same, as the tracks behind it must be complete too.
    cut.resize(cut.size() - 100);
    std::vector<uint8_t> notDsk = standard;
    notDsk[0] = 'X';
    // The limits follow from the header. The size table runs from byte 52 to 255, which is 204
    // entries, so track 204 is the first without one. A standard image has no such table, but its
    // track count is a single byte: track 255 would need a count of 256.
    struct Refusal {
        const char* name;
        std::vector<uint8_t> image;
        int track;
        TrackFormat format;
        std::string problem;
    } cases[] = {
        {"too short", std::vector<uint8_t>(100, 0), 0, Layout(0, 9, 1),
         "it is too short for a disk information block"},
        {"not a DSK", notDsk, 0, Layout(0, 9, 1), "it is not a CPCEMU DSK image"},
        {"2048-byte sectors", extended, 0, Layout(0, 2, 1, 4),
         "sectors of 2048 bytes are a layout the +3 drive cannot serve"},
        {"30 sectors", extended, 0, Layout(0, 30, 1, 0),
         "30 sectors are more than a track information block lists"},
        {"a track beyond the extended table", extended, 204, Layout(0, 9, 1),
         "track 204 is beyond the tracks an image can hold"},
        {"a track beyond 255", standard, 255, Layout(0, 9, 1),
         "track 255 is beyond the tracks an image can hold"},
        {"a hundred sides beyond the extended table",
         [&] {
             std::vector<uint8_t> b = extended;
             // Each side takes its own table entry. Track 201 would fit with one side, but not
             // with 100 of them.
             b[49] = 100;
             return b;
         }(),
         201, Layout(0, 9, 1), "track 201 is beyond the tracks an image can hold"},
        {"tracks cut by the file", cut, 1, Layout(1, 9, 1),
         "its tracks lie beyond the end of the file"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = c.image;
        EXPECT_EQ(FormatTrackBlock(image, c.track, c.format), c.problem);
        // A refusal must come before any change to the image, so the whole vector is compared and
        // not just its size.
        EXPECT_EQ(image, c.image);
    }
}

// The ROM's call: drive in C, bank of the format buffer in B, track in D,
// filler in E, the buffer at HL and the parameter block at IX.
class FormatHookTest : public FdcTest {
  protected:
    static constexpr uint16_t kXdpb = 0x6000;
    static constexpr uint16_t kBuffer = 0xC100;

    static void Call(int drive, int track, uint8_t filler, int count = 9, uint8_t firstId = 1) {
        Reset();
        for (int i = 0; i < 32; i++)
            WriteByte(static_cast<uint16_t>(kXdpb + i), 0);
        WriteByte(kXdpb + 15, 2); // 512-byte sectors
        WriteByte(kXdpb + 19, static_cast<uint8_t>(count));
        WriteByte(kXdpb + 24, 0x52); // format gap
        for (int i = 0; i < count; i++) {
            // The entries go straight into bank 3 (the RAM banks follow four ROM pages), not
            // through WriteByte, because slot 3 shows another bank at the time of the call. Each
            // entry is 4 bytes: track, head, ID, size code.
            uint8_t* at = &RealMemory[4 + 3][kBuffer - 0xC000 + 4 * i];
            at[0] = static_cast<uint8_t>(track);
            at[1] = 0;
            at[2] = static_cast<uint8_t>(firstId + i);
            at[3] = 2;
        }
        Registers(drive, 3, track, 0, kBuffer);
        // E is set after Registers, so that nothing placed there by the helper can replace the
        // filler.
        Cpu.E = filler;
        Cpu.IX = kXdpb;
        CallRom(0x1C24);
    }
};

TEST_F(FormatHookTest, FormatsTheTrackOfTheSelectedDrive) {
    DskLayout layout;
    const std::string a = Image("a.dsk", MakeDsk(layout));
    const std::string b = Image("b.dsk", MakeDsk(layout));
    InsertDisk(a.c_str(), 'A');
    InsertDisk(b.c_str(), 'B');
    // Drive A's image is kept for comparison: the call names drive 1, so a hook that ignored C
    // would show up as a change here.
    const std::vector<uint8_t> before = ReadFile(a);
    Call(1, 7, 0xAA, 9, 0xC1);
    EXPECT_TRUE(Returned());
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(ReadFile(a), before);
    EXPECT_EQ(RealPageNumbers[3], 4 + 0) << "slot 3 has its page back";
    const std::vector<uint8_t> after = ReadFile(b);
    ASSERT_EQ(after.size(), before.size());
    const size_t track = layout.trackOffset(7);
    // The new layout has as many sectors of the same size as the old, so the file keeps its length
    // and every difference has to lie inside track 7.
    for (size_t i = 0; i < after.size(); i++)
        if (after[i] != before[i]) {
            ASSERT_TRUE(i >= track && i < track + layout.trackSize()) << i;
        }
    EXPECT_EQ(after[track + 22], 0x52);
    EXPECT_EQ(after[track + 23], 0xAA);
    InsertDisk(b.c_str(), 'A');
    uint8_t id = 0;
    ASSERT_EQ(Read(7, 8, &id), kDiskOk);
    // Sector 8 is the ninth ID counted from 0xC1, hence 0xC9.
    EXPECT_EQ(id, 0xC9);
    EXPECT_EQ(sbuff[0], 0xAA);
    EXPECT_EQ(sbuff[511], 0xAA);
}

TEST_F(FormatHookTest, AnImageOfAnotherSizeIsReplacedWhole) {
    DskLayout layout;
    const std::string a = Image("a.dsk", ToExtended(MakeDsk(layout)));
    InsertDisk(a.c_str(), 'A');
    const size_t before = ReadFile(a).size();
    Call(0, 2, 0xE5, 5);
    EXPECT_TRUE(Succeeded());
    // The track goes from 9 sectors to 5, so the file must become 2048 bytes shorter. Writing over
    // the old file without truncating it would leave the old tail behind.
    EXPECT_EQ(ReadFile(a).size(), before - 4 * 512);
    EXPECT_TRUE(OthersUnchanged(a, 40, 2));
}

TEST_F(FormatHookTest, FailuresReachTheRom) {
    DskLayout layout;
    InsertDisk(mDir.file("none.dsk").c_str(), 'A');
    Call(0, 0, 0xE5);
    EXPECT_TRUE(Returned());
    EXPECT_TRUE(Failed(kDiskNoImage)) << "drive not ready";

    const std::string locked = Image("locked.dsk", MakeDsk(layout));
    chmod(locked.c_str(), 0444);
    if (geteuid() != 0) { // root writes whatever the mode says
        InsertDisk(locked.c_str(), 'A');
        Call(0, 0, 0xE5);
        EXPECT_TRUE(Failed(kDiskWriteFailed)) << "write protected";
    }

    const std::string a = Image("a.dsk", MakeDsk(layout));
    const std::vector<uint8_t> before = ReadFile(a);
    InsertDisk(a.c_str(), 'A');
    // 30 sectors are one more than a track block can list, so the layout is refused before the
    // file is written.
    Call(0, 0, 0xE5, 30);
    EXPECT_TRUE(Failed(kDiskUnsuitable));
    EXPECT_EQ(ReadFile(a), before);
}

} // namespace
} // namespace qelo::test
