// The ZX Printer's port as the ROM's COPY-LINE drives it: wait for the row
// start, then per dot wait for the encoder and write the dot.
#include "peripherals/zxprinter.h"

#include <gtest/gtest.h>

namespace {

// One row as COPY-LINE prints it: the motor on, the row start awaited, 256
// dots each after a read; `pattern` gives each dot.
void PrintRow(bool (*pattern)(int)) {
    ZxPrinterOut(0x00); // motor on: no dot, no read before it
    EXPECT_EQ(ZxPrinterIn() & 0xC1, 0x81) << "at the row start, printer there, encoder ready";
    for (int x = 0; x < kZxPrinterDots; ++x) {
        EXPECT_EQ(ZxPrinterIn() & 0x01, 0x01);
        ZxPrinterOut(pattern(x) ? 0x80 : 0x00);
    }
}

TEST(ZxPrinter, EachWriteAfterAReadPutsOneDotAndRowsEndAt256) {
    EXPECT_TRUE(ZxPrinterPaper().empty());
    PrintRow([](int x) { return x % 2 == 0; });
    ASSERT_EQ(ZxPrinterPaper().size(), size_t(kZxPrinterDots));
    EXPECT_EQ(ZxPrinterPaper()[0], 1);
    EXPECT_EQ(ZxPrinterPaper()[1], 0);
    // Part of a row: the stylus is no longer at the start.
    ZxPrinterIn();
    ZxPrinterOut(0x80);
    EXPECT_EQ(ZxPrinterIn() & 0x80, 0x00);
    // The motor off (bit 2) writes no dot.
    ZxPrinterOut(0x84);
    EXPECT_EQ(ZxPrinterPaper().size(), size_t(kZxPrinterDots));
    for (int x = 1; x < kZxPrinterDots; ++x) {
        ZxPrinterIn();
        ZxPrinterOut(0x80);
    }
    ASSERT_EQ(ZxPrinterPaper().size(), size_t(2 * kZxPrinterDots));
    EXPECT_EQ(ZxPrinterPaper()[kZxPrinterDots + 1], 1);
    EXPECT_EQ(ZxPrinterIn() & 0x80, 0x80) << "the next row starts";
}

} // namespace
