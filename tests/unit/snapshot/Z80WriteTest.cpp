// Z80 files written and read back on every model, and the header and block
// layout of what is written.
#include "tests/unit/snapshot/SnapshotFixture.h"

namespace qelo::test {
namespace {

using Z80Write = SnapshotTest;

TEST_F(Z80Write, RoundTrip48K) {
    for (unsigned seed : {1u, 4u}) {
        SCOPED_TRACE(seed);
        Boot(48);
        FillState(seed);
        const MachineState before = Capture(true);
        const std::string path = File("r.z80");
        ASSERT_EQ(WriteZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(true), before); // saving changes nothing
        EXPECT_EQ(spy::Messages(), Lines{});
        // Without this the machine would still hold the saved state, and a load that did nothing
        // would pass.
        Scramble(false);
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(true), before);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is Z80 v2.0",
                                          "OrvMesg(0): hardware type is 48k"}));
    }
}

TEST_F(Z80Write, RoundTrip128KWithPagingAndSoundChip) {
    // The values vary bank, screen and ROM: 0x1B is bank 3 with bank 7 shown and ROM 1. None sets
    // bit 5, since a locked port would ignore the writes that follow.
    for (uint8_t paging : {0x00, 0x1B, 0x0E, 0x17}) {
        SCOPED_TRACE(static_cast<int>(paging));
        Boot(128);
        FillState(paging + 3u);
        OutByte(0x7FFD, paging);
        const MachineState before = Capture();
        const std::string path = File("r.z80");
        ASSERT_EQ(WriteZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(), before);
        Scramble();
        // The exclusive or flips the bank, screen and ROM bits and leaves the lock clear. 0x1B
        // becomes 0x04, so the load has to restore every part of the paging.
        OutByte(0x7FFD, paging ^ 0x1F);
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(), before);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is Z80 v2.0",
                                          "OrvMesg(0): hardware type is 128k"}));
    }
}

TEST_F(Z80Write, Plus3SnapshotKeepsItsPaging) {
    struct Case {
        uint8_t port7ffd, port1ffd;
        // The pages expected in the four slots: ROM numbers as they are, RAM banks plus 4. In the
        // second case bit 4 of 0x7FFD and bit 2 of 0x1FFD make ROM 1 + 2 = 3, with bank 0 as page
        // 4 on top.
        std::vector<int> map;
    } cases[] = {
        {0x0E, 0x00, {0, 9, 6, 10}},  // bank 6, bank 7 shown, ROM 0
        {0x10, 0x04, {3, 9, 6, 4}},   // ROM 3 (BASIC)
        {0x01, 0x07, {8, 11, 10, 7}}, // all RAM: banks 4, 7, 6, 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.port1ffd));
        Boot(3);
        conf().if1 = true; // the +3 has no Interface 1 whatever the setting says
        FillState(9);
        OutByte(0x7FFD, c.port7ffd);
        OutBank678(c.port1ffd);
        MachineState expected = Capture();
        EXPECT_EQ(std::vector<int>(expected.pages, expected.pages + 4), c.map);
        const std::string path = File("p3.z80");
        ASSERT_EQ(WriteZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(), expected);
        const Bytes f = ReadFile(path);
        ASSERT_GE(f.size(), 87u);
        EXPECT_EQ(f[30] | f[31] << 8, 55); // version 3 with the 0x1FFD byte
        EXPECT_EQ(f[34], 7);               // +3
        EXPECT_EQ(f[35], c.port7ffd);
        EXPECT_EQ(f[36], 0);
        EXPECT_EQ(f[86], c.port1ffd);
        // Another model with other contents is set up, so that the +3, its ports and its memory
        // can come only from the file.
        Boot(48);
        Scramble();
        conf().if1 = true;
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(Capture(), expected);
    }
}

// The loader sets the paging through the port, so a lock that is already set wins over the file.
// The load still succeeds, but bank 1 (page 5) stays at 0xC000 instead of bank 3.
TEST_F(Z80Write, LockedPagingStaysAsTheLockHoldsIt) {
    Boot(128);
    FillState(2);
    OutByte(0x7FFD, 0x03);
    const std::string path = File("l.z80");
    ASSERT_EQ(WriteZ80File(path.c_str()), 0);
    // The lock must come after the save, or the file would hold 0x21 and the test could not tell
    // the two apart.
    OutByte(0x7FFD, 0x21); // bank 1, locked
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(Last0x7FFD, 0x21);
    EXPECT_EQ(RealPageNumbers[3], 5);
}

TEST_F(Z80Write, HeaderFieldByField) {
    Boot(48);
    FillState(6);
    // Bit 7 of R is kept apart from the others: 0xC5 is written as 0x45, and its top bit goes into
    // byte 12 as 1 | 5 << 1 = 0x0B.
    Cpu.R = 0xC5;
    Cpu.IM = 1;
    Cpu.IFF1 = 1;
    Cpu.IFF2 = 0;
    Cpu.PC = 0xABCD;
    OutByte(0xFE, 5);
    const std::string path = File("h.z80");
    ASSERT_EQ(WriteZ80File(path.c_str()), 0);
    const Bytes f = ReadFile(path);
    const z80::Registers& c = Cpu;
    // The list has 39 values, and the 16 sound registers added below bring it to the 55 bytes of
    // the header. They are ints, so that 16-bit register halves can be listed without narrowing,
    // and become bytes in the copy.
    const std::vector<int> fields = {
        c.A,         c.F,       c.C,   c.B,       c.L,
        c.H,         0,         0,                      // PC 0: a v2 header follows
        c.SP & 0xFF, c.SP >> 8, c.I,   0x45,      0x0B, // R bits 0..6; R bit 7, border 5
        c.E,         c.D,       c.C_,  c.B_,      c.E_,
        c.D_,        c.L_,      c.H_,  c.A_,      c.F_, // DE, BC', DE', HL', A', F'
        c.IYL,       c.IYH,     c.IXL, c.IXH,     1,
        0,           0x41, // IY, IX, IFF1, IFF2, IM 1 Kempston
        23,          0,         0xCD,  0xAB,      0,
        Last0x7FFD,  0,         0,     Last0xFFFD}; // length, PC, 48k, ports
    Bytes expected(fields.begin(), fields.end());
    expected.insert(expected.end(), PSG, PSG + 16);
    ASSERT_GE(f.size(), 55u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 55), expected);
}

TEST_F(Z80Write, IssueTwoKeyboardIsKept) {
    Boot(48);
    conf().issue = 2;
    const std::string path = File("i.z80");
    ASSERT_EQ(WriteZ80File(path.c_str()), 0);
    // 0x40 is the Kempston joystick and 0x04 the issue 2 keyboard; the interrupt mode fills the
    // low two bits.
    EXPECT_EQ(ReadFile(path)[29], 0x44 | Cpu.IM);
    // The setting is changed before the load, so the 2 has to come from the file.
    conf().issue = 3;
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(conf().issue, 2);
}

// The type numbers are those of version 2, where a 128K is 3 and gains 1 with the interface. The
// +3 stays 7 even with the setting on.
TEST_F(Z80Write, HardwareTypeAndInterface1Paging) {
    struct Case {
        int model;
        bool if1, paged;
        int type, byte36;
    } cases[] = {
        {48, false, false, 0, 0x00},  {48, true, false, 1, 0x00}, {48, true, true, 1, 0xFF},
        {128, false, false, 3, 0x00}, {128, true, true, 4, 0xFF}, {3, true, false, 7, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " if1 " << c.if1 << " paged " << c.paged);
        Boot(c.model);
        if (c.if1) {
            SwitchOnIf1();
        }
        if (c.paged) PageIn(0, 2);
        // Page 2 is the number the Interface 1 ROM has on the other models. Byte 36 must be 0 here
        // all the same, so the writer can't go by the page number alone.
        if (c.model == 3) OutBank678(0x04); // ROM 2 (+3DOS), page 2 of the table
        const std::string path = File("t.z80");
        ASSERT_EQ(WriteZ80File(path.c_str()), 0);
        const Bytes f = ReadFile(path);
        EXPECT_EQ(f[34], c.type);
        EXPECT_EQ(f[36], c.byte36);
    }
}

TEST_F(Z80Write, BlocksInOrderWithTheirNumbers) {
    struct Case {
        int model;
        // For each block, the memory page it is taken from and the number it carries. On a 48K
        // pages 6, 4 and 9 (banks 2, 0 and 5) become 4, 5 and 8; on the others the number is the
        // page less 1.
        std::vector<int> pages, numbers;
    } cases[] = {
        {48, {6, 4, 9}, {4, 5, 8}},
        {128, {4, 5, 6, 7, 8, 9, 10, 11}, {3, 4, 5, 6, 7, 8, 9, 10}},
        {3, {4, 5, 6, 7, 8, 9, 10, 11}, {3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Boot(c.model);
        FillState(c.model);
        const std::string path = File("b.z80");
        ASSERT_EQ(WriteZ80File(path.c_str()), 0);
        const Bytes f = ReadFile(path);
        // The first block starts right after the header, which is 32 + 55 bytes long for the +3
        // and 32 + 23 for the others.
        size_t at = c.model == 3 ? 87 : 55;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // These are assertions because a wrong length would make the reads below run past the
            // end of the file.
            ASSERT_LE(at + 3, f.size());
            const size_t length = f[at] | f[at + 1] << 8;
            EXPECT_EQ(f[at + 2], c.numbers[i]);
            // The expected data comes from the same compressor, so this checks the choice of page,
            // the order and the lengths, not the compression itself.
            Bytes expected(kZ80PageMaxCompressed);
            expected.resize(CompressZ80Page(RealMemory[c.pages[i]], expected.data()));
            ASSERT_LE(at + 3 + length, f.size());
            EXPECT_EQ(Bytes(f.begin() + static_cast<long>(at + 3),
                            f.begin() + static_cast<long>(at + 3 + length)),
                      expected);
            at += 3 + length;
        }
        // Nothing may follow the last block, as the loader would take it for the header of another
        // one.
        EXPECT_EQ(at, f.size());
    }
}

TEST_F(Z80Write, UnwritableNamesAreReported) {
    Boot(48);
    const std::string dir = File("");
    EXPECT_EQ(WriteZ80File(dir.c_str()), -1);
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(3): <" + dir + "> is not a regular file, nothing written"});
    // The next comparison is with the whole list, so the first refusal has to be removed.
    spy::Clear();
    const std::string missing = File("no/such/folder.z80");
    EXPECT_EQ(WriteZ80File(missing.c_str()), -1);
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(4): couldn't write <" + missing + ">, the file is as it was"});
    // A device is never replaced by a file.
    EXPECT_EQ(WriteSnaFile("/dev/null"), -1);
    // The .sna writer is held to the same rule with the same message.
    EXPECT_EQ(spy::Messages().back(),
              "OrvMesg(3): </dev/null> is not a regular file, nothing written");
}

} // namespace
} // namespace qelo::test
