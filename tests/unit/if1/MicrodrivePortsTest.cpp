// The Microdrive ports one operation at a time: drive selection pulses, the
// status lines (SYNC, GAP, write protect), data reads and writes, the
// preamble and a lost write sync.
#include "If1Test.h"

#include <gtest/gtest.h>

using namespace qelo::test;
using namespace mdr;

namespace {

class MicrodrivePorts : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int n = 1; n <= kNumDrives; n++) {
            std::vector<unsigned char> image = Cartridge(static_cast<unsigned char>(n));
            names.push_back(dir.file("cart" + std::to_string(n) + ".mdr"));
            WriteFile(names.back(), image);
        }
        SetupDrives(names);
    }
    // Runs drive 1 with its tape at pos.
    void RunAt(int pos) {
        SelectDrive(1);
        ASSERT_EQ(driveRunning, 1);
        drives[1].tapePos = pos;
    }
    Settings settings;
    TempDir dir;
    std::vector<std::string> names;
};

TEST_F(MicrodrivePorts, NoRunningDriveGivesIdleValuesAndIgnoresWrites) {
    EXPECT_EQ(InPortEF(), 0xE7);
    EXPECT_EQ(InPortE7(), 0xFF);
    OutPortE7(0x55); // nothing to write to
    EXPECT_EQ(driveRunning, 0);
    EXPECT_EQ(drives[1].image, nullptr);
}

TEST_F(MicrodrivePorts, SelectPulsesCountDownFromDriveEight) {
    OutPortEF(0xEE);
    OutPortEF(0xEE); // resets the count
    for (int expected = 8; expected >= 1; expected--) {
        OutPortEF(0xEE);
        OutPortEF(0xEC);
        EXPECT_EQ(driveRunning, expected);
    }
    // A ninth pulse wraps round to drive 8.
    OutPortEF(0xEE);
    OutPortEF(0xEC);
    EXPECT_EQ(driveRunning, 8);
}

TEST_F(MicrodrivePorts, DoubleEeResetsTheCountAndActsAsZero) {
    OutPortEF(0xEE);
    OutPortEF(0xEE);
    EXPECT_EQ(driveCount, 0);
    EXPECT_EQ(lastByte, 0);
    OutPortEF(0xEC); // lastByte is 0, not 0xEE: no pulse
    EXPECT_EQ(driveRunning, 0);
}

TEST_F(MicrodrivePorts, DeselectPulseStopsOnlyTheAddressedRunningDrive) {
    SelectDrive(3);
    ASSERT_EQ(driveRunning, 3);
    OutPortEF(0xEE);
    OutPortEF(0xEE);
    OutPortEF(0xEF);
    OutPortEF(0xED); // addresses drive 8: drive 3 keeps running
    EXPECT_EQ(driveRunning, 3);
    SelectDrive(0);
    EXPECT_EQ(driveRunning, 0);
    EXPECT_NE(drives[3].image, nullptr) << "a stopped drive's image stays loaded";
}

TEST_F(MicrodrivePorts, StartingADriveRewindsToItsSectorStart) {
    RunAt(543 * 7 + 100);
    SelectDrive(0);
    SelectDrive(1);
    EXPECT_EQ(drives[1].tapePos, 543 * 7);
}

TEST_F(MicrodrivePorts, StatusPollsSlideTheTapeToTheNextBlockStart) {
    struct Case {
        int from, stopsAt;
    } cases[] = {
        {0, 0},               // at a header block start already
        {15, 15},             // at a data block start already
        {1, 15},              // header block to data block
        {16, 543},            // data block to the next header
        {543 * 253 + 16, 0},  // the last sector wraps round to 0
        {543 * 253 + 542, 0}, // from the very last byte of tape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        RunAt(c.from);
        int polls = 0;
        uint8_t status;
        while ((status = InPortEF()) & 0x02) {
            polls++;
            ASSERT_LT(polls, 1000);
        }
        EXPECT_EQ(drives[1].tapePos, c.stopsAt);
        int distance = (c.stopsAt - c.from + kMdrTapeLength) % kMdrTapeLength;
        EXPECT_EQ(polls, distance) << "one byte per poll";
        EXPECT_EQ(InPortEF() & 0x02, 0) << "and stays at the block start";
        EXPECT_EQ(drives[1].tapePos, c.stopsAt);
    }
}

TEST_F(MicrodrivePorts, GapFlipsEveryTenthStatusRead) {
    RunAt(0);
    for (int poll = 1; poll <= 45; poll++) {
        int expected = (poll / 10) % 2;
        EXPECT_EQ((InPortEF() >> 2) & 1, expected) << "poll " << poll;
    }
    SelectDrive(0);
    SelectDrive(1); // a new start restarts the clock
    EXPECT_EQ(gapClock, 0);
    EXPECT_EQ(InPortEF() & 0x04, 0);
}

TEST_F(MicrodrivePorts, StatusHighBitsAndWriteProtectBit) {
    WriteFile(names[1], Cartridge(0, 1));
    RunAt(0);
    EXPECT_EQ(InPortEF() & 0xF9, 0xE1) << "writable cartridge";
    SelectDrive(2);
    EXPECT_EQ(InPortEF() & 0xF9, 0xE0) << "write-protected cartridge (last byte 1)";
}

TEST_F(MicrodrivePorts, DataReadsReturnImageBytesAndWrapRound) {
    std::vector<unsigned char> image = Cartridge();
    image[0] = 0xA1;
    image[kMdrTapeLength - 2] = 0xC3;
    image[kMdrTapeLength - 1] = 0xB2;
    WriteFile(names[0], image);
    RunAt(kMdrTapeLength - 2);
    EXPECT_EQ(InPortE7(), 0xC3);
    EXPECT_EQ(drives[1].tapePos, kMdrTapeLength - 1);
    EXPECT_EQ(InPortE7(), 0xB2);
    EXPECT_EQ(drives[1].tapePos, 0) << "the loop runs on from its end to its start";
    InPortEF(); // the ROM looks for the next block
    EXPECT_EQ(InPortE7(), 0xA1);
    EXPECT_EQ(drives[1].tapePos, 1);
}

// FORMAT's padding: a write that runs on past its data block ends in the
// gap after it, and a read that runs on past the block reads it back.
TEST_F(MicrodrivePorts, TheGapAfterADataBlockHoldsWhatWasWrittenPastIt) {
    RunAt(543 * 4 + 15);
    OutPortEF(0xE2);
    for (int i = 0; i < 12; i++)
        OutPortE7(0xFF); // preamble
    for (int i = 0; i < 528; i++)
        OutPortE7(i == 0 ? 0x00 : 0xFC);
    for (int i = 0; i < 101; i++)
        OutPortE7(static_cast<uint8_t>(i)); // into the gap
    OutPortEF(0xE6);
    EXPECT_EQ(drives[1].tapePos, 543 * 5) << "the gap takes no room on the image";
    EXPECT_EQ(drives[1].image[543 * 5], 1) << "the next header is untouched";

    drives[1].tapePos = 543 * 4 + 15;
    InPortEF();
    for (int i = 0; i < 528; i++)
        ASSERT_EQ(InPortE7(), i == 0 ? 0x00 : 0xFC) << i;
    for (int i = 0; i < 101; i++)
        ASSERT_EQ(InPortE7(), i) << "gap byte " << i;
    EXPECT_EQ(InPortE7(), 0x00) << "past what was written: blank";
    EXPECT_EQ(drives[1].tapePos, 543 * 5);
    InPortEF(); // a status read ends the gap
    EXPECT_EQ(InPortE7(), 1);
}

TEST_F(MicrodrivePorts, AWritePastAHeaderBlockIsDropped) {
    RunAt(543 * 6);
    OutPortEF(0xE2);
    for (int i = 0; i < 12; i++)
        OutPortE7(0xFF);
    for (int i = 0; i < 15 + 3 + 5; i++)
        OutPortE7(i == 0 ? 0x01 : 0x77);
    EXPECT_EQ(drives[1].tapePos, 543 * 6 + 15);
    EXPECT_EQ(drives[1].image[543 * 6 + 15], 1) << "the data block is untouched";
    // The next write, started afresh, goes on at the data block.
    OutPortEF(0xE6);
    OutPortEF(0xE2);
    for (int i = 0; i < 13; i++)
        OutPortE7(0x00);
    EXPECT_EQ(drives[1].image[543 * 6 + 15], 0x00);
}

TEST_F(MicrodrivePorts, PreambleThrowsAwayTwelveBytesAfterE2) {
    RunAt(543 * 2);
    OutPortEF(0xE2);
    EXPECT_EQ(preamble, 12);
    OutPortEF(0xE2); // pending: not renewed
    for (int i = 0; i < 11; i++)
        OutPortE7(0xFF);
    OutPortEF(0xE2);
    EXPECT_EQ(preamble, 1);
    OutPortE7(0x00); // the twelfth, thrown away
    EXPECT_EQ(drives[1].modified, 0);
    EXPECT_EQ(drives[1].tapePos, 543 * 2);
    OutPortE7(0x01); // the first byte kept, at the current position
    EXPECT_EQ(drives[1].image[543 * 2], 0x01);
    EXPECT_EQ(drives[1].modified, 1);
    EXPECT_EQ(drives[1].tapePos, 543 * 2 + 1);
}

TEST_F(MicrodrivePorts, EndOfABlockSetsAShortPreamble) {
    for (int last : {14, 542}) {
        SCOPED_TRACE(last);
        RunAt(543 * 3 + last);
        preamble = 0;
        blockFilled = 0;
        OutPortE7(0x33);
        EXPECT_EQ(preamble, 3);
        EXPECT_EQ(drives[1].image[543 * 3 + last], 0x33);
    }
    RunAt(543 * 3 + 13);
    preamble = 0;
    blockFilled = 0;
    OutPortE7(0x33);
    EXPECT_EQ(preamble, 0);
}

TEST_F(MicrodrivePorts, LostWriteSyncProtectsTheCartridge) {
    struct Case {
        int offset;
        uint8_t value;
        bool lost;
    } cases[] = {
        {0, 0x01, false},  // header block starts with bit 0 set
        {0, 0x00, true},   // ... not clear
        {15, 0x00, false}, // data block starts with bit 0 clear
        {15, 0x01, true},  // ... not set
        {7, 0x00, false},  // elsewhere anything goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset * 256 + c.value);
        SelectDrive(0);
        delete[] drives[1].image;
        drives[1].image = nullptr; // read afresh: not protected
        RunAt(543 * 5 + c.offset);
        ASSERT_EQ(drives[1].writeProtected, 0);
        testing::internal::CaptureStderr();
        OutPortE7(c.value);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(drives[1].writeProtected, c.lost ? 1 : 0);
        EXPECT_EQ(err.find("microdrive write sync lost " + std::to_string(543 * 5 + c.offset)) !=
                      std::string::npos,
                  c.lost)
            << err;
        EXPECT_EQ(drives[1].image[543 * 5 + c.offset], c.value) << "stored all the same";
    }
}

TEST_F(MicrodrivePorts, DamagedImageIsNeverWrittenBack) {
    RunAt(543 * 5);
    testing::internal::CaptureStderr();
    OutPortE7(0x00);
    testing::internal::GetCapturedStderr();
    OutPortE7(0x42);
    SelectDrive(0);
    if1Quit();
    flushCartridges();
    EXPECT_EQ(ReadFile(names[0]), Cartridge(1));
}

} // namespace
