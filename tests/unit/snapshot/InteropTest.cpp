// Snapshots as another program writes them: Qelo's own files converted by
// libspectrum's snapconv (fuse-emulator-utils) into Z80 version 3, SZX
// (compressed and not) and SNA, loaded back with the same registers and
// memory. snapconv is only a test tool here; without it the tests skip.
#include "media/snapshot_image.h"
#include "tests/unit/snapshot/SnapshotFixture.h"

#include <cstdlib>
#include <filesystem>

namespace qelo::test {
namespace {

using Interop = SnapshotTest;

bool HaveSnapconv() {
    return std::system("snapconv --version >/dev/null 2>&1") == 0;
}

// Converts with snapconv; true when it succeeded.
bool Convert(const std::string& from, const std::string& to, const char* options = "") {
    const std::string command =
        std::string("snapconv ") + options + " '" + from + "' '" + to + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_F(Interop, LibspectrumFilesLoadWithTheSameState) {
    if (!HaveSnapconv()) GTEST_SKIP() << "snapconv (fuse-emulator-utils) is not installed";
    struct Case {
        int model;
        const char* target;  // the converted file's name
        const char* options; // for snapconv
        int header;          // Z80: the additional header length expected, else 0
    } cases[] = {
        {48, "v3.z80", "", 54}, {128, "v3.z80", "", 54}, {3, "v3.z80", "", 55},
        {48, "c.szx", "", 0},   {128, "c.szx", "", 0},   {3, "c.szx", "", 0},
        {48, "n.szx", "-n", 0}, {128, "n.szx", "-n", 0}, {3, "n.szx", "-n", 0},
        {128, "s.sna", "", 0},  {48, "s.sna", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.target);
        Boot(c.model);
        FillState(static_cast<unsigned>(c.model) + 3);
        Cpu.SP = 0x9000;     // a 48K SNA stacks PC below it
        Cpu.IFF1 = Cpu.IFF2; // SNA keeps one of them
        if (c.model != 48) OutByte(0x7FFD, 0x14);
        if (c.model == 3) OutBank678(0x04);
        const MachineState before = Capture(c.model == 48);
        const std::string ours = File(c.model == 3 ? "ours.szx" : "ours.z80");
        std::string name = ours;
        ASSERT_EQ(WriteSnapshot(name.data()), 0);
        const std::string theirs = File(c.target);
        ASSERT_TRUE(Convert(ours, theirs, c.options));
        if (c.header) {
            const Bytes f = ReadFile(theirs);
            ASSERT_GE(f.size(), 34u);
            EXPECT_EQ(f[30] | f[31] << 8, c.header);
        }
        Boot(c.model == 48 ? 128 : 48);
        Scramble();
        name = theirs;
        ASSERT_EQ(ReadSnapshot(name.data()), 0);
        MachineState after = Capture(c.model == 48);
        if (c.model == 48) { // no sound chip to compare
            memcpy(after.psg, before.psg, sizeof after.psg);
            after.lastfffd = before.lastfffd;
        }
        if (std::string(c.target) == "s.sna") {
            // SNA keeps neither the sound chip nor the issue, and a 48K one
            // leaves PC stacked in RAM below SP.
            memcpy(after.psg, before.psg, sizeof after.psg);
            after.lastfffd = before.lastfffd;
            after.issue = before.issue;
            if (c.model == 48) after.ram = before.ram;
        }
        EXPECT_EQ(after, before);
        std::filesystem::remove(theirs);
    }
}

TEST_F(Interop, QeloSzxReadsInLibspectrum) {
    if (!HaveSnapconv()) GTEST_SKIP() << "snapconv (fuse-emulator-utils) is not installed";
    for (int model : {48, 128, 3}) {
        SCOPED_TRACE(model);
        Boot(model);
        FillState(21);
        const MachineState before = Capture(model == 48);
        std::string ours = File("q.szx");
        ASSERT_EQ(WriteSnapshot(ours.data()), 0);
        // Through libspectrum's reader and its Z80 writer, then ours again.
        const std::string theirs = File("back.z80");
        ASSERT_TRUE(Convert(File("q.szx"), theirs));
        Boot(48);
        Scramble();
        ASSERT_EQ(ReadZ80File(theirs.c_str()), 0);
        MachineState after = Capture(model == 48);
        if (model == 48) {
            memcpy(after.psg, before.psg, sizeof after.psg);
            after.lastfffd = before.lastfffd;
        }
        EXPECT_EQ(after, before);
    }
}

// The processor's inner state as libspectrum reads our SZX (snapdump), and
// back from the SZX libspectrum writes of it.
TEST_F(Interop, TheProcessorsInnerStateCrossesBothWays) {
    if (!HaveSnapconv() || !HaveSnapdump())
        GTEST_SKIP() << "snapconv and snapdump (fuse-emulator-utils) are not installed";
    Boot(128);
    FillState(12);
    SetInnerState(0x9000, 0x4321);
    std::string ours = File("inner.szx");
    ASSERT_EQ(WriteSnapshot(ours.data()), 0);
    const std::string report = Snapdump(ours, File("dump.txt"));
    for (const char* line : {"PC:  0x9000", "meptr:  0x4321", "halted: 1", "last instruction EI: 1",
                             "last instruction set flags: 1"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

    const std::string theirs = File("theirs.szx");
    ASSERT_TRUE(Convert(ours, theirs));
    Boot(48);
    Scramble();
    ClearInnerState();
    ASSERT_EQ(ReadSnapshot(std::string(theirs).data()), 0);
    EXPECT_TRUE(HasInnerState(0x9000, 0x4321));
}

// The Interface 1 with its ROM paged in, as libspectrum reads our SZX and
// writes it again.
TEST_F(Interop, TheInterface1CrossesBothWays) {
    if (!HaveSnapconv() || !HaveSnapdump())
        GTEST_SKIP() << "snapconv and snapdump (fuse-emulator-utils) are not installed";
    Boot(48);
    SwitchOnIf1();
    FillState(8);
    PageIn(0, 2);
    std::string ours = File("if1.szx");
    ASSERT_EQ(WriteSnapshot(ours.data()), 0);
    const std::string report = Snapdump(ours, File("dump.txt"));
    for (const char* line :
         {"Interface I paged: 1", "Interface I custom rom: 0", "Interface I microdrive count: 8"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    const std::string theirs = File("theirs.szx");
    ASSERT_TRUE(Convert(ours, theirs));
    Boot(48);
    ProvideIf1Rom();
    ASSERT_EQ(ReadSnapshot(std::string(theirs).data()), 0);
    EXPECT_TRUE(conf().if1);
    EXPECT_EQ(RealPageNumbers[0], 2);
}

// An Interface 1 ROM of the file's own as libspectrum reads our SZX and
// writes it again (compressed): the machine runs with it either way.
TEST_F(Interop, AnInterface1RomOfTheFileCrossesBothWays) {
    if (!HaveSnapconv() || !HaveSnapdump())
        GTEST_SKIP() << "snapconv and snapdump (fuse-emulator-utils) are not installed";
    Boot(48);
    SwitchOnIf1();
    FillState(9);
    SnapshotImage image = CaptureSnapshot();
    image.if1Paged = true;
    image.if1Rom.assign(8192, 0x5A);
    image.if1Rom[0x100] = 0xC3;
    SnapshotBytes bytes;
    BuildSzx(image, bytes, true);
    const std::string ours = File("rom.szx");
    WriteFile(ours, Bytes(bytes.begin(), bytes.end()));
    EXPECT_NE(Snapdump(ours, File("dump.txt")).find("Interface I custom rom: 1"),
              std::string::npos);
    const std::string theirs = File("theirs.szx");
    ASSERT_TRUE(Convert(ours, theirs));
    Boot(48);
    ProvideIf1Rom();
    ASSERT_EQ(ReadSnapshot(std::string(theirs).data()), 0);
    EXPECT_EQ(RealPageNumbers[0], 2);
    EXPECT_EQ(ReadByte(0x0000), 0x5A);
    EXPECT_EQ(ReadByte(0x0100), 0xC3);
}

// The +3's disk motor is bit 3 of port 0x1FFD, which SPCR keeps (our +3
// block says the same); libspectrum reads and writes it there.
TEST_F(Interop, ThePlus3DiskMotorCrossesBothWays) {
    if (!HaveSnapconv() || !HaveSnapdump())
        GTEST_SKIP() << "snapconv and snapdump (fuse-emulator-utils) are not installed";
    Boot(3);
    FillState(10);
    OutBank678(0x0C); // motor on, printer strobe high
    std::string ours = File("motor.szx");
    ASSERT_EQ(WriteSnapshot(ours.data()), 0);
    EXPECT_NE(Snapdump(ours, File("dump.txt")).find("+3 mem: 0x0C"), std::string::npos);
    const std::string theirs = File("theirs.szx");
    ASSERT_TRUE(Convert(ours, theirs));
    Boot(3);
    ASSERT_EQ(ReadSnapshot(std::string(theirs).data()), 0);
    EXPECT_EQ(Last0x1FFD, 0x0C);
}

} // namespace
} // namespace qelo::test
