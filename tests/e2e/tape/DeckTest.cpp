// Tapes in the deck, heard through the EAR bit by the ROM's own loader and
// by a loader of the test's own, with the original ROMs.
#include "TapeMachine.h"

#include "media/tapeport.h"
#include "tests/support/TapeImages.h"

#include "machine/cpu.h"
#include <algorithm>
#include <libspectrum.h>

using namespace tape_e2e;
using qelo::test::StandardBlock;
using qelo::test::TapeImage;
using qelo::test::Truncated;

namespace {

// Time limits below are written as seconds times this, so 30 * kFramesPerSecond allows 1500 frames
// of emulated time.
constexpr int kFramesPerSecond = 50;

// A CODE block as SAVE "code" CODE 40000,n writes it: header and data.
TapeImage& CodeBlocks(TapeImage& tape, const Bytes& data) {
    // The header has two bytes for the length, hence the 16 bits; the longest data passed here is
    // 300 bytes.
    const uint16_t n = static_cast<uint16_t>(data.size());
    // Flag 0 marks a header and 0xFF a data block; type 3 in the header is CODE. Both blocks go
    // after whatever the tape already holds, and the result refers to the caller's tape, which
    // must therefore be a named object that outlives the call.
    return tape.Rom(StandardBlock(0, qelo::test::HeaderBytes(3, "code", n, kCodeStart, 32768)))
        .Rom(StandardBlock(0xFF, data));
}

class DeckMachine : public TapeMachine {
  protected:
    // Boots with the given deck settings and puts the tape file in the deck.
    void BootWithTape(const std::string& roms, int model, const Bytes& image,
                      const std::vector<std::string>& settings,
                      const std::string& file = "tape.tzx") {
        Write(file, image);
        Boot(roms, model, false, settings);
        // The capture starts after the boot, so the messages are those of the insertion alone, and
        // it ends before the assertion so that a failure can show them.
        testing::internal::CaptureStderr();
        const bool inserted = InsertTape(File(file).c_str());
        insertMessages = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(inserted) << insertMessages;
    }
    std::string insertMessages;
    // RANDOMIZE USR 32768 for the test's loader, with its destination and
    // length set.
};

TEST_F(DeckMachine, RomLoaderHearsAStandardTapeAndLoadsWhatTheTrapLoads) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(300);
    TapeImage tape;
    const Bytes image = CodeBlocks(tape, data).Write();

    // The ROM's own loader, the trap off: the tape plays in emulated real time.
    BootWithTape(roms, 48, image, {"--tapeTraps", "false"});
    // Counted from after the boot, so the start-up does not add to the loading time.
    const int before = nInterrupts;
    ASSERT_TRUE(LoadCode(30 * kFramesPerSecond));
    // Whole seconds, the rest dropped: 299 frames count as 5 and 249 as 4.
    const int seconds = (nInterrupts - before) / kFramesPerSecond;
    const Bytes heard = Memory(kCodeStart, data.size());
    EXPECT_EQ(heard, data);
    // The ROM's standard pilots, 8063 pulses before a header and 3223 before data, at 2168
    // T-states each, last about 5 and 2 seconds at 3.5 MHz. A load that skipped the signal would
    // fall below the limit.
    EXPECT_GE(seconds, 5) << "two pilots and 300 bytes take that long on a tape";
    EXPECT_TRUE(machine->ScreenContains("Bytes: code"));
    // The deck may still be running after the last byte or have reached the end; a halt part way
    // through the tape would fail here.
    EXPECT_TRUE(Deck.Playing() || Deck.AtEnd());

    // The trap on: the same bytes at once.
    machine.reset();
    BootWithTape(roms, 48, image, {});
    const int start = nInterrupts;
    ASSERT_TRUE(LoadCode(3 * kFramesPerSecond));
    // Fewer than 100 frames, against the 250 or more that the same tape needed above.
    EXPECT_LT(nInterrupts - start, 2 * kFramesPerSecond);
    EXPECT_EQ(Memory(kCodeStart, data.size()), heard);
    EXPECT_TRUE(Deck.AtEnd());
}

TEST_F(DeckMachine, OwnLoaderReadsATurboBlockStartingTheDeckItself) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(200);
    const TapeImage::Turbo timing = TapeImage::EdgeLoaderTiming(400);
    BootWithTape(roms, 48, TapeImage().TurboData(data, timing).Write(), {});
    // No play command is given in this test, so the deck has to start because of the loader that
    // runs next.
    EXPECT_FALSE(Deck.Playing());
    ASSERT_TRUE(RunEdgeLoader(50000, static_cast<uint16_t>(data.size()), 20 * kFramesPerSecond));
    EXPECT_EQ(Peek(32775), 1);
    EXPECT_EQ(Memory(50000, data.size()), data);
}

TEST_F(DeckMachine, OwnLoaderReadsToneSyncPulsesAndAPureDataBlock) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(100);
    // The parts of a turbo block as separate blocks: a pilot of 300 pulses of 2000 T-states
    // (600000 in all, about 0.17 seconds), two sync pulses of 400, then the data. The deck has to
    // join them without a gap for the loader to stay in step.
    const Bytes image =
        TapeImage().Tone(2000, 300).Pulses({400, 400}).PureData(data, 700, 1400, 100).Write();
    BootWithTape(roms, 48, image, {});
    ASSERT_TRUE(RunEdgeLoader(50000, static_cast<uint16_t>(data.size()), 20 * kFramesPerSecond));
    EXPECT_EQ(Memory(50000, data.size()), data);
}

TEST_F(DeckMachine, RomLoaderHearsACswTape) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(64);
    TapeImage tape;
    // A CSW file holds the recorded signal and no data blocks, so the bytes can be found again
    // just by timing its edges.
    const Bytes csw = CodeBlocks(tape, data).Write(LIBSPECTRUM_ID_TAPE_CSW);
    BootWithTape(roms, 48, csw, {"--tapeTraps", "false"}, "tape.csw");
    ASSERT_TRUE(LoadCode(30 * kFramesPerSecond));
    EXPECT_EQ(Memory(kCodeStart, data.size()), data);
}

TEST_F(DeckMachine, DeckStopsByItselfAfterTheLoadAndFastLoadingEnds) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(64);
    TapeImage tape;
    // The closing tone lasts 30000 x 2168 T-states, about 18.6 seconds. That is far longer than
    // the wait after the load, so the tape cannot simply run out before the deck is checked.
    BootWithTape(roms, 48, CodeBlocks(tape, data).Comment("the end").Tone(2168, 30000).Write(),
                 {"--tapeTraps", "false"});
    EXPECT_FALSE(TapeFastLoading());
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(machine->Type("\n"));
    // One second in, the header's pilot of about five seconds is still playing.
    ASSERT_TRUE(machine->RunFrames(kFramesPerSecond));
    EXPECT_TRUE(Deck.Playing()) << "started by the ROM's loading loop";
    EXPECT_TRUE(TapeFastLoading());
    ASSERT_TRUE(machine->RunUntilText("0 OK", 30 * kFramesPerSecond));
    // The long tone after the data plays on until the deck sees that no
    // program listens any more.
    ASSERT_TRUE(machine->RunFrames(5));
    EXPECT_FALSE(TapeFastLoading()) << "back to real speed";
    ASSERT_TRUE(machine->RunFrames(3 * kFramesPerSecond));
    EXPECT_FALSE(Deck.Playing());
    // With the tape not at its end, this tells an automatic stop from a tape that ran out.
    EXPECT_EQ(Deck.StoppedBy(), TapeDeck::Halt::kAutoStop);
    EXPECT_FALSE(Deck.AtEnd());
}

TEST_F(DeckMachine, WithoutAutoStartTheLoaderWaitsForPlay) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(16);
    TapeImage tape;
    BootWithTape(roms, 48, CodeBlocks(tape, data).Write(),
                 {"--tapeTraps", "false", "--tapeAutoStart", "false"});
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(machine->Type("\n"));
    // The ROM is already listening when play is pressed, so it hears the header's pilot from the
    // beginning.
    ASSERT_TRUE(machine->RunFrames(2 * kFramesPerSecond));
    EXPECT_FALSE(Deck.Playing());
    TapeCommand(kCmdTapePlay);
    ASSERT_TRUE(machine->RunUntilText("0 OK", 30 * kFramesPerSecond));
    EXPECT_EQ(Memory(kCodeStart, data.size()), data);
}

TEST_F(DeckMachine, StopTheTapeBlockHoldsTheDeckUntilPlay) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(16);
    TapeImage tape;
    // A pause of length 0 is the TZX mark for stopping the tape. It must be added before
    // CodeBlocks appends the program, so that the deck meets it first.
    tape.Pause(0);
    BootWithTape(roms, 48, CodeBlocks(tape, data).Write(), {"--tapeTraps", "false"});
    TapeCommand(kCmdTapePlay);
    ASSERT_TRUE(machine->RunFrames(5));
    EXPECT_FALSE(Deck.Playing());
    EXPECT_EQ(Deck.StoppedBy(), TapeDeck::Halt::kStopBlock);
    // The second start must go on behind the stop block; halting at it again would leave the
    // loader without a signal.
    EXPECT_TRUE(LoadCode(30 * kFramesPerSecond)) << "the loader's loop starts the deck again";
    EXPECT_EQ(Memory(kCodeStart, data.size()), data);
}

// The rule also becomes the test's name, so it must be unique and made of letters and digits.
struct BadTapeCase {
    const char* rule;
    Bytes image;
    const char* message; // part of what the user is told
};

// GoogleTest finds this by the argument's type and prints the rule instead of the raw bytes of the
// struct.
void PrintTo(const BadTapeCase& c, std::ostream* os) {
    *os << c.rule;
}

// DeckMachine already brings the test base class, so just the parameter interface is added;
// TestWithParam would bring that base in a second time.
class BadTapeMachine : public DeckMachine, public testing::WithParamInterface<BadTapeCase> {};

// A tape that cannot be read leaves the deck empty; the machine runs on.
TEST_P(BadTapeMachine, IsReportedAndTheMachineRunsOn) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Write("bad.tzx", GetParam().image);
    Boot(roms, 48, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InsertTape(File("bad.tzx").c_str()));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(GetParam().message), std::string::npos) << messages;
    EXPECT_FALSE(Deck.Loaded());
    // In K mode p is PRINT, so a machine that still runs answers with 2.
    ASSERT_TRUE(machine->Type("p1+1\n"));
    EXPECT_TRUE(Await("2"));
}

INSTANTIATE_TEST_SUITE_P(
    Tape, BadTapeMachine,
    testing::Values(
        BadTapeCase{"Truncated",
                    Truncated(TapeImage().Rom(StandardBlock(0xFF, TestData(50))).Write(), 10),
                    "bad.tzx: "},
        BadTapeCase{"AbsurdLength",
                    {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x11, 0xFF, 0xFF},
                    "bad.tzx: "},
        BadTapeCase{"NoTape", Bytes(100, 0xAA), "not a tape image"}),
    [](const testing::TestParamInfo<BadTapeCase>& info) { return std::string(info.param.rule); });

TEST_F(DeckMachine, TapeThatNeverEndsStopsTheDeckAndTheMachineRunsOn) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    // A jump of 0 leads back to the jump itself, so after ten pulses no further edge ever comes
    // and the deck has to give up by itself.
    BootWithTape(roms, 48, TapeImage().Tone(2168, 10).Jump(0).Write(), {});
    // BootWithTape has ended its own capture by now; GoogleTest allows one capture of stderr at a
    // time.
    testing::internal::CaptureStderr();
    TapeCommand(kCmdTapePlay);
    ASSERT_TRUE(machine->RunFrames(10));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("without end"), std::string::npos) << messages;
    EXPECT_FALSE(Deck.Playing());
    ASSERT_TRUE(machine->Type("p1+1\n"));
    EXPECT_TRUE(Await("2"));
}

// Both ways in at start: the snapshot argument (a tape whatever its name)
// and --tape, which comes last.
TEST_F(DeckMachine, SnapshotArgumentTakesATapeByItsContents) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    TapeImage tape;
    // The name claims a snapshot while the contents are a TZX tape, so choosing by the extension
    // would fail.
    Write("game.sna", CodeBlocks(tape, TestData(8)).Write());
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    machine = std::make_unique<Machine>(std::vector<std::string>{
        "-L", roms + ":.", "--machine", "48", "--if1", "false", File("game.sna")});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine->StartFull());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Deck.Loaded());
    // The header and the data count as one block each.
    EXPECT_EQ(Deck.Blocks().size(), 2u);
}

TEST_F(DeckMachine, TapeOptionInsertsATape) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes block = StandardBlock(0xFF, TestData(300));
    // A TAP file puts a two-byte length, low byte first, before each block. With flag and checksum
    // the 300 bytes make 302, or 0x012E, stored as 0x2E 0x01, so both length bytes matter.
    Write("plain.tap", Cat({{static_cast<unsigned char>(block.size() & 0xFF),
                             static_cast<unsigned char>(block.size() >> 8)},
                            block}));
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    machine = std::make_unique<Machine>(std::vector<std::string>{
        "-L", roms + ":.", "--machine", "48", "--if1", "false", "--tape", File("plain.tap")});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine->StartFull());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Deck.Loaded());
    EXPECT_EQ(Deck.Blocks().size(), 1u);
}

} // namespace
