// Loading single-block files, plain files, snapshots and headerless data.
#include "TapeFixture.h"

using namespace tape_test;

namespace {

// The ROM's LOAD workspace: the wanted header at IX - 17, the loaded one at
// IX, both below the end of the calculator stack.
constexpr uint16_t kWanted = 0x6000;
// 0x6011, directly behind the 17 bytes of the wanted header.
constexpr uint16_t kLoaded = kWanted + 17;
// Above kLoaded, because a header request counts as a named load only while IX is below the end of
// the stack.
constexpr uint16_t kStkendAbove = 0x7000;

class SingleBlockTest : public TapeTest {
  protected:
    void SetUp() override {
        TapeTest::SetUp();
        SetStkend(kStkendAbove);
    }
    // LOAD "name" (type 0..3) as BASIC asks for its header.
    void AskHeader(uint8_t type, const std::string& name) {
        // Only the type and the name are filled in; the numbers stay 0, so those seen in the
        // loaded header must come from the file.
        Poke(kWanted, HeaderBytes(type, name, 0, 0, 0));
        Request(0, true, kLoaded, 17);
    }
    // LOAD "" as BASIC asks: the name begins with 0xFF.
    void AskAnyHeader(uint8_t type) {
        Bytes wanted = HeaderBytes(type, "", 0, 0, 0);
        // Byte 0 is the type, so the name starts at byte 1.
        wanted[1] = 0xFF;
        Poke(kWanted, wanted);
        Request(0, true, kLoaded, 17);
    }
    Bytes Loaded() const { return Peek(kLoaded, 17); }
};

// The layout of a single-block file: 4 bytes of magic, the 17-byte header, then the data without a
// flag or checksum. kGame is thus 4 + 17 + 300 = 321 bytes long.
Bytes SingleBlock(const Bytes& header, const Bytes& data) {
    return Cat({{'Z', 'X', 'F', '1'}, header, data});
}

const Bytes kData = Pattern(300, 3);
// The name inside the file differs from the file names used below, which shows that the loaded
// header doesn't take its name from the file.
const Bytes kGame = SingleBlock(HeaderBytes(0, "saved-name", 300, 10, 300), kData);

} // namespace

TEST_F(SingleBlockTest, NamedLoadOpensTheFileWithoutAsking) {
    Write("game", kGame);
    AskHeader(0, "game");
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1) << "a header load leaves the carry as it was";
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Loaded(), HeaderBytes(0, "game", 300, 10, 300)) << "named after the wanted name";
    // The file stays open between the two requests: the data load below continues in it behind the
    // header and needs no name.
    ASSERT_NE(LoadingFile.get(), nullptr);

    Request(0xFF, true, 0x8000, 300);
    Loader();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 1);
    EXPECT_EQ(Peek(0x8000, 300), kData);
    // DE ends one below zero after a load, where a save leaves it at 0.
    EXPECT_EQ(Cpu.DE, 0xFFFF);
    EXPECT_EQ(Cpu.IX, 0x8000 + 300);
    EXPECT_EQ(LoadingFile.get(), nullptr) << "closed after the data";
}

// A single-block file cut inside its data: the load fails, and says why.
TEST_F(SingleBlockTest, AFileCutInsideItsDataIsAFailedTape) {
    // 221 of the 321 bytes remain: magic and header are whole, so the header load succeeds and
    // only the data load runs short, after 200 bytes.
    Write("game", Bytes(kGame.begin(), kGame.end() - 100));
    AskHeader(0, "game");
    Loader();
    ASSERT_EQ(Cpu.Carry(), 1);
    Request(0xFF, true, 0x8000, 300);
    // The count carries over from earlier loads, so it is compared with its value just before this
    // one.
    const int noted = UnusableFileCount();
    testing::internal::CaptureStderr();
    Loader();
    EXPECT_TRUE(Mentions(testing::internal::GetCapturedStderr(),
                         "tape <game> failed to load: it ends after 200 of the 300 bytes being "
                         "loaded"));
    EXPECT_EQ(UnusableFileCount(), noted + 1);
    // A short file is no error exit: the trap returns as usual and the cleared carry tells of the
    // failure.
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 0);
    EXPECT_EQ(LoadingFile.get(), nullptr);
}

TEST_F(SingleBlockTest, WhenTheRequestCountsAsANamedLoad) {
    struct Case {
        const char* rule;
        uint8_t type;
        uint16_t stkend;
        bool named;
    };
    // A named load needs a type of 0 to 3 and IX strictly below the end of the stack. IX is
    // kLoaded (0x6011) in each case, so an end at 0x6011 or 0x6000 makes the trap ask for a file,
    // even though a valid name is in memory.
    const Case cases[] = {
        {"program", 0, kStkendAbove, true},
        {"code", 3, kStkendAbove, true},
        {"type above 3", 4, kStkendAbove, false},
        {"IX at the end of the stack", 0, kLoaded, false},
        {"IX above the end of the stack", 0, kWanted, false},
    };
    for (const Case& c : cases) {
        Write("game", kGame);
        SetStkend(c.stkend);
        prompts.clear();
        answers = {"game"};
        AskHeader(c.type, "game");
        Loader();
        EXPECT_TRUE(Returned()) << c.rule;
        EXPECT_EQ(prompts.empty(), c.named) << c.rule;
        if (!c.named) {
            EXPECT_EQ(prompts[0], "Enter file name for load") << c.rule;
        }
        // The header load left the file open. Without the reset the next header request would
        // count as a rejection of this one and bring up a different question.
        LoadingFile.reset();
    }
}

TEST_F(SingleBlockTest, EmptyNameAsksAndNamesTheHeaderAfterTheAnswer) {
    struct Case {
        std::string answer, name;
    };
    Write("a-very-long-name", kGame);
    Write("g", kGame);
    // The header has room for 10 characters: the 16 of the first answer are cut to "a-very-lon",
    // while "g" is padded with spaces. The file itself is opened by the full answer.
    for (const Case& c : {Case{"a-very-long-name", "a-very-lon"}, Case{"g", "g"}}) {
        answers = {c.answer};
        prompts.clear();
        AskAnyHeader(0);
        Loader();
        EXPECT_TRUE(Returned()) << c.answer;
        EXPECT_EQ(prompts, std::vector<std::string>{"Enter file name for load"});
        EXPECT_EQ(Loaded(), HeaderBytes(0, c.name, 300, 10, 300)) << c.answer;
        LoadingFile.reset();
    }
}

TEST_F(SingleBlockTest, MissingFileIsReportedAndAnotherNameAsked) {
    Write("other", kGame);
    // The answers are used in order: "game" fails first, then "still-missing", and "other" opens,
    // which makes two questions for three tries.
    answers = {"still-missing", "other"};
    AskHeader(0, "game");
    testing::internal::CaptureStderr();
    Loader();
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Mentions(messages, "can't open game"));
    EXPECT_TRUE(Mentions(messages, "can't open still-missing"));
    EXPECT_EQ(prompts, std::vector<std::string>(2, "Enter another file name"));
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Loaded(), HeaderBytes(0, "game", 300, 10, 300)) << "still the wanted name";
}

TEST_F(SingleBlockTest, CancelledQuestionsTakeTheErrorExit) {
    struct Case {
        const char* rule;
        bool named;
    };
    // With no answers left, a question counts as cancelled. Both ways of asking must then give up
    // after one question instead of repeating it.
    for (const Case& c : {Case{"empty name", false}, Case{"missing file", true}}) {
        prompts.clear();
        answers.clear();
        if (c.named)
            AskHeader(0, "missing");
        else
            AskAnyHeader(0);
        Loader();
        EXPECT_TRUE(ErrorExit()) << c.rule;
        EXPECT_EQ(prompts.size(), 1u) << c.rule;
        EXPECT_EQ(LoadingFile.get(), nullptr);
    }
}

TEST_F(SingleBlockTest, RejectedHeaderClosesTheFileAndAsksAgain) {
    Write("game", kGame);
    Write("code", SingleBlock(HeaderBytes(3, "c", 2, 0x8000, 0), {1, 2}));
    AskHeader(3, "game");
    Loader(); // the ROM wanted CODE and finds a program: it asks for another header
    // The trap doesn't judge the type itself: it hands over the program's header and keeps the
    // file open. A second header request while it is open is what tells the trap that the header
    // was rejected.
    ASSERT_NE(LoadingFile.get(), nullptr);
    answers = {"code"};
    AskHeader(3, "game");
    Loader();
    EXPECT_EQ(prompts, std::vector<std::string>{"Header rejected - enter another file name"});
    EXPECT_TRUE(Returned());
    // Type and numbers come from the file "code", but the name is still the wanted one, so the
    // ROM's comparison succeeds.
    EXPECT_EQ(Loaded(), HeaderBytes(3, "game", 2, 0x8000, 0));
    Request(0xFF, true, 0x8000, 2);
    Loader();
    EXPECT_EQ(Peek(0x8000, 2), (Bytes{1, 2}));

    // The data load closed the file, so this request starts afresh and opens "game" by its name
    // again.
    AskHeader(3, "game");
    Loader();
    ASSERT_NE(LoadingFile.get(), nullptr);
    AskHeader(3, "game");
    Loader(); // and cancelled
    EXPECT_TRUE(ErrorExit());
    EXPECT_EQ(LoadingFile.get(), nullptr);
}

TEST_F(SingleBlockTest, PlainFilesArePresentedAsCodeAt32768) {
    struct Case {
        const char* rule;
        Bytes content;
    };
    // A file without the right magic and a whole header is taken as bare data. The second case has
    // 4 + 16 = 20 bytes, one short of the 21 needed, so its magic is loaded as data too. The
    // largest, 49152 bytes, exactly fills memory from 0x4000 to 0xFFFF.
    const Case cases[] = {
        {"screen", Pattern(6912)},
        {"magic but short header", Cat({{'Z', 'X', 'F', '1'}, Bytes(16, 1)})},
        {"other magic", Cat({{'Z', 'X', 'F', '2'}, Pattern(40)})},
        {"empty", {}},
        {"largest", Pattern(49152)},
    };
    for (const Case& c : cases) {
        Write("plain", c.content);
        answers = {"plain"};
        AskAnyHeader(3);
        Loader();
        ASSERT_TRUE(Returned()) << c.rule;
        // The largest size still fits 16 bits. For the empty file it is 0, and the load of no
        // bytes must succeed as well.
        const uint16_t size = static_cast<uint16_t>(c.content.size());
        EXPECT_EQ(Loaded(), HeaderBytes(3, "plain", size, 32768, 0)) << c.rule;
        // The data load that follows reads the whole file from its start.
        Request(0xFF, true, 0x4000, size);
        Loader();
        EXPECT_EQ(Cpu.Carry(), 1) << c.rule;
        EXPECT_EQ(Peek(0x4000, size), c.content) << c.rule;
        EXPECT_EQ(LoadingFile.get(), nullptr);
    }
}

TEST_F(SingleBlockTest, NamedPlainFileTakesTheWantedName) {
    Write("scr", Pattern(6912));
    AskHeader(3, "scr");
    Loader();
    EXPECT_EQ(Loaded(), HeaderBytes(3, "scr", 6912, 32768, 0));
}

TEST_F(SingleBlockTest, PlainFileLongerThan49152IsReportedClosedAndFails) {
    // 49153 is the first length too large. 49178 and 49180 lie on either side of the snapshot size
    // 49179, which must match exactly to be treated differently.
    for (size_t size : {49153u, 49178u, 49180u, 70000u}) {
        Write("big", Pattern(size));
        answers = {"big"};
        AskAnyHeader(3);
        testing::internal::CaptureStderr();
        Loader();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Mentions(messages, "big has length " + std::to_string(size) + "!\n")) << size;
        EXPECT_TRUE(ErrorExit()) << size;
        EXPECT_EQ(LoadingFile.get(), nullptr) << size;
    }
}

TEST_F(SingleBlockTest, SnapshotSizedFileIsClosedAndGivenToTheSnapshotReader) {
    // The machine state it loads is checked with the whole machine; here
    // the trap hands the file over and keeps nothing open.
    Write("snap", Pattern(49179));
    answers = {"snap"};
    AskAnyHeader(3);
    Loader();
    EXPECT_EQ(LoadingFile.get(), nullptr);
    // Control doesn't go back to the caller of the load routine as after a normal header load.
    EXPECT_NE(Cpu.PC, kReturn);
}

TEST_F(SingleBlockTest, NamesFromMemoryStayInTheSearchPath) {
    // ../x must not reach the parent directory; it names ".._x" here.
    qelo::test::WriteFile(dir.path() + "/../x", Pattern(10, 9));
    // The two files have different contents, so the bytes loaded at the end tell which one was
    // opened.
    Write(".._x", Pattern(10, 5));
    AskHeader(3, "../x");
    Loader();
    // This file lies outside the scratch directory, so the test removes it itself, before the
    // checks.
    std::remove((dir.path() + "/../x").c_str());
    EXPECT_TRUE(Returned());
    EXPECT_TRUE(prompts.empty());
    Request(0xFF, true, 0x8000, 10);
    Loader();
    EXPECT_EQ(Peek(0x8000, 10), Pattern(10, 5));
}

TEST_F(SingleBlockTest, DotNamesFromMemoryAreRefused) {
    // A refused name is treated like a missing file: it is reported and another name is asked for,
    // and with no answer given the load ends in the error exit.
    for (const char* name : {".", ".."}) {
        answers.clear();
        prompts.clear();
        AskHeader(0, name);
        testing::internal::CaptureStderr();
        Loader();
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Mentions(messages, std::string("can't open ") + name));
        EXPECT_EQ(prompts, std::vector<std::string>{"Enter another file name"});
        EXPECT_TRUE(ErrorExit());
        EXPECT_EQ(LoadingFile.get(), nullptr);
    }
}

TEST_F(SingleBlockTest, HeaderlessLoadAsksAndReadsBareData) {
    const Bytes data = Pattern(64, 4);
    Write("raw", data);
    struct Case {
        const char* rule;
        bool load;
        uint16_t de;
        Bytes memory;
        int carry;
        bool failedTape; // the file ends before the bytes asked for
    };
    Bytes changed = data;
    // One bit differs, in memory and not in the file, which is enough for VERIFY to fail.
    changed[30] ^= 1;
    const Case cases[] = {
        {"load", true, 64, Bytes(64, 0), 1, false},
        {"load beyond the end", true, 65, Bytes(65, 0), 0, true},
        {"verify same", false, 64, data, 1, false},
        {"verify differs", false, 64, changed, 0, false},
    };
    for (const Case& c : cases) {
        answers = {"raw"};
        prompts.clear();
        Poke(0x8000, c.memory);
        Request(0xFF, c.load, 0x8000, c.de);
        const int noted = UnusableFileCount();
        testing::internal::CaptureStderr();
        Loader();
        const std::string said = testing::internal::GetCapturedStderr();
        // The flag adds 1 for the file that is too short and 0 otherwise: a failed VERIFY is not
        // an unusable file.
        EXPECT_EQ(UnusableFileCount(), noted + c.failedTape) << c.rule;
        if (c.failedTape) {
            EXPECT_TRUE(Mentions(said, "tape <raw> failed to load: it ends after 64 of the 65 "
                                       "bytes being loaded"));
        }
        EXPECT_EQ(prompts, std::vector<std::string>{"Enter file name for headerless load"});
        EXPECT_TRUE(Returned()) << c.rule;
        EXPECT_EQ(Cpu.Carry(), c.carry) << c.rule;
        // A load that runs short still stores the 64 bytes it got, and VERIFY leaves memory as it
        // was, even where it differs.
        EXPECT_EQ(Peek(0x8000, 64), c.load ? data : c.memory) << c.rule;
        EXPECT_EQ(LoadingFile.get(), nullptr) << c.rule;
    }
}

TEST_F(SingleBlockTest, HeaderlessLoadFailures) {
    Request(0xFF, true, 0x8000, 4);
    Loader(); // cancelled
    EXPECT_TRUE(ErrorExit());

    answers = {"missing"};
    Request(0xFF, true, 0x8000, 4);
    testing::internal::CaptureStderr();
    Loader();
    EXPECT_TRUE(Mentions(testing::internal::GetCapturedStderr(), "can't open missing"));
    // Unlike the cancelled question above, a file that can't be opened lets the trap return, with
    // the carry cleared as for a tape error.
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 0);
}

TEST_F(SingleBlockTest, PlusThreeTapeNamesDropTheirPrefix) {
    Write("raw", {5, 6});
    struct Case {
        int machine;
        const char* answer;
        int carry;
    };
    // Machine 3 drops "t:" in either case and opens "raw"; a name without the prefix works there
    // too. Machine 48 keeps the prefix, looks for a file called "t:raw" and fails.
    for (const Case& c :
         {Case{3, "t:raw", 1}, Case{3, "T:raw", 1}, Case{48, "t:raw", 0}, Case{3, "raw", 1}}) {
        config->machine = c.machine;
        answers = {c.answer};
        // Cleared each time, or the bytes of the case before would hide a load that stored
        // nothing.
        Poke(0x8000, {0, 0});
        Request(0xFF, true, 0x8000, 2);
        // Captured only to keep the message of the failing case out of the test's output; the text
        // is dropped.
        testing::internal::CaptureStderr();
        Loader();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Cpu.Carry(), c.carry) << c.machine << " " << c.answer;
        EXPECT_EQ(Peek(0x8000, 2), c.carry ? (Bytes{5, 6}) : (Bytes{0, 0}));
    }
}
