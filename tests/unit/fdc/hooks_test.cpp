// The hook table and the sector, login and boot routines as the +3 ROM
// reaches them: registers in, registers, flags and memory out.
#include "machine/io.h"
#include "tests/unit/fdc/FdcFixture.h"

namespace qelo::test {
namespace {

using HookTest = FdcTest;

// The ROM entry points that are answered without touching an image.
TEST_F(HookTest, PlainAnswersOfTheHookTable) {
    // The kinds differ in what they touch: kReturn changes neither A nor the flags, kSuccess sets
    // the flags of a success and keeps A, and kStatus puts 0x23 in A and leaves the flags alone.
    enum Answer { kReturn, kSuccess, kStatus };
    struct Case {
        uint16_t pc;
        Answer answer;
    } cases[] = {
        {0x1E65, kSuccess}, {0x1EDD, kSuccess}, {0x1F27, kSuccess}, {0x1F76, kSuccess},
        {0x1EE9, kStatus},  {0x1BDA, kReturn},  {0x1C36, kReturn},  {0x1E75, kReturn},
        {0x1E7C, kReturn},  {0x1F32, kReturn},  {0x1F47, kReturn},  {0x20C3, kReturn},
        {0x20CC, kReturn},
    };
    for (const Case& c : cases) {
        Reset();
        // AF is written first because it includes the flags; setting it after the calls below
        // would undo them. The flags then start out different from those of a success, so a hook
        // that forgets to set them is noticed.
        Cpu.AF = 0x5A00;
        Cpu.BC = 0x1203;
        Cpu.DE = 0x3456;
        Cpu.HL = 0x789A;
        Cpu.IX = 0xBCDE;
        Cpu.SetCarry(0);
        Cpu.SetHalfCarry(1);
        Cpu.SetSubtract(1);
        Cpu.SetZero(1);
        CallRom(c.pc);
        EXPECT_TRUE(Returned()) << std::hex << c.pc;
        EXPECT_EQ(Cpu.A, c.answer == kStatus ? 0x23 : 0x5A) << std::hex << c.pc;
        EXPECT_EQ(Cpu.BC, 0x1203);
        EXPECT_EQ(Cpu.DE, 0x3456);
        EXPECT_EQ(Cpu.HL, 0x789A);
        EXPECT_EQ(Cpu.IX, 0xBCDE);
        EXPECT_EQ(Cpu.Zero(), 1);
        if (c.answer == kSuccess)
            EXPECT_TRUE(Succeeded()) << std::hex << c.pc;
        else
            EXPECT_TRUE(Cpu.Carry() == 0 && Cpu.HalfCarry() == 1 && Cpu.Subtract() == 1)
                << std::hex << c.pc;
    }
}

TEST_F(HookTest, OtherAddressesAreLeftAlone) {
    // Most of these lie right beside a hook: 0x1B1E and 0x1B20 around the boot at 0x1B1F, 0x1BFE
    // and 0x1C00 around the sector read at 0x1BFF. 0x1CDB is where a login continues in the ROM,
    // so it must not be trapped itself.
    for (uint16_t pc : {0x0000, 0x1B1E, 0x1B20, 0x1BFE, 0x1C00, 0x1C81, 0x1CDB, 0x20C4, 0xFFFF}) {
        Cpu.PC = pc;
        Cpu.SP = kStack;
        Cpu.A = 0x11;
        DdCheck();
        EXPECT_EQ(Cpu.PC, pc);
        EXPECT_EQ(Cpu.SP, kStack);
        EXPECT_EQ(Cpu.A, 0x11);
    }
}

TEST_F(HookTest, ReadSectorStoresIntoTheBankAndReturns) {
    DskLayout layout;
    InsertDisk(Image("a.dsk", MakeDsk(layout)).c_str(), 'A');
    InsertDisk(Image("b.dsk", MakeDsk(layout)).c_str(), 'B');
    // The buffers include 0xFE00, whose 512 bytes end exactly at the top of memory. Both drives
    // and the first and last sector of a 40-track disk are covered.
    struct Case {
        int drive, bank, track, sector;
        uint16_t buffer;
    } cases[] = {
        {0, 3, 0, 0, 0xC000},
        {1, 7, 39, 8, 0xDE00},
        {0, 0, 5, 4, 0xC100},
        {1, 6, 1, 2, 0xFE00},
    };
    for (const Case& c : cases) {
        Reset();
        Registers(c.drive, c.bank, c.track, c.sector, c.buffer);
        CallRom(0x1BFF);
        ASSERT_TRUE(Succeeded()) << c.drive << " " << int(Cpu.A);
        EXPECT_TRUE(Returned());
        // The hook pages the bank into slot 3 for the transfer and has to put page 4, which is
        // bank 0, back afterwards.
        EXPECT_EQ(RealPageNumbers[3], 4);
        // The mask turns the address into an offset within the bank: 0xDE00 becomes 0x1E00. The
        // pattern goes by the sector's ID, which is one more than its number.
        for (int j = 0; j < 512; j++)
            ASSERT_EQ(BankByte(c.bank, (c.buffer & 0x3FFF) + j),
                      Pattern(c.track, static_cast<uint8_t>(c.sector + 1), j))
                << j;
    }
}

TEST_F(HookTest, ReadSectorIntoLowerMemoryUsesWhatIsPagedThere) {
    InsertDisk(Image("a.dsk", MakeDsk(DskLayout{})).c_str(), 'A');
    // The bank in B matters only for addresses in slot 3. 0x8000 is in slot 2, so the data must
    // land in bank 2 although B says 1.
    Registers(0, 1, 2, 0, 0x8000);
    CallRom(0x1BFF);
    ASSERT_TRUE(Succeeded());
    EXPECT_EQ(BankByte(2, 0), Pattern(2, 1, 0));
    EXPECT_EQ(BankByte(2, 511), Pattern(2, 1, 511));
}

TEST_F(HookTest, FailedReadGivesTheCodeAndRestoresSlotThree) {
    DskLayout layout;
    layout.ids = {1, 2, 3, 4, 5, 6, 7, 8};
    InsertDisk(Image("a.dsk", MakeDsk(layout)).c_str(), 'A');
    // Bank 6 is in slot 3 beforehand, so that restoring the page that was there can be told from
    // simply paging in bank 0.
    PageIn(3, 4 + 6);
    Registers(0, 3, 0, 8, 0xC000); // ID 9 is not there
    // F starts with all bits set, carry included, so a clear carry after the call can only come
    // from the hook.
    Cpu.AF = 0x00FF;
    CallRom(0x1BFF);
    EXPECT_TRUE(Failed(kDiskNoSector));
    EXPECT_TRUE(Returned());
    EXPECT_EQ(RealPageNumbers[3], 4 + 6);
    // The page number and the memory pointer are two records of the same mapping and must agree,
    // or later accesses would reach a different bank than the number says.
    EXPECT_EQ(TheMemory[3], RealMemory[4 + 6]);
    EXPECT_EQ(BankByte(3, 0), 0) << "nothing stored on failure";
}

TEST_F(HookTest, ANonexistentBankIsRefusedOnce) {
    InsertDisk(Image("a.dsk", MakeDsk(DskLayout{})).c_str(), 'A');
    testing::internal::CaptureStderr();
    // There are 8 banks, 0 to 7, so 8 is the first that does not exist. Read, write and check are
    // tried and then read again: each call must fail, but the message may appear only once.
    for (uint16_t pc : {0x1BFF, 0x1C0D, 0x1C16, 0x1BFF}) {
        Reset();
        Registers(0, 8, 0, 0, 0xC000);
        CallRom(pc);
        EXPECT_TRUE(Failed(kDiskBadMode)) << std::hex << pc;
        EXPECT_TRUE(Returned());
        EXPECT_EQ(RealPageNumbers[3], 4);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "drive A: there is no memory bank 8 for the disk buffer";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // The second search starts one character after the first match, so any result other than npos
    // would be a repeated message.
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
}

TEST_F(HookTest, WriteSectorTakesTheBufferFromTheBank) {
    DskLayout layout;
    const std::vector<uint8_t> original = MakeDsk(layout);
    const std::string path = Image("b.dsk", original);
    InsertDisk(path.c_str(), 'b');
    for (int j = 0; j < 512; j++)
        RealMemory[4 + 4][0x0200 + j] = static_cast<uint8_t>(j ^ 0xA5);
    Registers(1, 4, 20, 6, 0xC200);
    CallRom(0x1C0D);
    EXPECT_TRUE(Succeeded());
    EXPECT_TRUE(Returned());
    EXPECT_EQ(RealPageNumbers[3], 4);
    // The whole file is compared, not just the sector, so a stray write anywhere else or a change
    // of length fails too.
    std::vector<uint8_t> expected = original;
    for (int j = 0; j < 512; j++)
        expected[layout.sectorOffset(20, 6) + j] = static_cast<uint8_t>(j ^ 0xA5);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(HookTest, WriteSectorFailureReportsTheCode) {
    DskLayout layout;
    std::vector<uint8_t> image = MakeDsk(layout);
    // The file ends 100 bytes into the first sector. The write must fail without extending the
    // file or overwriting the 100 bytes that are there.
    image.resize(layout.sectorOffset(0, 0) + 100);
    const std::string path = Image("short.dsk", image);
    InsertDisk(path.c_str(), 'A');
    Registers(0, 0, 0, 0, 0xC000);
    CallRom(0x1C0D);
    EXPECT_TRUE(Failed(kDiskWriteFailed));
    EXPECT_TRUE(Returned());
    EXPECT_EQ(ReadFile(path), image);
}

TEST_F(HookTest, CheckSectorComparesWithMemory) {
    DskLayout layout;
    InsertDisk(Image("a.dsk", MakeDsk(layout)).c_str(), 'A');
    struct Case {
        int differentAt; // -1: all equal
        int zero;
    } cases[] = {{-1, 0}, {0, 1}, {511, 1}, {200, 1}};
    // Two flags carry two answers. Carry tells whether the sector could be read, so it reports
    // success even for different data; Zero is clear when all 512 bytes match and set when one
    // differs.
    for (const Case& c : cases) {
        Reset();
        for (int j = 0; j < 512; j++)
            RealMemory[4 + 1][0x1000 + j] = Pattern(9, 4, j);
        // Flipping a single bit is enough to make one byte differ, here the first, the last or one
        // in between.
        if (c.differentAt >= 0) RealMemory[4 + 1][0x1000 + c.differentAt] ^= 1;
        Registers(0, 1, 9, 3, 0xD000);
        // Zero starts as the opposite of the expected value, so the hook has to set it in both
        // directions.
        Cpu.SetZero(1 - c.zero);
        CallRom(0x1C16);
        EXPECT_TRUE(Succeeded()) << c.differentAt;
        EXPECT_EQ(Cpu.Zero(), c.zero) << c.differentAt;
        EXPECT_TRUE(Returned());
        EXPECT_EQ(RealPageNumbers[3], 4);
    }
}

TEST_F(HookTest, CheckSectorOfAMissingImageFails) {
    InsertDisk(mDir.file("none.dsk").c_str(), 'A');
    PageIn(3, 4 + 7);
    Registers(0, 1, 0, 0, 0xC000);
    CallRom(0x1C16);
    EXPECT_TRUE(Failed(kDiskNoImage));
    EXPECT_TRUE(Returned());
    EXPECT_EQ(RealPageNumbers[3], 4 + 7);
}

// The first sector ID picks the family: 0x01 and 0x3F go with the +3 and PCW disks, 0xC1 and 0xFF
// with CPC data. The track count, and for 80 tracks the first byte of the sector, then decide the
// rest. Combinations without known values still succeed, with A, DE and HL at 0.
TEST_F(HookTest, LoginClassifiesTheDisk) {
    struct Case {
        uint8_t firstId;
        int tracks;
        uint8_t firstByte;
        uint8_t a;
        uint16_t de, hl;
    } cases[] = {
        {0x01, 40, 0x00, 0, 0x00C0, 0x0010}, // +3
        {0x01, 80, 0x03, 3, 0x00F0, 0x0040}, // PCW 720K
        {0x01, 80, 0x00, 0, 0x0000, 0x0000}, // 80 tracks, not type 3
        {0x3F, 42, 0x03, 0, 0x0000, 0x0000}, // other track counts
        {0xC1, 40, 0x00, 2, 0x00C0, 0x0010}, // CPC data
        {0xFF, 40, 0x03, 2, 0x00C0, 0x0010}, {0xC1, 80, 0x00, 0, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        Reset();
        DskLayout layout;
        layout.tracks = c.tracks;
        // The second ID wraps for 0xFF and becomes 0x00. The layout order puts firstId at the
        // start of track 0, which is the sector whose first byte is set below.
        layout.ids = {c.firstId, static_cast<uint8_t>(c.firstId + 1)};
        std::vector<uint8_t> image = MakeDsk(layout);
        image[layout.sectorOffset(0, 0)] = c.firstByte;
        InsertDisk(Image("login.dsk", image).c_str(), 'B');
        Registers(1, 0, 7, 7, 0x1111);
        // A, DE and HL start with values no case expects, so each result must have been written by
        // the hook.
        Cpu.A = 0x77;
        CallRom(0x1C80);
        EXPECT_TRUE(Succeeded()) << std::hex << int(c.firstId) << " " << c.tracks;
        EXPECT_EQ(Cpu.A, c.a) << std::hex << int(c.firstId) << " " << c.tracks;
        EXPECT_EQ(Cpu.DE, c.de) << std::hex << int(c.firstId) << " " << c.tracks;
        EXPECT_EQ(Cpu.HL, c.hl) << std::hex << int(c.firstId) << " " << c.tracks;
        // A successful login goes on inside the ROM at 0x1CDB, unlike the failures in the next
        // test, which return to the caller.
        EXPECT_EQ(Cpu.PC, 0x1CDB);
        EXPECT_EQ(Cpu.SP, kStack) << "the stack is left to the ROM";
    }
}

TEST_F(HookTest, LoginRefusesOtherFormatsAndFailedReads) {
    struct Case {
        uint8_t firstId;
        bool present;
        int code;
    } cases[] = {{0x41, true, kDiskBadFormat},
                 {0x80, true, kDiskBadFormat},
                 {0xBF, true, kDiskBadFormat},
                 {0x01, false, kDiskNoImage}};
    for (const Case& c : cases) {
        Reset();
        DskLayout layout;
        layout.ids = {c.firstId};
        const std::string path = Image("login.dsk", MakeDsk(layout));
        // The image is written in every case. The missing one is simulated by inserting a name
        // that was never created.
        InsertDisk(c.present ? path.c_str() : mDir.file("gone.dsk").c_str(), 'A');
        Registers(0, 0, 0, 0, 0);
        CallRom(0x1C80);
        EXPECT_TRUE(Failed(c.code)) << std::hex << int(c.firstId);
        EXPECT_TRUE(Returned());
    }
}

// A +3 boot sector with marks at both ends and bytes that make its sum.
std::vector<uint8_t> BootDisk(DskLayout& layout, int sum) {
    std::vector<uint8_t> image = MakeDsk(layout);
    uint8_t* sector = image.data() + layout.sectorOffset(0, 0);
    memset(sector, 0, 512);
    sector[0x10] = 0xC9;
    sector[0x1FF] = 0x01;
    int total = 0xC9 + 0x01;
    // The filling starts at 0x100, between the two marks, which already add up to 202. For a sum
    // of 0x0103 (259) one byte of 57 completes it. Larger remainders are spread over several bytes
    // of at most 0xFF; a sum below 202 could not be reached.
    for (int j = 0x100; total < sum; j++) {
        sector[j] = static_cast<uint8_t>(std::min(0xFF, sum - total));
        total += sector[j];
    }
    return image;
}

TEST_F(HookTest, ABootSectorSummingToThreeBoots) {
    DskLayout layout;
    const std::vector<uint8_t> image = BootDisk(layout, 0x0103);
    InsertDisk(Image("boot.dsk", image).c_str(), 'A');
    Cpu.A = 0x07; // the ROM's all-RAM configuration with bank 3 at the top
    Cpu.BC = 0x1FFD;
    Cpu.SP = 0xFE00;
    CallRom(0x1B1F);
    // The sector is loaded at 0xFE00 and entered at offset 0x10, where BootDisk put its 0xC9, a
    // Z80 RET.
    EXPECT_EQ(Cpu.PC, 0xFE10);
    EXPECT_EQ(Cpu.SP, 0xFE00);
    EXPECT_EQ(Last0x1FFD, 0x07);
    // ReadByte goes through the current paging, so this shows both that the sector was loaded and
    // that the configuration from A is in force.
    for (int j = 0; j < 512; j++)
        ASSERT_EQ(ReadByte(static_cast<uint16_t>(0xFE00 + j)), image[layout.sectorOffset(0, 0) + j])
            << j;
    // 0x5B5C and 0x5B67 are the system variables in which the ROM keeps the last values sent to
    // the paging ports. They must match, or the next paging change made from them would undo this
    // one.
    EXPECT_EQ(ReadByte(0x5B5C), Last0x7FFD);
    EXPECT_EQ(ReadByte(0x5B67), Last0x1FFD);
}

TEST_F(HookTest, ABootSectorSummingToFourIsRefused) {
    DskLayout layout;
    // The sum is taken modulo 256: 0x0103 leaves 3 and boots, 0x0104 leaves 4 and does not. The
    // message gives the full sum, 260.
    InsertDisk(Image("boot.dsk", BootDisk(layout, 0x0104)).c_str(), 'A');
    Cpu.A = 0x07;
    testing::internal::CaptureStderr();
    CallRom(0x1B1F);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning: checksum fail 260"), std::string::npos) << err;
    EXPECT_TRUE(Failed(0x23));
    EXPECT_TRUE(Returned());
}

TEST_F(HookTest, BootAlwaysReadsDriveA) {
    DskLayout layout;
    InsertDisk(mDir.file("none.dsk").c_str(), 'A');
    // The bootable disk is in drive B and C selects that drive, so a hook that followed C would
    // boot instead of failing with no image.
    InsertDisk(Image("boot.dsk", BootDisk(layout, 0x0103)).c_str(), 'B');
    Cpu.C = 1;
    CallRom(0x1B1F);
    EXPECT_TRUE(Failed(kDiskNoImage));
    EXPECT_TRUE(Returned());
}

TEST_F(HookTest, InsertDiskKeepsItsOwnCopyPerDrive) {
    char name[] = "/tmp/first.dsk";
    InsertDisk(name, 'a');
    // The caller's buffer is changed after the call; a drive that kept only the pointer would now
    // show the altered name.
    name[5] = 'X';
    EXPECT_EQ(drives[0].path, "/tmp/first.dsk");
    InsertDisk("/tmp/second.dsk", 'B');
    EXPECT_EQ(drives[1].path, "/tmp/second.dsk");
    // Only A and B, in either case, name a drive. Other letters must leave both paths as they are.
    for (char letter : {'C', 'c', '1', '\0', ' '})
        InsertDisk("/tmp/other.dsk", letter);
    EXPECT_EQ(drives[0].path, "/tmp/first.dsk");
    EXPECT_EQ(drives[1].path, "/tmp/second.dsk");
}

TEST_F(HookTest, DrivesStartWithTheDefaultNamesAndInitTakesTheSettings) {
    EXPECT_EQ(drives[0].path, "disk-a.dsk");
    EXPECT_EQ(drives[1].path, "disk-b.dsk");
    mConf->fda = "mine-a.dsk";
    mConf->fdb = "mine-b.dsk";
    // Changing the settings alone does nothing to the drives; their paths are taken over when
    // InitFDC runs.
    InitFDC();
    EXPECT_EQ(drives[0].path, "mine-a.dsk");
    EXPECT_EQ(drives[1].path, "mine-b.dsk");
}

} // namespace
} // namespace qelo::test
