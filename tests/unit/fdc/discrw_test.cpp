// The image reader and writer: sector lookup through the first ID, the
// result codes of damaged and hostile images, single-sided reading, no
// caching, and writes that touch exactly one whole sector.
#include "tests/unit/fdc/FdcFixture.h"

#include <dirent.h>
#include <filesystem>
#include <functional>

namespace qelo::test {
namespace {

// Open descriptors of this process.
int OpenFiles() {
    // The directory iterator holds a descriptor of its own while it runs, so the count is one too
    // high each time. Only the difference between two counts means anything.
    int n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        n++;
    return n;
}

using DiscRwTest = FdcTest;

// The wanted ID is the track's first listed ID plus the logical sector, and is then searched for
// in the list. Sector 5 is 0xC1 + 5 = 0xC6, which lies second on the track, so taking the sixth
// entry instead would return 0xC8 and fail.
TEST_F(DiscRwTest, LogicalSectorsAreCountedFromTheFirstId) {
    DskLayout layout;
    layout.ids = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};
    InsertDisk(Image("data.dsk", MakeDsk(layout)).c_str(), 'A');
    struct Case {
        int track, sector;
        uint8_t id;
    } cases[] = {
        {0, 0, 0xC1}, {0, 8, 0xC9}, {0, 5, 0xC6}, {0, 1, 0xC2}, {39, 4, 0xC5}, {17, 7, 0xC8},
    };
    for (const Case& c : cases) {
        uint8_t id = 0;
        EXPECT_EQ(Read(c.track, c.sector, &id), kDiskOk) << c.track << "/" << c.sector;
        EXPECT_EQ(id, c.id);
        EXPECT_TRUE(SbuffHolds(c.track, c.id, 512)) << c.track << "/" << c.sector;
    }
}

TEST_F(DiscRwTest, WantedIdWrapsAroundAtEightBits) {
    DskLayout layout;
    layout.ids = {0xFE, 0xFF, 0x00, 0x01};
    InsertDisk(Image("wrap.dsk", MakeDsk(layout)).c_str(), 'A');
    // A value no sector has, so an ID the reader failed to store would show. The wanted one is
    // 0xFE + 3 = 0x101, cut to 0x01.
    uint8_t id = 0xAA;
    EXPECT_EQ(Read(3, 3, &id), kDiskOk);
    EXPECT_EQ(id, 0x01);
    EXPECT_TRUE(SbuffHolds(3, 0x01, 512));
}

TEST_F(DiscRwTest, TheFirstEntryWithTheWantedIdIsTaken) {
    DskLayout layout;
    layout.ids = {1, 2, 3, 2};
    std::vector<uint8_t> image = MakeDsk(layout);
    // Pattern depends on block, ID and offset, so both sectors named 2 would hold the same bytes.
    // The changed first byte tells them apart.
    image[layout.sectorOffset(0, 3)] = 0x99; // the second sector named 2
    InsertDisk(Image("twice.dsk", image).c_str(), 'A');
    EXPECT_EQ(Read(0, 1), kDiskOk);
    EXPECT_EQ(sbuff[0], Pattern(0, 2, 0));
}

// The track number indexes the file's blocks directly, so 3 tracks of 2 sides answer to tracks 0
// to 5 and the limit is tracks * sides, not tracks alone.
TEST_F(DiscRwTest, ATwoSidedImageIsReadAsOneSide) {
    DskLayout layout;
    layout.tracks = 3;
    layout.sides = 2;
    InsertDisk(Image("two.dsk", MakeDsk(layout)).c_str(), 'A');
    // Track t is the t-th block of the file: track 1 is track 0 of side 1.
    for (int track = 0; track < 6; track++) {
        EXPECT_EQ(Read(track, 2), kDiskOk) << track;
        EXPECT_TRUE(SbuffHolds(track, 3, 512)) << track;
    }
    EXPECT_EQ(Read(6, 0), kDiskNoSector);
    // The drive keeps the disk block's own figures; the doubled range is not written back into
    // them.
    EXPECT_EQ(drives[0].tracks, 3);
    EXPECT_EQ(drives[0].sides, 2);
    EXPECT_EQ(drives[0].trackSize, layout.trackSize());
}

TEST_F(DiscRwTest, ShortSectorsArePaddedWithZeros) {
    DskLayout layout;
    layout.sizeCode = 0;
    InsertDisk(Image("small.dsk", MakeDsk(layout)).c_str(), 'A');
    // Filled with something other than zero, so the zeros after the sector's 128 bytes must come
    // from this read and not from an earlier one.
    memset(sbuff, 0x77, sizeof sbuff);
    EXPECT_EQ(Read(1, 1), kDiskOk);
    EXPECT_TRUE(SbuffHolds(1, 2, 128));
    for (int j = 128; j < 512; j++)
        ASSERT_EQ(sbuff[j], 0) << j;
}

TEST_F(DiscRwTest, LargeSectorsUpToTheBufferAreRead) {
    DskLayout layout;
    layout.tracks = 2;
    // 128 << 5 = 4096 bytes, the largest size that is read; code 6 is refused in the table of
    // damages below.
    layout.sizeCode = 5;
    layout.ids = {1, 2};
    InsertDisk(Image("big.dsk", MakeDsk(layout)).c_str(), 'A');
    EXPECT_EQ(Read(1, 1), kDiskOk);
    EXPECT_TRUE(SbuffHolds(1, 2, 4096));
}

// A damaged or hostile image, the access that meets it and the code it gives.
struct Damage {
    // Shown in failures and turned into the test's name, so it must stay unique once its spaces
    // and punctuation become underscores.
    const char* name;
    // Changes the layout before the image is built from it; empty when the default layout will do.
    std::function<void(DskLayout&)> layout;
    // Edits the finished image, with the layout at hand for offsets; empty when the image stays
    // whole.
    std::function<void(std::vector<uint8_t>&, const DskLayout&)> bytes;
    int mode, track, sector, expected;
};

// Offsets 20 and 21 of a track block are its size code and sector count. The size code rows change
// only the track block's code and leave the sector entries at 2, so the reader must go by the
// former. The cut images end inside the last sector of track 39: with 511 of its 512 bytes left, a
// read must already fail. Writing stops at a smaller size than reading, as code 4 is refused for a
// write while code 5 can be read.
const Damage kDamages[] = {
    {"empty file", {}, [](auto& b, auto&) { b.clear(); }, kDiskRead, 0, 0, kDiskNoImage},
    {"short disk block", {}, [](auto& b, auto&) { b.resize(255); }, kDiskRead, 0, 0, kDiskNoImage},
    {"extended magic without its track size table: no track formatted",
     [](DskLayout& l) { l.magic = "EXTENDED CPC DSK File\r\nDisk-Info\r\n"; },
     {},
     kDiskRead,
     0,
     0,
     kDiskNoAddressMark},
    {"no disk magic", {}, [](auto& b, auto&) { b[5] = 'X'; }, kDiskRead, 0, 0, kDiskBadFormat},
    {"track beyond the image", {}, {}, kDiskRead, 40, 0, kDiskNoSector},
    {"track beyond, writing", {}, {}, kDiskWrite, 200, 0, kDiskNoSector},
    {"no tracks at all", [](DskLayout& l) { l.tracks = 0; }, {}, kDiskRead, 0, 0, kDiskNoSector},
    {"short track block",
     {},
     [](auto& b, auto& l) { b.resize(l.trackOffset(39) + 100); },
     kDiskRead,
     39,
     0,
     kDiskNoTrack},
    {"no track magic",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(7) + 2] = 'X'; },
     kDiskRead,
     7,
     0,
     kDiskBadFormat},
    {"more sectors than a track block describes",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(0) + 21] = kMaxSectors + 1; },
     kDiskRead,
     0,
     0,
     kDiskBadFormat},
    {"255 sectors listed",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(2) + 21] = 255; },
     kDiskRead,
     2,
     0,
     kDiskBadFormat},
    {"no sectors listed: not formatted",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(0) + 21] = 0; },
     kDiskRead,
     0,
     0,
     kDiskNoAddressMark},
    {"wanted ID missing",
     [](DskLayout& l) { l.ids = {1, 2, 3, 4, 5, 6, 7, 8}; },
     {},
     kDiskRead,
     0,
     8,
     kDiskNoSector},
    {"sector cut short",
     {},
     [](auto& b, auto& l) { b.resize(l.sectorOffset(39, 8) + 511); },
     kDiskRead,
     39,
     8,
     kDiskReadFailed},
    {"size code too large to read",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(0) + 20] = 6; },
     kDiskRead,
     0,
     0,
     kDiskReadFailed},
    {"size code 255",
     {},
     [](auto& b, auto& l) { b[l.trackOffset(0) + 20] = 255; },
     kDiskRead,
     0,
     0,
     kDiskReadFailed},
    {"size code too large to write",
     [](DskLayout& l) { l.sizeCode = 4; },
     {},
     kDiskWrite,
     0,
     0,
     kDiskWriteFailed},
    {"write into a sector cut short",
     {},
     [](auto& b, auto& l) { b.resize(l.sectorOffset(39, 8) + 300); },
     kDiskWrite,
     39,
     8,
     kDiskWriteFailed},
    {"unknown access mode", {}, {}, 12, 0, 0, kDiskBadMode},
};

// Found by googletest through the argument's namespace, so that a failure prints the name and not
// the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// FdcTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DamagedImageTest : public FdcTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedImageTest, GivesItsCodeAndClosesTheImage) {
    const Damage& d = GetParam();
    DskLayout layout;
    // The layout is changed first, because the image and the offsets used by the byte edits both
    // derive from it.
    if (d.layout) d.layout(layout);
    std::vector<uint8_t> image = MakeDsk(layout);
    if (d.bytes) d.bytes(image, layout);
    const std::string path = Image("damaged.dsk", image);
    InsertDisk(path.c_str(), 'A');
    // A known filler, so that a write which should have been refused would show up in the
    // comparison of the file at the end.
    memset(wbuff, 0x5A, sizeof wbuff);
    // Capturing stderr uses a descriptor too, so both counts are taken while no capture is
    // running.
    const int before = OpenFiles();
    testing::internal::CaptureStderr();
    // Repeated so that a descriptor left open on an error path adds up to hundreds, and so that
    // the code stays the same at every try.
    for (int i = 0; i < 300; i++) {
        uint8_t id;
        ASSERT_EQ(discRW(d.mode, d.track, d.sector, drives[0], &id), d.expected);
        ASSERT_FALSE(drives[0].file);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_EQ(ReadFile(path), image) << "the image must stay as it was";
}

INSTANTIATE_TEST_SUITE_P(Codes, DamagedImageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             // googletest takes only letters, digits and underscores here: "size
                             // code 255" becomes "size_code_255". The cast matters because isalnum
                             // is undefined for negative char values.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A path with no file behind it, a null path and an empty one all give the same code, for writing
// as well as reading. A null path is stored as an empty string.
TEST_F(DiscRwTest, AMissingOrUnnamedImageGivesCodeZero) {
    InsertDisk(mDir.file("absent.dsk").c_str(), 'A');
    EXPECT_EQ(Read(0, 0), kDiskNoImage);
    InsertDisk(nullptr, 'A');
    EXPECT_TRUE(drives[0].path.empty());
    EXPECT_EQ(Read(0, 0), kDiskNoImage);
    EXPECT_EQ(Write(0, 0), kDiskNoImage);
    InsertDisk("", 'A');
    EXPECT_EQ(Read(0, 0), kDiskNoImage);
}

TEST_F(DiscRwTest, EachRefusalIsReportedOnceForAnImage) {
    DskLayout layout;
    std::vector<uint8_t> image = MakeDsk(layout);
    image[layout.trackOffset(1) + 20] = 7;
    // A 256-byte track block has room for (256 - 24) / 8 = 29 sector entries, hence the limit in
    // the message.
    image[layout.trackOffset(2) + 21] = 40;
    const std::string path = Image("refusals.dsk", image);
    struct Case {
        int mode, track;
        const char* message;
    } cases[] = {
        {kDiskRead, 1, "sectors of size code 7 cannot be read"},
        {kDiskRead, 2, "track 2 lists 40 sectors, more than 29"},
        {kDiskRead, 45, "track 45 is beyond its 40 tracks"},
    };
    for (const Case& c : cases) {
        // Inserting again starts the reporting afresh, so each case is judged by its own three
        // reads.
        InsertDisk(path.c_str(), 'A');
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; i++)
            Read(c.track, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "disk image <" + path + ">: " + c.message;
        const size_t first = err.find(line);
        EXPECT_NE(first, std::string::npos) << err;
        // The search resumes one character after the first match, so any hit is a second report.
        EXPECT_EQ(err.find(line, first + 1), std::string::npos) << "reported twice: " << err;
        EXPECT_NE(err.find("warning: "), std::string::npos) << err;
    }
    // A new insertion reports again.
    InsertDisk(path.c_str(), 'A');
    testing::internal::CaptureStderr();
    Read(45, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("beyond"), std::string::npos);
}

TEST_F(DiscRwTest, AnImageReplacedOnTheHostIsUsedAtTheNextAccess) {
    DskLayout first;
    DskLayout second;
    // The IDs differ from the first image's, so the ID returned tells which file was read.
    second.ids = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9};
    const std::string path = Image("swap.dsk", MakeDsk(first));
    InsertDisk(path.c_str(), 'A');
    uint8_t id = 0;
    EXPECT_EQ(Read(4, 0, &id), kDiskOk);
    EXPECT_EQ(id, 1);
    // Replaced the way an editor or a copy does it: a new file renamed over.
    WriteFile(path + ".new", MakeDsk(second));
    // A rename leaves the old file alive for whoever still has it open. A reader that kept its
    // descriptor or a copy of the sectors would go on returning ID 1, so the image has to be
    // opened by path at each access, without a new InsertDisk.
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(Read(4, 0, &id), kDiskOk);
    EXPECT_EQ(id, 0xC1);
    EXPECT_TRUE(SbuffHolds(4, 0xC1, 512));
    std::filesystem::remove(path);
    EXPECT_EQ(Read(4, 0), kDiskNoImage);
}

TEST_F(DiscRwTest, AWriteReplacesExactlyTheOneSector) {
    DskLayout layout;
    layout.ids = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};
    const std::vector<uint8_t> original = MakeDsk(layout);
    const std::string path = Image("write.dsk", original);
    InsertDisk(path.c_str(), 'A');
    for (int j = 0; j < 512; j++)
        wbuff[j] = static_cast<uint8_t>(j * 7 + 3);
    EXPECT_EQ(Write(12, 5), kDiskOk); // ID 0xC6, second in the list
    std::vector<uint8_t> expected = original;
    // Only the sector's 512 bytes may differ, here from offset 256 + 12 * 4864 + 256 + 512 =
    // 59392. Comparing the whole file also catches a changed header, a neighbour touched or a new
    // length.
    memcpy(expected.data() + layout.sectorOffset(12, 1), wbuff, 512);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Read(12, 5), kDiskOk);
    // Reads land in sbuff and writes come from wbuff, so the two can only agree by way of the
    // file.
    EXPECT_EQ(memcmp(sbuff, wbuff, 512), 0);
}

TEST_F(DiscRwTest, WritesOfOtherSectorSizes) {
    // Sectors of 128, 256 and 1024 bytes: the first two take just the start of the buffer, the
    // last has its first 512 bytes replaced and its other 512 kept.
    for (int sizeCode : {0, 1, 3}) {
        DskLayout layout;
        layout.tracks = 2;
        layout.sizeCode = sizeCode;
        const std::vector<uint8_t> original = MakeDsk(layout);
        const std::string path = Image("size.dsk", original);
        InsertDisk(path.c_str(), 'A');
        memset(wbuff, 0, sizeof wbuff);
        for (int j = 0; j < 512; j++)
            wbuff[j] = static_cast<uint8_t>(0x80 | j);
        EXPECT_EQ(Write(1, 3), kDiskOk) << sizeCode;
        // The sector's own bytes come from the buffer, at most 512 of them;
        // the rest of a larger sector keeps what the image held.
        std::vector<uint8_t> expected = original;
        const int size = layout.sectorSize();
        memcpy(expected.data() + layout.sectorOffset(1, 3), wbuff, std::min(size, 512));
        EXPECT_EQ(ReadFile(path), expected) << sizeCode;
    }
}

TEST_F(DiscRwTest, ImagesAreFoundAlongTheLibraryPath) {
    Image("onpath.dsk", MakeDsk(DskLayout{}));
    // A bare name, found through the scratch directory that the fixture passes with -L. Drive B is
    // drives[1].
    InsertDisk("onpath.dsk", 'B');
    uint8_t id = 0;
    EXPECT_EQ(discRW(kDiskRead, 3, 3, drives[1], &id), kDiskOk);
    EXPECT_EQ(id, 4);
    for (int j = 0; j < 512; j++)
        wbuff[j] = 0x42;
    EXPECT_EQ(discRW(kDiskWrite, 3, 3, drives[1], &id), kDiskOk);
    // The write must reach the very file the search found, not create one elsewhere under the bare
    // name.
    EXPECT_EQ(ReadFile(mDir.file("onpath.dsk"))[DskLayout{}.sectorOffset(3, 3)], 0x42);
}

} // namespace
} // namespace qelo::test
