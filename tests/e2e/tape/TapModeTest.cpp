// LOAD "" from .TAP files with the original 48K ROM.
#include "TapeMachine.h"

#include <ostream>

using namespace tape_e2e;

namespace {

// Compared whole against the recorded prompts, so the wording must match the question exactly.
const char* kTapPrompt = "Enter file name for load";

} // namespace

TEST_F(TapeMachine, ZmakebasTapeLoadsAndRunsThenTheNextLoadAsksForAnotherFile) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    answers = {qelo::test::BasicTape("tape_hello")};
    ASSERT_TRUE(Command("j\"\"\n", "TAPE HELLO"));
    EXPECT_TRUE(Await("42"));
    EXPECT_TRUE(Await("0 OK, 20:1"));
    EXPECT_EQ(prompts, std::vector<std::string>{kTapPrompt});

    // The tape is used up: the next LOAD "" asks for the next file; cancelled.
    ASSERT_TRUE(Command("j\"\"\n", "R Tape loading error"));
    // The list keeps growing through the test, so two entries mean exactly one more question since
    // the check above.
    EXPECT_EQ(prompts, std::vector<std::string>(2, kTapPrompt));
}

TEST_F(TapeMachine, ProgramAndCodeBlockLoadFromOneTape) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    const Bytes code = {11, 22, 33, 44, 55};
    // Order matters: the BASIC program comes first, then the CODE header (type 3, 5 bytes for
    // address 40000) and its data, flagged 0xFF.
    Write("both.tap",
          Cat({qelo::test::ReadFile(qelo::test::BasicTape("tape_loadcode")),
               TapBlock(0, HeaderBytes(3, "numbers", 5, 40000, 32768)), TapBlock(0xFF, code)}));
    answers = {File("both.tap")};
    // 11 and 55 are the first and last bytes of the block, so both ends of it arrived.
    ASSERT_TRUE(Command("j\"\"\n", "CODE 11 55"));
    EXPECT_TRUE(Await("0 OK, 20:1"));
    // A second question would mean that the CODE load did not carry on in the file already open.
    EXPECT_EQ(prompts.size(), 1u);
}

// Each case boots its own machine (one process per test).
struct DamagedTape {
    const char* rule;
    Bytes tape;
    size_t questions; // the tape's, and one at its end when it is searched through
};

// Names the case in test output.
inline void PrintTo(const DamagedTape& c, std::ostream* os) {
    *os << c.rule;
}

// TapeMachine already derives from testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class DamagedTapeTest : public TapeMachine, public testing::WithParamInterface<DamagedTape> {};

TEST_P(DamagedTapeTest, GivesTheLoadingError) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    Write("bad.tap", GetParam().tape);
    answers = {File("bad.tap")};
    // CODE needs extended mode, so the line is entered in three parts, and ENTER goes last with
    // the wait for the report.
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(Key::I, false)); // CODE
    ASSERT_TRUE(Command("\n", "R Tape loading error"));
    EXPECT_EQ(prompts.size(), GetParam().questions);
}

const Bytes kFive = {1, 2, 3, 4, 5};
// The checksum is the XOR of flag and data: 0xFF with 1 to 5 gives 0xFE, not 0x77. In the longer
// block the sixth byte, 6, stands where 0xFE is due. A lone 0xFF block is no header, so the search
// passes it and reaches the end, hence two questions.
INSTANTIATE_TEST_SUITE_P(
    Tape, DamagedTapeTest,
    testing::Values(DamagedTape{"WrongChecksum",
                                Cat({TapBlock(0, HeaderBytes(3, "c", 5, 40000, 0)),
                                     TapBlock(0xFF, kFive, 0x77)}),
                                1},
                    DamagedTape{"DataLongerThanTheHeaderSays",
                                Cat({TapBlock(0, HeaderBytes(3, "c", 5, 40000, 0)),
                                     TapBlock(0xFF, {1, 2, 3, 4, 5, 6})}),
                                1},
                    DamagedTape{"NoHeaderFlagByte", TapBlock(0xFF, kFive), 2}),
    [](const testing::TestParamInfo<DamagedTape>& info) { return std::string(info.param.rule); });

TEST_F(TapeMachine, VerifyAgainstATape) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    const Bytes code = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 42};
    Bytes changed = code;
    // Index 9 held 0, so the second recording differs from memory in this one byte.
    changed[9] = 99;
    const Bytes header = HeaderBytes(3, "v", 11, 40000, 0);
    Write("v.tap", Cat({TapBlock(0, header), TapBlock(0xFF, code), TapBlock(0, header),
                        TapBlock(0xFF, changed)}));
    // VERIFY compares the tape with memory, so the bytes must be in place before the first pass.
    Poke(40000, code);
    answers = {File("v.tap")};
    // The reports follow the order on the tape: the matching recording first, then the changed
    // one.
    for (const char* expected : {"0 OK", "R Tape loading error"}) {
        ASSERT_TRUE(Extended(Key::R, true)); // VERIFY
        ASSERT_TRUE(Command("\"\"", ""));
        ASSERT_TRUE(Extended(Key::I, false)); // CODE
        ASSERT_TRUE(Command("\n", expected));
        machine->Tap({Key::Enter}); // clears the report
    }
    // 40009 is the address of the changed byte; had the second pass loaded instead of compared, it
    // would hold 99.
    EXPECT_EQ(Peek(40009), 0) << "VERIFY stores nothing";
}
