// Z80 files of other programs: version 1 images, version 2 and 3 headers,
// hardware types, blocks, and every way a file can be refused.
#include "tests/unit/snapshot/SnapshotFixture.h"

namespace qelo::test {
namespace {

using Z80Read = SnapshotTest;

// A version 1 header with a field value of its own in every register.
Bytes V1Header(uint8_t flags, bool compressed) {
    // The bytes rise in steps of 3 from 0x10 to 0x67, so no two fields match and a swapped pair or
    // a wrong offset shows up. Bytes 6 and 7, the PC, come out as 0x22 and 0x25. They must not
    // both be zero: a PC of 0 announces a longer header, and the file would no longer count as
    // version 1.
    Bytes h(30);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<unsigned char>(0x10 + i * 3);
    // Bit 0 of flags is bit 7 of R and bits 1 to 3 are the border. Bit 5 marks a compressed image,
    // so callers leave it clear in flags and use the second argument.
    h[12] = static_cast<unsigned char>(flags | (compressed ? 0x20 : 0));
    h[27] = 0x80; // any non-zero value is "enabled"
    h[28] = 0x00;
    h[29] = 0x45; // IM 1, issue 2, Kempston
    return h;
}

// Three pages, 49152 bytes, are the RAM of a 48K from 0x4000 to 0xFFFF. In each stretch of 35
// bytes the first 7 are zero, which gives the compressor runs to find; the others are the low byte
// of i * 13 / 8. Bytes 0 to 6 are 0, for example, and byte 7 is 91 >> 3 = 11.
Bytes ImagePattern() {
    Bytes image(3 * kPageSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>((i / 7) % 5 == 0 ? 0 : i * 13 >> 3);
    return image;
}

// The comparison goes through the paged address space, so a wrong page map fails here as well as
// wrong page contents. The image may be at most 49152 bytes long, or the address would wrap past
// 0xFFFF to 0.
void ExpectImageInMemory(const Bytes& image) {
    for (size_t i = 0; i < image.size(); ++i)
        if (ReadByte(static_cast<uint16_t>(0x4000 + i)) != image[i]) {
            // One report is enough: an image that is off by a byte would otherwise give thousands
            // of failures.
            ADD_FAILURE() << "first difference at " << std::hex << 0x4000 + i;
            return;
        }
}

TEST_F(Z80Read, Version1PlainSetsEveryRegister) {
    Boot(48);
    // 0x0B is 1011 in binary: bit 0 sets bit 7 of R, and bits 1 to 3 hold 101, border 5.
    const Bytes h = V1Header(0x0B, false); // R bit 7, border 5
    const Bytes image = ImagePattern();
    const std::string path = File("v1.z80");
    WriteFile(path, Cat({h, image}));
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    const z80::Registers& c = Cpu;
    EXPECT_EQ(c.A, h[0]);
    EXPECT_EQ(c.F, h[1]);
    EXPECT_EQ(c.BC, h[2] | h[3] << 8);
    EXPECT_EQ(c.HL, h[4] | h[5] << 8);
    EXPECT_EQ(c.PC, h[6] | h[7] << 8);
    EXPECT_EQ(c.SP, h[8] | h[9] << 8);
    EXPECT_EQ(c.I, h[10]);
    // Byte 11 is 0x31, with bit 7 clear, so the 0x80 can come only from bit 0 of byte 12. The
    // register has to read 0xB1.
    EXPECT_EQ(c.R, (h[11] & 0x7F) | 0x80);
    EXPECT_EQ(c.DE, h[13] | h[14] << 8);
    // The alternate pairs follow DE in the file, and A' and F' are stored as single bytes, A'
    // first. IY comes before IX, an order that is easy to get wrong.
    EXPECT_EQ(c.BC_, h[15] | h[16] << 8);
    EXPECT_EQ(c.DE_, h[17] | h[18] << 8);
    EXPECT_EQ(c.HL_, h[19] | h[20] << 8);
    EXPECT_EQ(c.A_, h[21]);
    EXPECT_EQ(c.F_, h[22]);
    EXPECT_EQ(c.IY, h[23] | h[24] << 8);
    EXPECT_EQ(c.IX, h[25] | h[26] << 8);
    // The two flip-flops get different values (bytes 27 and 28), so a loader that copies one into
    // both is caught.
    EXPECT_EQ(c.IFF1, 1);
    EXPECT_EQ(c.IFF2, 0);
    EXPECT_EQ(c.IM, 1);
    EXPECT_EQ(LastBorderColor, 5);
    EXPECT_EQ(conf().issue, 2);
    ExpectImageInMemory(image);
    // The whole list is compared, so an extra warning on a good file fails the test too.
    EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is Z80 V1.0",
                                      "OrvMesg(0): hardware type is 48k"}));
}

// A byte 12 of 255 stands for 1. Taken bit by bit it would give border 7 and a compressed image,
// and the plain image in this file would be run through the decompressor.
TEST_F(Z80Read, FlagByte255IsRead1) {
    Boot(48);
    Bytes h = V1Header(0, false);
    h[12] = 0xFF; // R bit 7 set, border 0, not compressed
    // Bit 2 is clear here, which selects the issue 3 keyboard, the opposite of the 0x45 that
    // V1Header puts in.
    h[29] = 0x01;
    const std::string path = File("ff.z80");
    WriteFile(path, Cat({h, ImagePattern()}));
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(Cpu.R & 0x80, 0x80);
    EXPECT_EQ(LastBorderColor, 0);
    EXPECT_EQ(conf().issue, 3);
    ExpectImageInMemory(ImagePattern());
}

// Version 1 holds the 48K as one compressed stream without block headers, closed by the marker 00
// ED ED 00. The three pages are packed one by one and joined, which gives a valid stream because
// runs need not cross a page border.
TEST_F(Z80Read, Version1CompressedWithEndMarkerKeepsTheRom) {
    Boot(48);
    const Bytes image = ImagePattern();
    Bytes packed;
    for (int slot = 0; slot < 3; ++slot) {
        // The buffer has to take the worst case before the call; it is then cut to the length that
        // CompressZ80Page returns.
        Bytes part(kZ80PageMaxCompressed);
        part.resize(CompressZ80Page(image.data() + slot * kPageSize, part.data()));
        packed.insert(packed.end(), part.begin(), part.end());
    }
    // The image is complete before the marker is reached. If the marker were unpacked as data,
    // writing would go on past 0xFFFF and could wrap to address 0, which is page 0, the ROM.
    const uint8_t rom0 = RealMemory[0][0];
    const std::string path = File("v1c.z80");
    WriteFile(path, Cat({V1Header(0, true), packed, {0x00, 0xED, 0xED, 0x00}}));
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    ExpectImageInMemory(image);
    EXPECT_EQ(RealMemory[0][0], rom0);
}

// A compressed stream that ends before 49152 bytes are unpacked must leave the machine as it was.
// The byte count in the error shows how the decoder treats the end of its input.
TEST_F(Z80Read, Version1CompressedShortOfTheImageIsRefusedWhole) {
    struct Case {
        const char* rule;
        Bytes data;
        // Bytes unpacked before the data ran out. "A run" gives 1 + 3 + 1 = 5. An ED without a
        // second ED is an ordinary byte, also at the very end, so the next case gives 3. A run
        // code without its value adds nothing, which leaves 1. The last case gives 255 + 255 + 1 =
        // 511.
        size_t produced;
    } cases[] = {
        {"a run", {1, 0xED, 0xED, 3, 7, 2}, 5},
        {"a lone ED", {0xED, 5, 0xED}, 3},
        {"a run code cut short", {1, 0xED, 0xED, 3}, 1},
        {"one byte short", {0xED, 0xED, 0xFF, 1, 0xED, 0xED, 0xFF, 2, 0x00}, 511},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(48);
        // The state is filled and captured before the load, so that a partly loaded image or
        // register set differs from it.
        FillState(4);
        const MachineState before = Capture();
        const std::string path = File("v1s.z80");
        WriteFile(path, Cat({V1Header(0, true), c.data}));
        EXPECT_EQ(ReadZ80File(path.c_str()), -1);
        EXPECT_EQ(spy::Messages().back(), "OrvMesg(3): premature EOF on <" + path +
                                              ">: its image holds only " +
                                              std::to_string(c.produced) + " of 49152 bytes");
        EXPECT_EQ(Capture(), before);
    }
}

// A plain image has a fixed length, so the whole file must be 30 + 49152 = 49182 bytes. This one
// has 30 + 1000.
TEST_F(Z80Read, Version1PlainTruncatedIsRefused) {
    Boot(48);
    Bytes image = ImagePattern();
    image.resize(1000);
    const std::string path = File("v1t.z80");
    FillState(6);
    const MachineState before = Capture();
    WriteFile(path, Cat({V1Header(0, false), image}));
    EXPECT_EQ(ReadZ80File(path.c_str()), -1);
    EXPECT_EQ(spy::Messages().back(),
              "OrvMesg(3): premature EOF on <" + path + ">: 1030 of 49182 bytes");
    EXPECT_EQ(Capture(), before);
}

TEST_F(Z80Read, Version3HeadersOf54And55Bytes) {
    for (uint16_t length : {54, 55}) {
        SCOPED_TRACE(length);
        Boot(48);
        Bytes h = PagedHeader(3, 0, 0x7654);
        // The word at byte 30 counts what follows it, so the header ends at 32 + length, that is
        // at 86 or 87 bytes. The resize must agree with the word, or the first block would be
        // looked for in the wrong place.
        PutWord(h, 30, length);
        h.resize(32 + length);
        const std::string path = File("v3.z80");
        WriteFile(path, Cat({h, FilledBlock(4, 0x44), FilledBlock(5, 0x55), FilledBlock(8, 0x88)}));
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(Cpu.PC, 0x7654);
        // On a 48K, block 8 belongs at 0x4000, block 4 at 0x8000 and block 5 at 0xC000. The blocks
        // are in another order in the file, so the loader has to go by their numbers.
        EXPECT_EQ(ReadByte(0x4000), 0x88);
        EXPECT_EQ(ReadByte(0x8000), 0x44);
        EXPECT_EQ(ReadByte(0xFFFF), 0x55);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is Z80 v3.0",
                                          "OrvMesg(0): hardware type is 48k"}));
    }
}

// Both header lengths on every model: the 0x7FFD paging from byte 35, and
// the 0x1FFD byte, which only the 55-byte header holds (byte 86), on the
// +2A and +3.
TEST_F(Z80Read, Version3HeadersOfBothLengthsOnEveryModel) {
    // The +2A and the +3 are different types in the file and are reported by different names, but
    // both run as machine 3.
    struct Case {
        int type;
        const char* name;
        int machine;
    } cases[] = {{0, "48k", 48}, {4, "128k", 128}, {13, "+2A", 3}, {7, "+3", 3}};
    for (const Case& c : cases) {
        for (uint16_t length : {54, 55}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << length);
            Boot(48);
            Bytes h = PagedHeader(3, c.type);
            PutWord(h, 30, length);
            h.resize(32 + length);
            if (c.machine != 48) h[35] = 0x13; // bank 3 at 0xC000, ROM 1
            // Byte 86 is the last of the 87. It is set for the 48K and 128K as well, where it must
            // have no effect: further down Last0x1FFD is expected to stay 0 on the 128K.
            if (length == 55) h[86] = 0x04;    // on the +2A/+3: ROM 2/3 by 0x1FFD bit 2
            Bytes f = h;
            // A 48K file needs its three blocks. The other models need blocks 3 to 10 for banks 0
            // to 7, and each is filled with 0x30 plus its number so that a bank can be recognised
            // by any byte of it.
            if (c.machine == 48)
                f = Cat({f, FilledBlock(4, 0x44), FilledBlock(5, 0x55), FilledBlock(8, 0x88)});
            else
                for (int n = 3; n <= 10; ++n)
                    f = Cat({f, FilledBlock(n, static_cast<uint8_t>(0x30 + n))});
            const std::string path = File("both.z80");
            WriteFile(path, f);
            ASSERT_EQ(ReadZ80File(path.c_str()), 0);
            EXPECT_EQ(spy::Messages(),
                      (Lines{"OrvMesg(0): snapshot format is Z80 v3.0",
                             std::string("OrvMesg(0): hardware type is ") + c.name}));
            EXPECT_EQ(conf().machine, c.machine);
            if (c.machine == 48) {
                EXPECT_EQ(ReadByte(0xC000), 0x55);
                continue;
            }
            EXPECT_EQ(Last0x7FFD, 0x13);
            EXPECT_EQ(ReadByte(0xC000), 0x36); // bank 3 is block 6
            EXPECT_EQ(Last0x1FFD, c.machine == 3 && length == 55 ? 0x04 : 0x00);
            // Bit 4 of 0x7FFD is the low bit of the ROM number and bit 2 of 0x1FFD the high bit.
            // On the +2A and +3 the long header gives 2 + 1 = 3; the short one has no 0x1FFD byte,
            // so the high bit is 0 and ROM 1 stays.
            const int rom = c.machine == 128 ? 1 : length == 55 ? 3 : 1;
            EXPECT_EQ(RealPageNumbers[0], rom);
        }
    }
}

TEST_F(Z80Read, OtherAdditionalHeaderLengthsAreRefused) {
    // The values sit just beside the accepted 23, 54 and 55, plus both ends of the 16-bit range.
    for (uint16_t length : {0, 22, 24, 53, 56, 0xFFFF}) {
        SCOPED_TRACE(length);
        Boot(48);
        FillState(2);
        const MachineState before = Capture();
        Bytes h = PagedHeader(3, 0);
        PutWord(h, 30, length);
        const std::string path = File("v3.z80");
        WriteFile(path, Cat({h, FilledBlock(4, 0x44), FilledBlock(5, 0x55), FilledBlock(8, 0x88)}));
        EXPECT_EQ(ReadZ80File(path.c_str()), -1);
        // The error is the sole message: the length is refused before the format and the hardware
        // type are reported.
        EXPECT_EQ(spy::Messages(), Lines{"OrvMesg(3): <" + path + "> has an additional header of " +
                                         std::to_string(length) + " bytes, not 23, 54 or 55"});
        EXPECT_EQ(Capture(), before);
    }
}

// Types 7 and 8 are both a +3. Bit 7 of byte 37 modifies the type, which turns a +3 into a +2A.
TEST_F(Z80Read, Plus3And2APagingFromBothPorts) {
    struct Case {
        int type;
        uint8_t byte37;
        const char* name;
    } cases[] = {{7, 0, "+3"}, {8, 0, "+3"}, {13, 0, "+2A"}, {7, 0x80, "+2A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot(48);
        Bytes h = PagedHeader(3, c.type);
        PutWord(h, 30, 55);
        h.resize(87);
        h[35] = 0x03; // bank 3 at 0xC000
        h[37] = c.byte37;
        // Bit 0 of 0x1FFD switches to the all-RAM maps and bits 1 and 2 choose one of them, here
        // number 3.
        h[86] = 0x07; // all RAM: banks 4, 7, 6, 3
        Bytes f = h;
        for (int n = 3; n <= 10; ++n)
            f = Cat({f, FilledBlock(n, static_cast<uint8_t>(0x30 + n))});
        const std::string path = File("p3.z80");
        WriteFile(path, f);
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is Z80 v3.0",
                                          std::string("OrvMesg(0): hardware type is ") + c.name}));
        EXPECT_EQ(conf().machine, 3);
        EXPECT_EQ(Last0x1FFD, 0x07);
        EXPECT_EQ(Last0x7FFD, 0x03);
        // RAM bank n is page n + 4, since pages 0 to 3 are kept for ROMs. Banks 4, 7, 6 and 3 are
        // therefore pages 8, 11, 10 and 7, and no ROM is left at address 0.
        EXPECT_EQ(std::vector<int>(RealPageNumbers, RealPageNumbers + 4),
                  (std::vector<int>{8, 11, 10, 7}));
    }
}

// Bit 7 of byte 37 turns the 48K type into a 16K. Block 8 alone is then enough, while a 48K file
// without blocks 4 and 5 would be refused.
TEST_F(Z80Read, SixteenKSnapshotLoadsOnThe48K) {
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        // Starting from a 128K makes sure that the load itself changes the model.
        Boot(128);
        Bytes h = PagedHeader(version, 0);
        h[37] = 0x80;
        const std::string path = File("16k.z80");
        WriteFile(path, Cat({h, FilledBlock(8, 0x16)}));
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        EXPECT_EQ(spy::Messages().back(), "OrvMesg(0): hardware type is 16k");
        EXPECT_EQ(conf().machine, 48);
        EXPECT_EQ(ReadByte(0x4000), 0x16);
        EXPECT_EQ(ReadByte(0x7FFF), 0x16);
        EXPECT_EQ(ReadByte(0x8000), 0xFF); // no RAM there
        EXPECT_EQ(ReadByte(0xFFFF), 0xFF);
    }
}

// The meaning of a type number depends on the version: 3 is a 128K in version 2 but a SamRam in
// version 3. An unknown number loads as a 128K, and a refused one leaves the booted 48K in place.
TEST_F(Z80Read, HardwareTypes) {
    struct Case {
        int version, type;
        int result;
        std::string name;    // reported
        std::string refusal; // the error, if refused
        int machine;
    } cases[] = {
        {2, 0, 0, "48k", "", 48},
        {2, 2, -1, "SamRam", "orv does not support the SamRam, sorry", 48},
        {2, 3, 0, "128k", "", 128},
        {2, 5, 0, "unknown", "", 128},
        {3, 0, 0, "48k", "", 48},
        {3, 2, -1, "48k+MGT", "orv does not support the M.G.T, sorry", 48},
        {3, 3, -1, "SamRam", "orv does not support the SamRam, sorry", 48},
        {3, 4, 0, "128k", "", 128},
        {3, 6, -1, "128k+MGT", "orv does not support the M.G.T, sorry", 48},
        {3, 7, 0, "+3", "", 3},
        {2, 7, 0, "+3", "", 3},
        {3, 12, 0, "+2", "", 128},
        {2, 13, 0, "+2A", "", 3},
        {3, 9, -1, "Pentagon", "orv does not support the Pentagon, sorry", 48},
        {3, 14, -1, "TC2048", "orv does not support the TC2048, sorry", 48},
        {3, 16, 0, "unknown", "", 128},
        {3, 255, 0, "unknown", "", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.type);
        Boot(48);
        Bytes f = PagedHeader(c.version, c.type);
        // For a 48K, n = 3 and n = 4 give blocks 4 and 5, and n = 5 to 10 give block 8 six times
        // over. A repeated block is thus accepted.
        for (int n = 3; n <= 10; ++n)
            f = Cat({f, FilledBlock(c.machine == 48 ? (n == 3   ? 4
                                                       : n == 4 ? 5
                                                                : 8)
                                                    : n,
                                    static_cast<uint8_t>(n))});
        const std::string path = File("hw.z80");
        WriteFile(path, f);
        EXPECT_EQ(ReadZ80File(path.c_str()), c.result);
        // The type is named before it is judged, so a refused file still gets both information
        // messages ahead of its error.
        Lines expected = {"OrvMesg(0): snapshot format is Z80 v" + std::to_string(c.version) + ".0",
                          "OrvMesg(0): hardware type is " + c.name};
        if (!c.refusal.empty()) expected.push_back("OrvMesg(3): " + c.refusal);
        EXPECT_EQ(spy::Messages(), expected);
        EXPECT_EQ(conf().machine, c.machine);
    }
}

// The Interface 1 types are 1 for a 48K in both versions, but 4 in version 2 and 5 in version 3
// for a 128K. Any non-zero byte 36 means that its ROM is paged in, so 0x01 works like 0xFF. With
// type 0 the byte is ignored.
TEST_F(Z80Read, Interface1SnapshotPagesItsRomIn) {
    struct Case {
        int version, type;
        uint8_t paged;
        bool slot0IsIf1;
        int machine;
    } cases[] = {
        {2, 1, 0xFF, true, 48},  {2, 1, 0x00, false, 48}, {3, 1, 0x01, true, 48},
        {2, 4, 0xFF, true, 128}, {3, 5, 0xFF, true, 128}, {2, 0, 0xFF, false, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.type);
        Boot(48);
        ProvideIf1Rom(); // if1 is off: the load must switch it on and load the ROM
        Bytes f = PagedHeader(c.version, c.type);
        f[36] = c.paged;
        if (c.machine == 48) {
            f = Cat({f, FilledBlock(4, 4), FilledBlock(5, 5), FilledBlock(8, 8)});
        } else {
            for (int n = 3; n <= 10; ++n)
                f = Cat({f, FilledBlock(n, static_cast<uint8_t>(n))});
        }
        const std::string path = File("if1.z80");
        WriteFile(path, f);
        ASSERT_EQ(ReadZ80File(path.c_str()), 0);
        // The type alone switches the interface on; the second case has it on with its ROM paged
        // out. Type 4 may be tested without the version because the table has it for version 2
        // only. In version 3 it is a plain 128K.
        EXPECT_EQ(conf().if1, c.type == 1 || c.type == 4 || c.type == 5);
        EXPECT_EQ(RealPageNumbers[0] == 2, c.slot0IsIf1);
        if (c.slot0IsIf1) {
            EXPECT_EQ(ReadByte(0x0000), 0x1F); // the Interface 1 ROM image
        }
    }
}

// The loader has to set slot 0 even when the file has no Interface 1. If it left the slot alone,
// page 2 would stay in and the program would run with the wrong ROM.
TEST_F(Z80Read, SnapshotWithoutInterface1PagesTheModelRomBack) {
    Boot(48);
    SwitchOnIf1();
    PageIn(0, 2); // the Interface 1 ROM is in while the snapshot is loaded
    const std::string path = File("plain.z80");
    WriteFile(path,
              Cat({PagedHeader(2, 0), FilledBlock(4, 4), FilledBlock(5, 5), FilledBlock(8, 8)}));
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(RealPageNumbers[0], 0);
}

TEST_F(Z80Read, Snapshot128KSetsSoundChipAndPagingThroughThePorts) {
    Boot(48);
    Bytes h = PagedHeader(2, 3);
    // 0x1F sets bits 0 to 2 to bank 7, bit 3 for the second screen and bit 4 for ROM 1. Bit 5, the
    // paging lock, is clear.
    h[35] = 0x1F; // bank 7 at 0xC000 and shown, ROM 1
    h[38] = 0x0E;
    // Bytes 39 to 54 are the sixteen sound registers, which end the 55-byte header. Byte 38 is the
    // register selected last.
    for (int i = 0; i < 16; ++i)
        h[39 + i] = static_cast<unsigned char>(0xA0 + i);
    Bytes f = h;
    for (int n = 10; n >= 3; --n) // the page number decides, not the order
        f = Cat({f, FilledBlock(n, static_cast<uint8_t>(0x30 + n))});
    const std::string path = File("128.z80");
    WriteFile(path, f);
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(conf().machine, 128);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PSG[i], 0xA0 + i) << i;
    // The selected register has to be the one from the header afterwards, not the last one that
    // was filled in.
    EXPECT_EQ(Last0xFFFD, 0x0E);
    EXPECT_EQ(Last0x7FFD, 0x1F);
    // The shown screen is held as a page number: bank 7 + 4 = 11. The map below follows the same
    // rule, with banks 5 and 2 as pages 9 and 6 in the middle slots.
    EXPECT_EQ(ScreenSelect, 11);
    EXPECT_EQ(std::vector<int>(RealPageNumbers, RealPageNumbers + 4),
              (std::vector<int>{1, 9, 6, 11}));
    // Bank b comes from block b + 3, filled with 0x30 + b + 3. The last byte of the page is read
    // because it shows that the block was unpacked to its full length.
    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ(RealMemory[bank + 4][kPageSize - 1], 0x33 + bank) << bank;
}

TEST_F(Z80Read, Blocks) {
    const Bytes header48 = PagedHeader(2, 0), header128 = PagedHeader(2, 3);
    Bytes plain = {0xFF, 0xFF, 8};
    plain.insert(plain.end(), kPageSize, 0xED); // stored as it is, EDs and all
    // The 64 runs of 0xFA = 250 bytes unpack to 16000, 384 short of a page. They take 4 bytes
    // each, so the length word written below is 256; it leaves out the three bytes of the block
    // header.
    Bytes shortBlock = {0, 0, 4};
    for (int i = 0; i < 64; ++i) // 16000 bytes
        shortBlock.insert(shortBlock.end(), {0xED, 0xED, 0xFA, 0x11});
    PutWord(shortBlock, 0, static_cast<uint16_t>(shortBlock.size() - 3));
    // Messages count blocks from 0 in file order, while the page number is the third byte of a
    // block. A 48K takes pages 4, 5 and 8 for banks 2, 0 and 5, so without page 8 the error names
    // bank 5. Leftover bytes count as the start of another block: 55 + 3 * 263 + 2 = 846 bytes are
    // refused although the memory is complete.
    struct Case {
        const char* rule;
        Bytes file;
        int result;
        Lines messages; // after the two format messages
    } cases[] = {
        {"a block length of 0xFFFF is a plain page",
         Cat({header48, FilledBlock(4, 4), FilledBlock(5, 5), plain}),
         0,
         {}},
        {"a short block is warned about",
         Cat({header48, shortBlock, FilledBlock(5, 5), FilledBlock(8, 8)}),
         0,
         {"OrvMesg(1): block 0 contains only 16000 bytes"}},
        {"a page a 48K has not",
         Cat({header48, FilledBlock(3, 3)}),
         -1,
         {"OrvMesg(3): invalid page number (3) in 48K snapshot"}},
        {"a page a 128K has not",
         Cat({header128, FilledBlock(3, 3), FilledBlock(11, 11)}),
         -1,
         {"OrvMesg(3): invalid page number (11) in 128K snapshot"}},
        {"a ROM page of a 128K file",
         Cat({header128, FilledBlock(3, 3), FilledBlock(2, 2)}),
         -1,
         {"OrvMesg(3): invalid page number (2) in 128K snapshot"}},
        {"a page far beyond",
         Cat({header128, FilledBlock(255, 3)}),
         -1,
         {"OrvMesg(3): invalid page number (255) in 128K snapshot"}},
        {"too few blocks",
         Cat({header48, FilledBlock(4, 4), FilledBlock(5, 5)}),
         -1,
         {"OrvMesg(3): no block for RAM bank 5 in <PATH>"}},
        {"a block cut short by the file",
         Cat({header48, FilledBlock(4, 4), Bytes{0x00, 0x10, 5, 0xED, 0xED, 0x10, 0x05}}),
         -1,
         {"OrvMesg(3): block 1 is cut short: 4 of its 4096 bytes are in <PATH>"}},
        {"a plain page cut short",
         Cat({header48, Bytes{0xFF, 0xFF, 4, 1, 2, 3}}),
         -1,
         {"OrvMesg(3): block 0 is cut short: 3 of its 16384 bytes are in <PATH>"}},
        {"a block header cut short",
         Cat({header48, FilledBlock(4, 4), FilledBlock(5, 5), FilledBlock(8, 8), Bytes{1, 0}}),
         -1,
         {"OrvMesg(3): couldn't read page header of block 3: <PATH> ends after 846 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(48);
        FillState(8);
        const MachineState before = Capture();
        const std::string path = File("blocks.z80");
        WriteFile(path, c.file);
        EXPECT_EQ(ReadZ80File(path.c_str()), c.result);
        Lines messages = spy::Messages();
        // The comparison below skips two messages, and with fewer than two the iterator would run
        // past the end.
        ASSERT_GE(messages.size(), 2u);
        Lines expected = c.messages;
        // The table can't hold the path, which is known only at run time. The 6 is the length of
        // the placeholder, brackets included.
        for (std::string& line : expected)
            if (line.find("<PATH>") != std::string::npos)
                line.replace(line.find("<PATH>"), 6, "<" + path + ">");
        EXPECT_EQ(Lines(messages.begin() + 2, messages.end()), expected);
        if (c.result < 0) {
            EXPECT_EQ(Capture(), before); // a refused file changes nothing
        }
        // The case is picked by its rule text, so that text has to keep "0xFFFF" for these checks
        // to run. Block 8 of a 48K is bank 5, page 9.
        if (std::string(c.rule).find("0xFFFF") != std::string::npos) {
            EXPECT_EQ(RealMemory[9][0], 0xED);
            EXPECT_EQ(RealMemory[9][kPageSize - 1], 0xED);
        }
    }
}

TEST_F(Z80Read, TruncatedFilesAreRefusedWhole) {
    const Bytes file =
        Cat({PagedHeader(2, 0), FilledBlock(4, 4), FilledBlock(5, 5), FilledBlock(8, 8)});
    const std::string format = "OrvMesg(0): snapshot format is Z80 v2.0";
    const std::string type = "OrvMesg(0): hardware type is 48k";
    struct Case {
        // The file has 55 + 3 * 263 = 844 bytes, and the sizes are the borders where another error
        // takes over. At 30 bytes the length word is missing; at 54 it is there and gives the
        // total of 32 + 23 = 55. At 57 the first block header lacks a byte, and at 58 it is whole
        // but has no data.
        size_t size;
        Lines messages;
    } cases[] = {
        {0, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 0 bytes"}},
        {29, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 29 bytes"}},
        {30, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 30 bytes"}},
        {54, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 54 of 55 bytes"}},
        {55, {format, type, "OrvMesg(3): no block for RAM bank 0 in <PATH>"}},
        {57,
         {format, type,
          "OrvMesg(3): couldn't read page header of block 0: <PATH> ends after 57 bytes"}},
        {58, {format, type, "OrvMesg(3): block 0 is cut short: 0 of its 260 bytes are in <PATH>"}},
        {file.size() - 1,
         {format, type, "OrvMesg(3): block 2 is cut short: 259 of its 260 bytes are in <PATH>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Boot(48);
        FillState(3);
        const MachineState before = Capture();
        const std::string path = File("cut.z80");
        WriteFile(path, Bytes(file.begin(), file.begin() + static_cast<long>(c.size)));
        EXPECT_EQ(ReadZ80File(path.c_str()), -1);
        Lines expected = c.messages;
        for (std::string& line : expected)
            if (line.find("<PATH>") != std::string::npos)
                line.replace(line.find("<PATH>"), 6, "<" + path + ">");
        EXPECT_EQ(spy::Messages(), expected);
        EXPECT_EQ(Capture(), before);
    }
}

// The cut falls in the last block, so seven good blocks and a change of model come before the
// error. The loader must check the file to its end before it touches the machine.
TEST_F(Z80Read, Truncated128KFileChangesNothing) {
    Boot(48);
    FillState(12);
    Bytes f = PagedHeader(2, 3);
    for (int n = 3; n <= 10; ++n)
        f = Cat({f, FilledBlock(n, static_cast<uint8_t>(n))});
    f.resize(f.size() - 100);
    const MachineState before = Capture();
    const std::string path = File("cut128.z80");
    WriteFile(path, f);
    EXPECT_EQ(ReadZ80File(path.c_str()), -1);
    EXPECT_EQ(Capture(), before); // still a 48K, with its memory
}

// The mode is the low two bits of byte 29, so 3 can occur in a file although the processor has
// modes 0 to 2. The file is still loaded, and the warning comes first in the list.
TEST_F(Z80Read, InterruptModeThreeIsTakenAs2) {
    Boot(48);
    Bytes h = V1Header(0, false);
    h[29] = 0x03;
    const std::string path = File("im3.z80");
    WriteFile(path, Cat({h, ImagePattern()}));
    ASSERT_EQ(ReadZ80File(path.c_str()), 0);
    EXPECT_EQ(Cpu.IM, 2);
    EXPECT_EQ(spy::Messages()[0], "OrvMesg(1): invalid interrupt mode 3 in snapshot, using 2");
}

// A file that can't be opened is reported with level 4, where refused contents get level 3.
TEST_F(Z80Read, MissingFileIsReported) {
    Boot(48);
    const std::string path = File("none.z80");
    EXPECT_EQ(ReadZ80File(path.c_str()), -1);
    EXPECT_EQ(spy::Messages(), Lines{"OrvMesg(4): couldn't open <" + path + "> for reading"});
}

} // namespace
} // namespace qelo::test
