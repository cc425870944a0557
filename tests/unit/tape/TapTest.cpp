// Loading from .TAP files: one block per trap call, flag byte, length and
// checksum checked, LOAD and VERIFY, the end of the file asks for the next;
// a .TAP file is known by its contents, whatever `tapFormat` says.
#include "TapeFixture.h"

using namespace tape_test;

namespace {

// Drives the tape loading trap through the fixture: Tape writes an image and queues its path,
// Request sets registers and stack as the ROM would, and Loader runs the trap. The outcome is read
// from the carry, IX, DE, memory, the questions asked and the count of unusable files. LoadingFile
// is the state that links the calls: while it is open, a further Loader goes on at the next block,
// and once it is null the trap asks for a file again. Loops that reuse a tape name therefore have
// to end each round with it null.
constexpr uint16_t kData = 0x8000;

class TapTest : public TapeTest {
  protected:
    void SetUp() override {
        TapeTest::SetUp();
        // The base SetUp creates config and leaves tapFormat false, so this line has to come after
        // it.
        config->tapFormat = true;
    }
    // Writes the tape and queues its name as the answer to the first question.
    void Tape(const Bytes& bytes) {
        Write("tape.tap", bytes);
        // Answers are taken in order, so one left over from an earlier round would be given before
        // this one.
        answers.push_back(File("tape.tap"));
    }
};

// 17 bytes of data; with flag and checksum the block on the tape is 19 long, while DE in a request
// counts the data alone.
const Bytes kHeader = HeaderBytes(0, "prog", 5, 10, 5);
const Bytes kData5 = {1, 2, 3, 4, 5};

} // namespace

TEST_F(TapTest, LoadsHeaderThenDataAndKeepsTheFileOpen) {
    Tape(Cat({TapBlock(0, kHeader), TapBlock(0xFF, kData5)}));
    Request(0, true, kData, 17);
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(kData, 17), kHeader);
    // IX ends one past the last byte stored, 0x8000 + 17 = 0x8011, and DE has run down through
    // zero to 0xFFFF.
    EXPECT_EQ(Cpu.IX, kData + 17);
    EXPECT_EQ(Cpu.DE, 0xFFFF);
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter file name for load"});
    EXPECT_FALSE(promptSave[0]);
    ASSERT_NE(LoadingFile.get(), nullptr);

    Request(0xFF, true, 0x9000, 5);
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(0x9000, 5), kData5);
    EXPECT_EQ(Cpu.IX, 0x9005);
    EXPECT_EQ(Cpu.DE, 0xFFFF);
    // Still one question: the data block came from the file the first call left open.
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(TapTest, EndOfTheFileAsksForTheNextOne) {
    Tape(TapBlock(0, kHeader));
    Write("second.tap", TapBlock(0, HeaderBytes(3, "next", 1, 2, 3)));
    answers.push_back(File("second.tap"));
    Request(0, true, kData, 17);
    Loader();
    ASSERT_EQ(Cpu.Carry(), 1);
    Request(0, true, kData, 17);
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(kData, 17), HeaderBytes(3, "next", 1, 2, 3));
    // The request that met the end of the first tape did not fail: it asked and was served from
    // second.tap within the same call.
    EXPECT_EQ(prompts, std::vector<std::string>(2, "Enter file name for load"));

    Request(0, true, kData, 17); // the end again, and the question is cancelled
    Loader();
    // The error exit leaves the return address on the stack, whereas Returned expects it popped;
    // the two outcomes exclude each other.
    EXPECT_TRUE(ErrorExit());
    EXPECT_EQ(LoadingFile.get(), nullptr);
    EXPECT_EQ(prompts.size(), 3u);
}

TEST_F(TapTest, MismatchedBlocksAreSkippedWholeWithCarryClear) {
    struct Case {
        const char* rule;
        uint8_t a;
        uint16_t de;
    };
    // The block has flag 0 and 17 data bytes, and each case gets just one of them wrong. A request
    // for 16 must not be served with the first 16 bytes, nor one for 18 with all 17.
    const Case cases[] = {
        {"flag byte differs", 0xFF, 17},
        {"length differs", 0, 16},
        {"length differs upwards", 0, 18},
    };
    for (const Case& c : cases) {
        Tape(Cat({TapBlock(0, kHeader), TapBlock(0xFF, kData5)}));
        // A fill that differs from the header's data, so that even a partly loaded block would
        // show.
        Poke(kData, Bytes(17, 0xAA));
        Request(c.a, true, kData, c.de);
        const int noted = UnusableFileCount();
        Loader();
        EXPECT_TRUE(Returned()) << c.rule;
        EXPECT_EQ(Cpu.Carry(), 0) << c.rule;
        EXPECT_EQ(Peek(kData, 17), Bytes(17, 0xAA)) << c.rule;
        EXPECT_EQ(UnusableFileCount(), noted) << c.rule << ": not the block wanted";
        // The next request meets the data block.
        Request(0xFF, true, 0x9000, 5);
        Loader();
        EXPECT_EQ(Cpu.Carry(), 1) << c.rule;
        EXPECT_EQ(Peek(0x9000, 5), kData5) << c.rule;
        // Drops the open tape, so the next round asks again and starts at the first block of the
        // rewritten file.
        LoadingFile.reset();
    }
}

TEST_F(TapTest, WrongChecksumLoadsTheDataAndFails) {
    // The flag and data combine by XOR to 0xFF ^ 1 ^ 2 ^ 3 ^ 4 ^ 5 = 0xFE, so a checksum of 0x00
    // cannot match.
    Tape(Cat({TapBlock(0xFF, kData5, 0x00), TapBlock(0xFF, {9})}));
    Request(0xFF, true, kData, 5);
    const int noted = UnusableFileCount();
    testing::internal::CaptureStderr();
    Loader();
    EXPECT_TRUE(Mentions(testing::internal::GetCapturedStderr(),
                         "tape <" + File("tape.tap") +
                             "> failed to load: the checksum of its block of 7 bytes is wrong: "
                             "the tape is damaged"));
    EXPECT_EQ(UnusableFileCount(), noted + 1);
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 0);
    // The data stays in memory; the clear carry is what tells the caller not to use it.
    EXPECT_EQ(Peek(kData, 5), kData5);
    // A bad checksum does not cost the rest of the tape: the next request gets the block after it.
    Request(0xFF, true, kData, 1);
    Loader();
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(kData, 1), Bytes{9});
}

TEST_F(TapTest, VerifyComparesAndStopsAtTheFirstDifference) {
    const Bytes block = Pattern(20);
    Bytes changed = block;
    // Pattern gives 9 * 7 + 13 = 76 = 0x4C here, which becomes 0x0C.
    changed[9] ^= 0x40; // the 10th byte
    Tape(Cat({TapBlock(0xFF, block), TapBlock(0xFF, changed), TapBlock(0xFF, {7})}));
    Poke(kData, block);

    Request(0xFF, false, kData, 20);
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1) << "same bytes";
    EXPECT_EQ(Peek(kData, 20), block);

    Request(0xFF, false, kData, 20);
    const int noted = UnusableFileCount();
    Loader();
    EXPECT_EQ(Cpu.Carry(), 0) << "10th byte differs";
    EXPECT_EQ(UnusableFileCount(), noted) << "the tape is fine, the memory differs";
    // IX stays on the byte that differs, index 9, not one past it.
    EXPECT_EQ(Cpu.IX, kData + 9);
    EXPECT_EQ(Peek(kData, 20), block) << "VERIFY stores nothing";

    // The comparison stopped at byte 10 of 20, yet the trap must have passed the whole block, or
    // this request would meet its remains.
    Poke(0x9000, {7});
    Request(0xFF, false, 0x9000, 1);
    Loader();
    EXPECT_EQ(Cpu.Carry(), 1) << "the next VERIFY starts at the following block";
}

TEST_F(TapTest, FileEndingInsideABlockFails) {
    const Bytes first = TapBlock(0, kHeader);
    // 104 bytes in the file: 2 of length, then the 102 that the length counts (flag, 100 data
    // bytes, checksum).
    const Bytes full = TapBlock(0xFF, Pattern(100));
    struct Case {
        const char* rule;
        size_t keep;
    };
    for (const Case& c :
         {Case{"inside the data", 50}, Case{"before the checksum", full.size() - 1},
          Case{"after the flag", 3}, Case{"after the length", 2}, Case{"inside the length", 1}}) {
        answers.clear();
        Tape(Cat({first, Bytes(full.begin(), full.begin() + static_cast<long>(c.keep))}));
        // Cancels the question that follows the end of the tape, which also leaves LoadingFile
        // null for the next round.
        answers.push_back(std::nullopt);
        prompts.clear();
        Request(0, true, kData, 17);
        Loader();
        ASSERT_EQ(Cpu.Carry(), 1) << c.rule << ": the whole first block";
        Request(0xFF, true, kData, 100);
        const int noted = UnusableFileCount();
        testing::internal::CaptureStderr();
        Loader();
        // With one byte of the length there is no block to speak of, so this counts as a plain end
        // of file and not as damage.
        if (c.keep < 2) {
            // The capture has to be ended on this path too, since only one can be open at a time.
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(UnusableFileCount(), noted) << c.rule << ": no block was loading";
            // No block at all: the end of the file, so the next file is asked for.
            EXPECT_TRUE(ErrorExit()) << c.rule;
            EXPECT_EQ(prompts.size(), 2u) << c.rule;
            continue;
        }
        EXPECT_TRUE(Returned()) << c.rule;
        EXPECT_EQ(Cpu.Carry(), 0) << c.rule;
        const std::string said = testing::internal::GetCapturedStderr();
        // The two length bytes are not counted: keeping 50 gives 48 of 102, keeping 103 gives 101,
        // and keeping 2 gives 0.
        EXPECT_TRUE(Mentions(said, "tape <" + File("tape.tap") +
                                       "> failed to load: it ends inside a block: " +
                                       std::to_string(c.keep - 2) + " of its 102 bytes are there"))
            << c.rule;
        EXPECT_EQ(UnusableFileCount(), noted + 1) << c.rule;
        Request(0xFF, true, kData, 100);
        Loader();
        EXPECT_TRUE(ErrorExit()) << c.rule << ": then the end of the file";
        EXPECT_EQ(LoadingFile.get(), nullptr);
    }
}

TEST_F(TapTest, TapeAndSingleBlockFilesLoadWhateverTapFormatSays) {
    for (bool tapFormat : {true, false}) {
        SCOPED_TRACE(tapFormat);
        config->tapFormat = tapFormat;
        prompts.clear();
        answers.clear();
        Tape(TapBlock(0, kHeader));
        Request(0, true, kData, 17);
        Loader();
        EXPECT_EQ(Cpu.Carry(), 1);
        EXPECT_EQ(Peek(kData, 17), kHeader);
        // The end of the tape: the next file is a single-block one.
        Write("single", Cat({{'Z', 'X', 'F', '1'}, HeaderBytes(3, "scr", 2, 3, 4), {7, 8}}));
        answers.push_back(File("single"));
        Request(0, true, kData, 17);
        Loader();
        EXPECT_TRUE(Returned());
        // The name stored in the single-block file is not what arrives: the header carries the
        // first ten characters of the path that was answered.
        EXPECT_EQ(Peek(kData, 17), HeaderBytes(3, File("single").substr(0, 10), 2, 3, 4));
        Request(0xFF, true, 0x9000, 2);
        Loader();
        EXPECT_EQ(Cpu.Carry(), 1);
        EXPECT_EQ(Peek(0x9000, 2), (Bytes{7, 8}));
        // Such a file holds one header and one data block, so it is closed as soon as the data is
        // read, without waiting for another request.
        EXPECT_EQ(LoadingFile.get(), nullptr);
        EXPECT_EQ(prompts, std::vector<std::string>(2, "Enter file name for load"));
    }
}

TEST_F(TapTest, BlocksShorterThanTwoBytesAreReportedAndSkipped) {
    // A block needs at least a flag and a checksum. The first has length 0, the second length 1
    // with a flag only.
    for (const Bytes& damaged : {Bytes{0, 0}, Bytes{1, 0, 0xFF}}) {
        Tape(Cat({damaged, TapBlock(0xFF, kData5)}));
        testing::internal::CaptureStderr();
        Request(0xFF, true, kData, 5);
        Loader();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Returned());
        // The damaged block uses up this request, even though the block behind it would fit; the
        // same request made again gets it.
        EXPECT_EQ(Cpu.Carry(), 0);
        EXPECT_TRUE(Mentions(messages, "damaged .TAP block of length " +
                                           std::to_string(damaged[0]) + " skipped"));
        testing::internal::CaptureStderr();
        Request(0xFF, true, kData, 5);
        Loader();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "reported once";
        EXPECT_EQ(Cpu.Carry(), 1);
        EXPECT_EQ(Peek(kData, 5), kData5);
        LoadingFile.reset();
    }
}

TEST_F(TapTest, CancelOrUnopenableFileTakesTheErrorExit) {
    // A cancelled question, an empty answer and a name that was never written all have to end
    // alike, with no file left open.
    for (std::optional<std::string> answer :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{File("missing.tap")}}) {
        answers = {answer};
        Request(0, true, kData, 17);
        Loader();
        EXPECT_TRUE(ErrorExit()) << answer.value_or("(cancel)");
        EXPECT_EQ(LoadingFile.get(), nullptr);
    }
}

TEST_F(TapTest, TrapInRamLoadsLikeTheRom) {
    // A long block loaded into the top of memory wraps into ROM, which keeps its bytes.
    const Bytes data = Pattern(0x20);
    // No byte of this pattern is zero, so one written into the zero-filled ROM page would be seen
    // below.
    Tape(TapBlock(0xFF, data));
    Request(0xFF, true, 0xFFF0, 0x20);
    Loader();
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(0xFFF0, 16), Bytes(data.begin(), data.begin() + 16));
    EXPECT_EQ(Peek(0x0000, 16), Bytes(16, 0));
    // The address goes on counting through the wrap, 0xFFF0 + 0x20 = 0x10010, cut to 16 bits,
    // although the last 16 bytes were not stored.
    EXPECT_EQ(Cpu.IX, 0x0010);
}
