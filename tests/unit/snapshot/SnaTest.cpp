// SNA files: the layout written, the round trip, the saved machine left
// alone, and every way a file can be refused.
#include "tests/unit/snapshot/SnapshotFixture.h"

#include <filesystem>

namespace qelo::test {
namespace {

using Sna = SnapshotTest;

// The size of a 48K file: a 27-byte header and the three 16 KB banks seen from 0x4000 to 0xFFFF,
// 27 + 3 * 16384 = 49179. The tests find the byte of an address at f[27 + address - 0x4000].
constexpr size_t kSnaSize = 49179;

TEST_F(Sna, WritesTheHeaderFieldByFieldAndPushesPc) {
    Boot(48);
    FillState(3);
    // The pushed PC takes the two bytes below SP, 0x8000 and 0x8001, the first two of the third 16
    // KB slot. The header must therefore hold the lowered SP, 0x8000, and not 0x8002.
    Cpu.SP = 0x8002;
    Cpu.PC = 0x1234;
    Cpu.IFF2 = Cpu.IFF1 = 1;
    Cpu.IM = 2;
    const std::string path = File("a.sna");
    ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
    const Bytes f = ReadFile(path);
    ASSERT_EQ(f.size(), kSnaSize);
    const z80::Registers& c = Cpu;
    // Register pairs go low byte first, the alternate set ahead of the main one. Byte 19 holds
    // IFF2 as bit 2, hence 0x04; bytes 23 and 24 are the SP after the push, then come IM and the
    // border. The registers can be read from Cpu after the save because the save must not change
    // them.
    const Bytes header = {c.I,   c.L_,  c.H_,
                          c.E_,  c.D_,  c.C_,
                          c.B_,  c.F_,  c.A_,
                          c.L,   c.H,   c.E,
                          c.D,   c.C,   c.B,
                          c.IYL, c.IYH, c.IXL,
                          c.IXH, 0x04,  c.R,
                          c.F,   c.A,   0x00,
                          0x80,  0x02,  static_cast<unsigned char>(LastBorderColor)};
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 27), header);
    // The stacked PC lies at the header's SP, inside the dump.
    EXPECT_EQ(f[27 + 0x8000 - 0x4000], 0x34);
    // Stacked as the Z80 pushes it: the high byte of 0x1234 at the higher address.
    EXPECT_EQ(f[27 + 0x8001 - 0x4000], 0x12);
    // The rest of the dump is memory as mapped.
    for (uint16_t a : {0x4000, 0x5AFF, 0x7FFF, 0x8002, 0xC000, 0xFFFF})
        EXPECT_EQ(f[27 + a - 0x4000], ReadByte(a)) << a;
}

TEST_F(Sna, SaveLeavesTheMachineBitForBit) {
    Boot(48);
    FillState(5);
    Cpu.SP = 0x5802; // PC goes onto the attributes: the display must be told twice
    // All eight banks are captured, so a pushed PC left behind at 0x5800 and 0x5801 would show as
    // a difference. FillState has just cleared the spies, which makes an empty message list mean
    // that the save itself reported nothing.
    const MachineState before = Capture();
    ASSERT_EQ(WriteSnaFile(File("a.sna").c_str()), 0);
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(spy::Messages(), Lines{});
}

// The state an SNA file brings back: the machine as saved, with PC left in
// the two bytes under the stack, where the file holds it.
MachineState WithStackedPc(MachineState s) {
    // SP and PC of the state stay as they were, since a load pops PC and raises SP again; just the
    // two RAM bytes differ. The bank comes from the live page map, so this must run before the
    // machine is paged differently. With seed 2, SP is 0x8222: the bytes go to 0x8220 and 0x8221,
    // in slot 2.
    for (int i = 0; i < 2; ++i) {
        const uint16_t address = static_cast<uint16_t>(s.cpu.SP - 2 + i);
        const int bank = RealPageNumbers[address >> 14] - 4;
        // The low byte of PC goes to SP - 2 (no shift), the high byte to SP - 1 (shift by 8).
        s.ram[bank][address & 0x3FFF] = static_cast<unsigned char>(s.cpu.PC >> (8 * i));
    }
    return s;
}

TEST_F(Sna, RoundTripRestoresEverything) {
    // These seeds give interrupt modes 1, 2 and 0, with the flip-flops on for seed 1 and off for 2
    // and 6.
    for (unsigned seed : {1u, 2u, 6u}) {
        SCOPED_TRACE(seed);
        Boot(48);
        FillState(seed);
        const MachineState before = WithStackedPc(Capture(true));
        const std::string path = File("r.sna");
        ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
        // The sound chip is left out: an SNA file does not carry it, so scrambled registers would
        // stay scrambled and fail the comparison. Scramble also clears the spies, so the messages
        // below are those of the load alone.
        Scramble(false);
        ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
        EXPECT_EQ(Capture(true), before);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is SNA",
                                          "OrvMesg(0): hardware type is 48K"}));
        // The load must finish by redrawing the whole bitmap, offsets 0 to 0x17FF, or the screen
        // would still show the scrambled picture.
        EXPECT_EQ(spy::Calls().back(), "Draw(0000-17ff)");
    }
}

TEST_F(Sna, LoadingOnA128KSwitchesTo48KShowingBank5) {
    Boot(48);
    FillState(2);
    const MachineState before = WithStackedPc(Capture(true));
    const std::string path = File("r.sna");
    ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
    Boot(128);
    OutByte(0x7FFD, 0x1F); // bank 7 shown, ROM 1, bank 7 at 0xC000
    ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
    MachineState after = Capture(true);
    EXPECT_EQ(after.machine, 48);
    // Page numbers are the RAM bank plus 4, so 9 is bank 5. The map below reads the same way: ROM
    // page 0, then banks 5, 2 and 0.
    EXPECT_EQ(after.screen, 9);
    EXPECT_EQ(std::vector<int>(after.pages, after.pages + 4), (std::vector<int>{0, 9, 6, 4}));
    EXPECT_EQ(after.ram, before.ram);
    EXPECT_EQ(after.cpu.PC, before.cpu.PC);
}

TEST_F(Sna, LoadingPagesTheBasicRomBackIn) {
    // The Multiface or Interface 1 ROM is in at 0x0000 while a snapshot loads.
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        Boot(48);
        FillState(1);
        const std::string path = File("rom.sna");
        ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
        // Paged in after the save, so that the load alone has to bring page 0 back.
        PageIn(0, page);
        ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
        EXPECT_EQ(RealPageNumbers[0], 0);
    }
}

TEST_F(Sna, StackInRomIsRefusedAndWritesNothing) {
    // Each value puts at least one of the bytes at SP - 2 and SP - 1 into ROM: 0x0001 gives 0xFFFF
    // and 0x0000, 0x4001 gives 0x3FFF and 0x4000, and the other two lie wholly below 0x4000.
    for (uint16_t sp : {0x0000 + 1, 0x4000, 0x4001, 0x2000}) {
        SCOPED_TRACE(sp);
        Boot(48);
        FillState(1);
        Cpu.SP = sp;
        const MachineState before = Capture();
        const std::string path = File("rom.sna");
        EXPECT_EQ(WriteSnaFile(path.c_str()), -1);
        ASSERT_EQ(spy::Messages().size(), 1u);
        // rfind from position 0 tests for a prefix: the severity is fixed, the wording is left
        // open.
        EXPECT_EQ(spy::Messages()[0].rfind("OrvMesg(3): ", 0), 0u) << spy::Messages()[0];
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(Capture(), before);
    }
}

TEST_F(Sna, StackAtTheTopOfMemoryWrapsToZero) {
    // SP 0x0000: PC goes to 0xFFFE and 0xFFFF, inside the dump.
    Boot(48);
    FillState(1);
    Cpu.SP = 0x0000;
    Cpu.PC = 0xBEEF;
    const std::string path = File("top.sna");
    ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
    const Bytes f = ReadFile(path);
    // 0x0000 - 2 wraps to 0xFFFE, stored low byte first. That address lies at 27 + 0xFFFE - 0x4000
    // = 49177, so PC fills the last two bytes of the file.
    EXPECT_EQ(f[23], 0xFE);
    EXPECT_EQ(f[24], 0xFF);
    EXPECT_EQ(f[kSnaSize - 2], 0xEF);
    EXPECT_EQ(f[kSnaSize - 1], 0xBE);
    Scramble();
    ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
    EXPECT_EQ(Cpu.PC, 0xBEEF);
    EXPECT_EQ(Cpu.SP, 0x0000);
}

TEST_F(Sna, UnopenableFileIsReported) {
    Boot(48);
    const std::string dir = File("");
    EXPECT_EQ(WriteSnaFile(dir.c_str()), -1);
    EXPECT_EQ(spy::Messages(),
              Lines{"OrvMesg(3): <" + dir + "> is not a regular file, nothing written"});
}

// An SNA file with a header of our own: SP 0x8000 with PC 0x6789 stacked.
Bytes SnaFile(uint8_t iff, uint8_t im) {
    Bytes f(kSnaSize, 0);
    f[19] = iff;
    f[25] = im;
    f[26] = 0xFA; // only bits 0..2 are the border
    // The load pops 0x89 and 0x67 from 0x8000, which gives PC 0x6789 and SP 0x8002. The border
    // byte 0xFA ends in the bits 010, colour 2.
    PutWord(f, 23, 0x8000);
    f[27 + 0x4000] = 0x89;
    f[27 + 0x4001] = 0x67;
    return f;
}

TEST_F(Sna, InterruptFlipFlopsAreSingleBits) {
    struct Case {
        uint8_t byte19;
        int iff;
    } cases[] = {{0x00, 0}, {0x03, 0}, {0x04, 1}, {0x08, 1}, {0x80, 1}, {0xFF, 1}};
    // Bits 0 and 1 alone leave interrupts off, while bit 2, 3 or 7 turns them on. The flip-flops
    // must come out as exactly 1, not as the bits found in the byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte19));
        Boot(48);
        const std::string path = File("iff.sna");
        WriteFile(path, SnaFile(c.byte19, 1));
        ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
        EXPECT_EQ(Cpu.IFF1, c.iff);
        EXPECT_EQ(Cpu.IFF2, c.iff);
        EXPECT_EQ(Cpu.PC, 0x6789);
        EXPECT_EQ(Cpu.SP, 0x8002);
        EXPECT_EQ(LastBorderColor, 2);
    }
}

TEST_F(Sna, InterruptModeAbove2IsTakenAs2) {
    Boot(48);
    const std::string path = File("im.sna");
    WriteFile(path, SnaFile(0, 5));
    ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
    // A bad mode is a warning and no refusal: the load still returns 0.
    EXPECT_EQ(Cpu.IM, 2);
    EXPECT_EQ(spy::Messages(),
              (Lines{"OrvMesg(0): snapshot format is SNA", "OrvMesg(0): hardware type is 48K",
                     "OrvMesg(1): invalid interrupt mode 5 in snapshot, using 2"}));
}

TEST_F(Sna, TruncatedFilesAreRefusedWhole) {
    const std::string format = "OrvMesg(0): snapshot format is SNA";
    const std::string type48 = "OrvMesg(0): hardware type is 48K";
    struct Case {
        size_t size;
        Lines messages;
    } cases[] = {
        {0, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 0 bytes"}},
        {26, {"OrvMesg(3): couldn't read snapshot header: <PATH> has only 26 bytes"}},
        {27 + 1000, {format, type48, "OrvMesg(3): premature EOF on <PATH>: 1027 of 49179 bytes"}},
        {kSnaSize - 1,
         {format, type48, "OrvMesg(3): premature EOF on <PATH>: 49178 of 49179 bytes"}},
        {kSnaSize + 1,
         {format, type48,
          "OrvMesg(3): <PATH> has 49180 bytes: an SNA file has 49179, 131103 or 147487"}},
        {131103 - 1,
         {format, type48,
          "OrvMesg(3): <PATH> has 131102 bytes: an SNA file has 49179, 131103 or 147487"}},
    };
    // Files shorter than the 27-byte header fail before the format is announced; longer ones
    // announce format and model first, then fail on their size. The path is known only at run
    // time, so the table holds a <PATH> mark that is replaced below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Boot(48);
        FillState(5);
        const MachineState before = Capture();
        Bytes f(c.size);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<unsigned char>(i * 7 + 1);
        const std::string path = File("short.sna");
        WriteFile(path, f);
        EXPECT_EQ(ReadSnaFile(path.c_str()), -1);
        Lines expected = c.messages;
        for (std::string& line : expected)
            if (line.find("<PATH>") != std::string::npos)
                line.replace(line.find("<PATH>"), 6, "<" + path + ">");
        EXPECT_EQ(spy::Messages(), expected);
        EXPECT_EQ(Capture(), before); // nothing of the file reached the machine
    }
}

TEST_F(Sna, MissingFileIsReported) {
    Boot(48);
    const std::string path = File("none.sna");
    // The load fails on opening, so no format message comes before the error.
    EXPECT_EQ(ReadSnaFile(path.c_str()), -1);
    EXPECT_EQ(spy::Messages(), Lines{"OrvMesg(4): couldn't open <" + path + "> for reading"});
}

} // namespace
} // namespace qelo::test
