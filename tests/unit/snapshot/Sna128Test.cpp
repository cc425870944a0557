// The 128K form of SNA files: written by a 128K or +3 machine, read back
// with its paging, and refused whole when its size does not fit.
#include "tests/unit/snapshot/SnapshotFixture.h"

namespace qelo::test {
namespace {

using Sna128 = SnapshotTest;

TEST_F(Sna128, RoundTripByBankAtTheTop) {
    // Banks 2 and 5 at 0xC000 stand twice in the file, the others once.
    struct Case {
        uint8_t port;
        size_t size;
    } cases[] = {{0x00, 131103}, {0x03, 131103}, {0x0F, 131103}, {0x02, 147487}, {0x15, 147487}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.port));
        Boot(128);
        FillState(c.port + 1u);
        OutByte(0x7FFD, c.port);
        const MachineState before = Capture();
        const std::string path = File("game.sna");
        ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
        EXPECT_EQ(Capture(), before);
        const Bytes f = ReadFile(path);
        ASSERT_EQ(f.size(), c.size);
        EXPECT_EQ(f[49179] | f[49180] << 8, Cpu.PC);
        EXPECT_EQ(f[49181], c.port);
        EXPECT_EQ(f[23] | f[24] << 8, Cpu.SP); // PC is not on the stack
        Boot(48);
        Scramble();
        ASSERT_EQ(ReadSnaFile(path.c_str()), 0);
        MachineState after = Capture();
        // The format keeps neither the sound chip nor the issue.
        memcpy(after.psg, before.psg, sizeof after.psg);
        after.lastfffd = before.lastfffd;
        EXPECT_EQ(after, before);
        EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(0): snapshot format is SNA",
                                          "OrvMesg(0): hardware type is 128K"}));
    }
}

TEST_F(Sna128, Plus3SavesThe128KForm) {
    Boot(3);
    FillState(4);
    const std::string path = File("p3.sna");
    std::string name = path;
    ASSERT_EQ(WriteSnapshot(name.data()), 0);
    EXPECT_EQ(ReadFile(path).size(), 131103u);
}

TEST_F(Sna128, SizeThatDoesNotFitTheTopBankIsRefusedWhole) {
    Boot(128);
    FillState(2);
    OutByte(0x7FFD, 0x05); // bank 5 at the top needs six more banks
    const std::string path = File("odd.sna");
    ASSERT_EQ(WriteSnaFile(path.c_str()), 0);
    Bytes f = ReadFile(path);
    ASSERT_EQ(f.size(), 147487u);
    f[49181] = 0x01; // now claims bank 1, which needs five
    WriteFile(path, f);
    Boot(48);
    FillState(7);
    const MachineState before = Capture();
    EXPECT_EQ(ReadSnaFile(path.c_str()), -1);
    EXPECT_EQ(spy::Messages().back(), "OrvMesg(3): <" + path +
                                          "> has 147487 bytes, but with bank 1 at 0xC000 a "
                                          "128K SNA has 131103");
    EXPECT_EQ(Capture(), before);
}

// Truncated files and sizes no SNA has: a clear message, nothing loaded.
TEST_F(Sna128, FilesOfOtherSizesAreRefusedWhole) {
    const std::string path = File("bad.sna");
    const std::string any = "an SNA file has 49179, 131103 or 147487";
    const struct {
        size_t size;
        std::string message;
    } cases[] = {
        {20, "couldn't read snapshot header: <" + path + "> has only 20 bytes"},
        {1000, "premature EOF on <" + path + ">: 1000 of 49179 bytes"},
        {49178, "premature EOF on <" + path + ">: 49178 of 49179 bytes"},
        {49180, "<" + path + "> has 49180 bytes: " + any},
        {131102, "<" + path + "> has 131102 bytes: " + any},
        {131104, "<" + path + "> has 131104 bytes: " + any},
        {147488, "<" + path + "> is larger than any snapshot (over 147487 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Boot(128);
        FillState(5);
        const MachineState before = Capture();
        WriteFile(path, Bytes(c.size, 0x01));
        EXPECT_EQ(ReadSnaFile(path.c_str()), -1);
        EXPECT_EQ(spy::Messages().back(), "OrvMesg(3): " + c.message);
        EXPECT_EQ(Capture(), before);
    }
}

} // namespace
} // namespace qelo::test
