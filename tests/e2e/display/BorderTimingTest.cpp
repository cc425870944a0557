// The T-state at which an OUT to the ULA port changes the border, on each
// model, by tests/asm/border_timing.asm run on the whole machine and the
// frame image as the beam drew it. The ULA latches the colour a T-state
// into the OUT's I/O cycle and shows it from the next block of 4 T-states
// (8 pixels) lined up with the picture's first pixel: 14336 on the 48K,
// 14364 on the 128K, 14365 on the +2A/+3. A row of the image starts 24
// T-states before its picture line.
#include "machine/beam.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/ulatiming.h"
#include "tests/support/Machine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelo::test {
namespace {

// The first x at or after `from` on image row y showing border colour c.
int FirstOf(int y, int c, int from = 0) {
    for (int x = from; x < kFrameWidth; ++x)
        if (FrameImage[y][x] == BorderCode(c)) return x;
    return -1;
}

class BorderTiming : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Models, BorderTiming, testing::Values(48, 128, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return ModelTestName(info.param);
                         });

// From frame T-state `start` at `start` (7 + 7 T-states to the first OUT's I/O cycle,
// whose second T-state is position 0 of the delay pattern on picture line
// 10 for the first start of each model):
// 48K from 16560: the I/O cycle at 16574 waits 6 (the OUT ends at 16584),
//   the second OUT's starts at 16782 and latches at 16783, 2447 after the
//   picture's start: the block at 2448, 16 T-states before line 11's
//   picture (2464), pixel 48 - 32 = 16 of image row 59. From 16562 the
//   first waits 4 and ends at 16584 all the same: the same pixel.
// 128K from 16626: the first waits 6; the second latches at 16849, 2485
//   after 14364: the block at 2488, 20 before line 11's picture (2508),
//   pixel 8. From 16628 a wait of 4, the same pixel.
// +3, no wait: from 16630 the second latches at 16847, 2482 after 14365:
//   the block at 2484, pixel 0; from 16632 at 16849, 2484: the block there,
//   pixel 0 (with the 128K's start, 14364, 2485 and pixel 8); from 16633 at
//   16850, 2485: the block at 2488, pixel 8.
// The first OUT, in the picture, shows from the right border (pixel 304) of
// row 58.
TEST_P(BorderTiming, AnOutShowsFromTheBlockAfterItsLatch) {
    const int model = GetParam();
    QELO_SKIP_MISSING_ROM(MissingOriginalRom(OriginalRomsOf(model)));
    const struct {
        int model, start, x;
    } cases[] = {
        {48, 16560, 16}, {48, 16562, 16}, {128, 16626, 8}, {128, 16628, 8},
        {3, 16630, 0},   {3, 16632, 0},   {3, 16633, 8},
    };
    Machine machine({"--machine", std::to_string(model), "-L", OriginalRomDir(), "--if1", "off",
                     "--refresh", "1"});
    ASSERT_TRUE(machine.Start());
    ASSERT_TRUE(machine.RunFrames(20));
    const std::vector<unsigned char> program = ReadAsmBinary("border_timing");
    const uint16_t done = static_cast<uint16_t>(program[2] | program[3] << 8);
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message() << "from " << c.start);
        for (size_t i = 0; i < program.size(); ++i)
            WriteByte(static_cast<uint16_t>(0x8000 + i), program[i]);
        Cpu.IFF1 = Cpu.IFF2 = 0;
        Cpu.PC = 0x8004; // start
        OutByte(0x00FE, 7);
        SetFrameTstate(c.start);
        ASSERT_TRUE(machine.RunUntilPc(done, 2));
        const int frames = nInterrupts;
        ASSERT_TRUE(machine.RunFrames(1));
        ASSERT_EQ(nInterrupts, frames + 1);
        EXPECT_EQ(FirstOf(58, 2), 304) << "the first OUT: row 58";
        EXPECT_EQ(FirstOf(59, 4), c.x) << "the second OUT: row 59";
        if (c.x > 0) {
            EXPECT_EQ(FrameImage[59][c.x - 1], BorderCode(2));
        }
    }
}

} // namespace
} // namespace qelo::test
