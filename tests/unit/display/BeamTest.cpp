// The beam: the border and the picture in the frame image at the T-states
// the ULA draws them. The machine's clock (Tstates, from the frame's start)
// is set by hand to the T-state a bus cycle starts at, then the port or
// memory is written as the processor does, and the frame is ended.
#include "machine/beam.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "machine/ulatiming.h"
#include "tests/support/Settings.h"

#include <gtest/gtest.h>

namespace {

using qelo::test::Settings;

// A machine of the model without its processor: memory, pages, the frame's
// geometry, a clean screen (zeros, black ink on white paper) drawn whole,
// a white border.
class Beam : public ::testing::Test {
  protected:
    void Boot(int machine) {
        mSettings.reset();
        mSettings = std::make_unique<Settings>(
            std::vector<std::string>{"--machine", std::to_string(machine)});
        static const bool memory = (InitMemory(), true);
        (void)memory;
        InitPages();
        linesPerFrame = ModelLinesPerFrame(machine);
        cyclesPerLine = ModelFrameTstates(machine) / linesPerFrame;
        cyclesPerFrame = ModelFrameTstates(machine);
        for (int page : {9, 11}) {
            std::fill(RealMemory[page], RealMemory[page] + 6144, 0x00);
            std::fill(RealMemory[page] + 6144, RealMemory[page] + 6912, 0x38);
        }
        At(0);
        OutByte(0x00FE, 7);
        ForceScreenRefresh();
        ScreenRefresh();
        FrameEnd();
        BeamHandover();
    }
    // The clock at frame T-state t.
    static void At(int t) { Tstates = t; }
    std::unique_ptr<Settings> mSettings;
};

constexpr uint8_t kPaper = 0x38;      // white paper, black ink, not BRIGHT
constexpr uint8_t kInk = 0x38 | 0x80; // a set pixel of that attribute
constexpr uint8_t kWhite = BorderCode(7);

// The image row and pixel where a border change by an OUT whose I/O cycle
// starts at frame T-state `out` first shows. The ULA latches the colour a
// T-state into the cycle and shows it from the next block of 8 pixels
// (4 T-states) lined up with the picture's columns. 48K: the picture's top
// left pixel at 14336, 224 T-states a line, image row 0 is line 16 and a
// row starts 24 T-states (48 pixels) before its picture; 128K: 14364, 228,
// line 15; +3: 14365, 228, line 15.
TEST_F(Beam, AnOutChangesTheBorderFromTheNextBlock) {
    struct Case {
        int machine, out, row, x;
    } cases[] = {
        {48, 14310, 48, 0},   // latched at 14311: the block at 14312, row 48's first pixel
        {48, 14311, 48, 0},   // latched on the block's T-state
        {48, 14312, 48, 8},   // one later: the next block
        {48, 14474, 48, 328}, // the right border: 14476 is pixel 328
        {48, 14488, 49, 0},   // 14489 is past row 48's last border pixel (14488): row 49
        {48, 3565, 0, 16},    // the top border: image row 0 (line 16) starts at 3560
        {128, 16619, 58, 0},  // 14364 + 10 * 228 - 24
        {128, 16620, 58, 8},  // latched at 16621: the block at 16624
        {128, 16622, 58, 8},  {3, 16619, 58, 0},
        {3, 16620, 58, 0}, // latched at 16621, where the +3's row 58 starts (14365 + 2280 - 24)
        {3, 16621, 58, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machine << " out at " << c.out);
        Boot(c.machine);
        At(c.out);
        OutByte(0x00FE, 2); // red
        FrameEnd();
        const uint8_t red = BorderCode(2);
        if (c.x > 0) {
            EXPECT_EQ(FrameImage[c.row][c.x - 1], kWhite);
        } else {
            EXPECT_EQ(FrameImage[c.row - 1][kFrameWidth - 1], kWhite);
        }
        EXPECT_EQ(FrameImage[c.row][c.x], red);
        EXPECT_EQ(FrameImage[c.row + 1][0], red);
        EXPECT_EQ(FrameImage[kFrameHeight - 1][kFrameWidth - 1], red);
        EXPECT_EQ(FrameImage[0][0], c.row == 0 && c.x == 0 ? red : kWhite);
        EXPECT_EQ((BeamTstateOf(c.x, c.row) - ula::TimingOf(c.machine).firstPixel) % 4, 0)
            << "a block's first pixel";
        // The next frame is red from end to end.
        FrameEnd();
        EXPECT_EQ(FrameImage[0][0], red);
        EXPECT_EQ(FrameImage[c.row][c.x - (c.x > 0 ? 1 : 0)], red);
    }
}

// The picture's bytes keep their place in the image (every border change
// leaves the picture alone).
TEST_F(Beam, TheBorderLeavesThePictureAlone) {
    Boot(48);
    WriteByte(0x4000, 0xFF);
    ScreenRefresh();
    At(14300);
    OutByte(0x00FE, 1);
    FrameEnd();
    EXPECT_EQ(FrameImage[kFramePictureTop][kFramePictureLeft], kInk);
    EXPECT_EQ(FrameImage[kFramePictureTop][kFramePictureLeft + 8], kPaper);
    EXPECT_EQ(FrameImage[kFramePictureTop][kFramePictureLeft - 1], BorderCode(1));
    EXPECT_EQ(FrameImage[kFramePictureTop][kFramePictureLeft + 256], BorderCode(1));
}

// A store to the screen shows in this frame when it lands before the ULA
// reads its cell, else in the next. The ULA reads the bitmap byte of column
// c on picture line y at 14338 + 224 y + 8 (c / 2) + 2 (c % 2) on the 48K,
// the attribute a T-state later; a store is in memory one T-state into its
// write cycle.
TEST_F(Beam, AStoreIsSeenWhenItLandsBeforeTheRead) {
    struct Case {
        uint16_t address;
        uint8_t value;
        int store; // the write cycle's start
        int x, y;  // the pixel that shows it (picture coordinates)
        bool now;  // seen in this frame
    } cases[] = {
        {0x4000, 0xFF, 14336, 0, 0, true},
        {0x4000, 0xFF, 14337, 0, 0, true},
        {0x4000, 0xFF, 14338, 0, 0, false},
        {0x4001, 0xFF, 14339, 8, 0, true},
        {0x4001, 0xFF, 14340, 8, 0, false},
        {0x4002, 0xFF, 14345, 16, 0, true},
        {0x4002, 0xFF, 14346, 16, 0, false},
        {0x401F, 0xFF, 14459, 248, 0, true},
        {0x401F, 0xFF, 14460, 248, 0, false},
        {0x4100, 0xFF, 14561, 0, 1, true},
        {0x4100, 0xFF, 14562, 0, 1, false},
        {0x57E0, 0xFF, 57121 + 0, 0, 191, true},
        {0x57E0, 0xFF, 57122, 0, 191, false},
        {0x4000, 0xFF, 100, 0, 0, true},    // before the picture
        {0x4000, 0xFF, 60000, 0, 0, false}, // after it
        // An attribute (ink and paper exchanged: black paper) is read a
        // T-state after its bitmap byte.
        {0x5800, 0x07, 14338, 0, 0, true},
        {0x5800, 0x07, 14339, 0, 0, false},
        {0x5800, 0x07, 14339, 0, 1, true}, // the cell's second line is read later
        {0x5800, 0x07, 14338 + 7 * 224, 0, 7, true},
        {0x5800, 0x07, 14339 + 7 * 224, 0, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << std::dec << " at " << c.store);
        Boot(48);
        At(c.store);
        WriteByte(c.address, c.value);
        FrameEnd();
        const uint8_t shown = c.address < 0x5800 ? kInk : 0x07;
        const uint8_t before = kPaper;
        uint8_t& pixel = FrameImage[kFramePictureTop + c.y][kFramePictureLeft + c.x];
        EXPECT_EQ(pixel, c.now ? shown : before);
        FrameEnd();
        EXPECT_EQ(pixel, shown) << "the next frame";
    }
}

// Multicolour: one cell's attribute rewritten before each of its eight
// lines is read shows eight colours in the frame, every frame.
TEST_F(Beam, AnAttributeRewrittenForEveryLineShowsEachOnItsLine) {
    Boot(48);
    for (int frame = 0; frame < 3; ++frame) {
        for (int line = 0; line < 8; ++line) {
            At(14338 + line * 224 - 60);
            WriteByte(0x5800, static_cast<uint8_t>(line << 3)); // paper `line`
        }
        FrameEnd();
        for (int line = 0; line < 8; ++line)
            EXPECT_EQ(FrameImage[kFramePictureTop + line][kFramePictureLeft], line << 3)
                << "frame " << frame << " line " << line;
    }
}

// The 128K's screen switch acts from the T-state of its OUT: the lines the
// ULA read before it come from the old screen, the rest from the new one.
TEST_F(Beam, TheScreenSwitchActsAtItsTstate) {
    Boot(128);
    std::fill(RealMemory[11], RealMemory[11] + 6144, 0xFF);
    const int line100 = 14366 + 100 * 228; // the read of picture line 100, column 0
    At(line100 - 1);
    OutByte(0x7FFD, 0x08); // bank 7 displayed: latched at line100
    FrameEnd();
    EXPECT_EQ(FrameImage[kFramePictureTop + 99][kFramePictureLeft + 255], kPaper);
    EXPECT_EQ(FrameImage[kFramePictureTop + 100][kFramePictureLeft], kInk);
    EXPECT_EQ(FrameImage[kFramePictureTop + 191][kFramePictureLeft + 255], kInk);
    FrameEnd();
    EXPECT_EQ(FrameImage[kFramePictureTop][kFramePictureLeft], kInk) << "the next frame";
}

// FLASH changes phase at the frame's start: the whole next frame shows it.
TEST_F(Beam, FlashActsFromTheNextFrame) {
    Boot(48);
    WriteByte(0x4000, 0xF0);
    WriteByte(0x5800, 0xB8); // FLASH, white paper, black ink
    ScreenRefresh();
    const int phase = flashPhase;
    uint8_t* pixel = &FrameImage[kFramePictureTop][kFramePictureLeft];
    const uint8_t first = pixel[0];
    DoFlashing();
    EXPECT_EQ(pixel[0], first) << "not before the beam draws it";
    FrameEnd();
    EXPECT_NE(pixel[0], first);
    EXPECT_EQ(pixel[0], pixel[4] ^ 0x80);
    EXPECT_NE(flashPhase, phase);
}

// The cheap path: a frame with no change draws nothing, and the border is
// drawn only in the frames it changes in and the one after.
TEST_F(Beam, AFrameWithoutChangesDrawsNothing) {
    Boot(48);
    FrameEnd();
    EXPECT_TRUE(BeamDrawn().Empty());
    At(20000);
    OutByte(0x00FE, 7); // the same colour: no change
    FrameEnd();
    EXPECT_TRUE(BeamDrawn().Empty());
    OutByte(0x00FE, 3);
    FrameEnd();
    EXPECT_FALSE(BeamDrawn().Empty());
    BeamHandover();
    FrameEnd(); // the whole border in the new colour
    EXPECT_FALSE(BeamDrawn().Empty());
    BeamHandover();
    FrameEnd();
    EXPECT_TRUE(BeamDrawn().Empty());
    EXPECT_EQ(BeamPending(), 0);
}

} // namespace
