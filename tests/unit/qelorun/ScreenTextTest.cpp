// The screen read as characters of the BASIC ROM's character set, and the
// batch runner's text lines and figures.
#include "machine/screentext.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "tests/support/Settings.h"
#include "tools/qelo-run/RunSession.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A character set of our own, so that the decoding does not depend on a
// ROM: each glyph's eight bytes are distinct from every other glyph's and
// from their inversions.
void MakeFont() {
    // The set fills 0x3D00 to 0x3FFF of the ROM page: 96 codes of eight bytes are 768 bytes.
    uint8_t* font = RealMemory[BasicRom] + 0x3D00;
    for (int code = 0x20; code <= 0x7F; ++code)
        for (int line = 0; line < 8; ++line)
            font[(code - 0x20) * 8 + line] =
                code == 0x20 ? 0 : uint8_t((code + line * 37) | (line == 0 ? 0x80 : 0));
}

void PutCell(int page, int row, int column, const uint8_t bytes[8]) {
    for (int line = 0; line < 8; ++line)
        RealMemory[page][((row & 0x18) << 8) | ((row & 7) << 5) | column | (line << 8)] =
            bytes[line];
}

// Copies the glyph out of the ROM page, so MakeFont must have run; codes from 0x20 to 0x7F have
// one.
void PutChar(int page, int row, int column, int code, bool inverse = false) {
    uint8_t bytes[8];
    for (int line = 0; line < 8; ++line) {
        const uint8_t b = RealMemory[BasicRom][0x3D00 + (code - 0x20) * 8 + line];
        bytes[line] = inverse ? uint8_t(~b) : b;
    }
    PutCell(page, row, column, bytes);
}

class ScreenText : public ::testing::Test {
  protected:
    void SetUp() override {
        // MakeFont writes into RealMemory, so the memory has to be set up first.
        InitMemory();
        MakeFont();
    }
    qelo::test::Settings settings;
};

TEST_F(ScreenText, CellsAsCharacters) {
    PutChar(9, 0, 0, 'A');
    PutChar(9, 0, 1, 'b', true);
    PutChar(9, 0, 2, 0x5E);
    PutChar(9, 0, 3, 0x60);
    PutChar(9, 0, 4, 0x7F);
    // These bytes match no glyph, plain or inverted: the cell's code is -1 and the text row shows
    // a question mark.
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    PutCell(9, 0, 5, junk);
    // A solid cell is the inverted space, so it reads as a space.
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    PutCell(9, 0, 6, solid);
    // A real question mark looks the same in the row's text as an unreadable cell; only
    // ScreenCellCode tells them apart.
    PutChar(9, 0, 7, '?');
    PutChar(9, 23, 31, 'Z'); // the last cell of the last third
    PutChar(9, 8, 0, '8');   // the first cell of the middle third

    EXPECT_EQ(ScreenCellCode(0, 0), 'A');
    EXPECT_EQ(ScreenCellCode(0, 1), 'b');
    EXPECT_EQ(ScreenCellCode(0, 5), -1);
    EXPECT_EQ(ScreenCellCode(0, 6), ' ');
    EXPECT_EQ(ScreenCellCode(23, 31), 'Z');
    EXPECT_EQ(ScreenCellCode(8, 0), '8');
    EXPECT_EQ(ScreenCellCode(24, 0), -1);
    EXPECT_EQ(ScreenCellCode(0, 32), -1);
    EXPECT_EQ(ScreenCellCode(-1, 0), -1);

    EXPECT_EQ(ScreenTextRow(0), "Ab\u2191\u00A3\u00A9? ?" + std::string(24, ' '));
    EXPECT_EQ(ScreenTextRow(0, "^"), "Ab^\u00A3\u00A9? ?" + std::string(24, ' '));
    EXPECT_EQ(ScreenTextRow(1), std::string(32, ' '));
}

TEST_F(ScreenText, ReadsTheScreenOnShow) {
    PutChar(9, 0, 0, 'N');
    PutChar(11, 0, 0, 'S');
    EXPECT_EQ(ScreenCellCode(0, 0), 'N');
    ScreenSelect = 11;
    EXPECT_EQ(ScreenCellCode(0, 0), 'S');
    // ScreenSelect is global, and the other tests draw on page 9 and expect it to be on show.
    ScreenSelect = 9;
}

TEST_F(ScreenText, LinesDropTrailingBlanks) {
    PutChar(9, 0, 0, 'H');
    PutChar(9, 0, 1, 'i');
    PutChar(9, 2, 3, 'x');
    PutChar(9, 2, 5, 'y', true);
    // Blanks inside a row stay and the inverted y reads as plain, but each of the 24 rows ends its
    // line even when empty.
    std::string expected = "Hi\n\n   x y\n";
    for (int row = 3; row < 24; ++row)
        expected += "\n";
    EXPECT_EQ(ScreenTextLines(), expected);
}

TEST(RunFigures, StatsText) {
    // 349440000 T-states in 2 seconds are 174.72 MHz, and divided by the 48K's 3.5 MHz that is
    // 49.92.
    EXPECT_EQ(FormatStats(5000, 349440000, 2.0, 48), "frames: 5000\n"
                                                     "T-states: 349440000\n"
                                                     "host seconds: 2.000\n"
                                                     "emulated MHz: 174.7\n"
                                                     "speed: 49.92 times the real 48K\n");
    // The speed comes from the T-states, not the frame count: 3546900 of them are one second at
    // 3.5469 MHz.
    EXPECT_EQ(FormatStats(100, 3546900, 1.0, 128), "frames: 100\n"
                                                   "T-states: 3546900\n"
                                                   "host seconds: 1.000\n"
                                                   "emulated MHz: 3.5\n"
                                                   "speed: 1.00 times the real 128K\n");
    // With no time elapsed the rates print as zero instead of the result of a division by zero.
    EXPECT_EQ(FormatStats(0, 0, 0.0, 3), "frames: 0\n"
                                         "T-states: 0\n"
                                         "host seconds: 0.000\n"
                                         "emulated MHz: 0.0\n"
                                         "speed: 0.00 times the real +3\n");
}

} // namespace
