// The MIC output recorded into a new tape: the ROM's own SAVE, recorded,
// is a tape of standard blocks that the ROM's own loader reads back byte
// for byte.
#include "TapeMachine.h"

#include "media/tapedeck.h"
#include "media/tapeport.h"
#include "media/taperecording.h"
#include "tests/support/TapeImages.h"

using namespace tape_e2e;
using qelo::test::StandardBlock;

namespace {

constexpr int kFramesPerSecond = 50;

struct Model {
    int model;
    const char* rom;
};

void PrintTo(const Model& m, std::ostream* os) {
    *os << m.rom;
}

class RecordMachine : public TapeMachine, public testing::WithParamInterface<Model> {};

TEST_P(RecordMachine, RomSaveRecordedLoadsBackThroughTheRomLoader) {
    TAPE_REQUIRE_ROMS(roms, GetParam().rom);
    const int model = GetParam().model;
    const Bytes data = TestData(300);
    Boot(roms, model, true);
    if (model != 48) EnterBasicFromMenu();
    Poke(kCodeStart, data);
    ASSERT_TRUE(StartRecording(File("recorded.tzx").c_str()));
    EXPECT_TRUE(Recording());
    // SAVE "code" CODE 40000,300: the ROM sends it through the MIC output.
    const std::string name = model == 3 ? "t:code" : "code"; // the +3 names the device
    ASSERT_TRUE(model == 48 ? machine->Type("s\"code\"") && Extended(Key::I, false)
                            : machine->Type("save \"" + name + "\" code "));
    ASSERT_TRUE(machine->Type("40000,300\n"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(machine->RunUntilText("0 OK", 30 * kFramesPerSecond)) << machine->ScreenText();
    EXPECT_TRUE(prompts.empty()) << "the SAVE went to a file: " << prompts.front();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(StopRecording());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Recording());

    // Two standard blocks, as the SAVE trap would have written them.
    const Bytes tzx = Read("recorded.tzx");
    TapeDeck recorded;
    std::string error;
    ASSERT_TRUE(recorded.Insert(tzx.data(), tzx.size(), "recorded.tzx", error)) << error;
    std::string list;
    for (const TapeDeck::Block& b : recorded.Blocks())
        list +=
            b.description + " " + std::to_string(b.bytes) + " " + std::to_string(b.tstates) + "\n";
    ASSERT_EQ(recorded.Blocks().size(), 2u) << list;
    std::vector<uint8_t> header, body;
    EXPECT_EQ(recorded.NextStandardBlock(header), 0);
    recorded.SkipPast(0, 0);
    EXPECT_EQ(recorded.NextStandardBlock(body), 1);
    EXPECT_EQ(Bytes(header.begin(), header.end()),
              StandardBlock(0, HeaderBytes(3, name, 300, kCodeStart, 32768)));
    EXPECT_EQ(Bytes(body.begin(), body.end()), StandardBlock(0xFF, data));

    // The ROM's own loader (the trap off) hears it on a 48K.
    machine.reset();
    Boot(roms, 48, false, {"--tapeTraps", "false"});
    testing::internal::CaptureStderr();
    const bool inserted = InsertTape(File("recorded.tzx").c_str());
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(inserted) << messages;
    ASSERT_TRUE(LoadCode(30 * kFramesPerSecond));
    EXPECT_TRUE(machine->ScreenContains("Bytes: " + name));
    EXPECT_EQ(Memory(kCodeStart, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(Tape, RecordMachine,
                         testing::Values(Model{48, "spectrum.rom"}, Model{128, "128-1.rom"},
                                         Model{3, "pl3-0.rom"}),
                         [](const testing::TestParamInfo<Model>& info) {
                             return std::string(info.param.model == 3     ? "Plus3"
                                                : info.param.model == 128 ? "Spectrum128"
                                                                          : "Spectrum48");
                         });

// A program's saver of its own (its own timings, through the MIC output)
// recorded is one turbo block, which the program's own loader reads back.
TEST_F(TapeMachine, OwnSaverRecordedIsReadByItsOwnLoader) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const Bytes data = TestData(300);
    Boot(roms, 48, true);
    Poke(kCodeStart, data);
    Poke(32768, qelo::test::ReadAsmBinary("tape_edge_saver"));
    Poke(32773, {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)});
    ASSERT_TRUE(StartRecording(File("own.tzx").c_str()));
    ASSERT_TRUE(Usr32768(20 * kFramesPerSecond));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(StopRecording());
    testing::internal::GetCapturedStderr();

    const Bytes tzx = Read("own.tzx");
    TapeDeck recorded;
    std::string error;
    ASSERT_TRUE(recorded.Insert(tzx.data(), tzx.size(), "own.tzx", error)) << error;
    ASSERT_EQ(recorded.Blocks().size(), 1u);
    EXPECT_EQ(recorded.Blocks()[0].type, 0x11);
    EXPECT_EQ(recorded.Blocks()[0].bytes, data.size());

    machine.reset();
    Boot(roms, 48, false);
    testing::internal::CaptureStderr();
    const bool inserted = InsertTape(File("own.tzx").c_str());
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(inserted) << messages;
    ASSERT_TRUE(RunEdgeLoader(50000, static_cast<uint16_t>(data.size()), 20 * kFramesPerSecond));
    EXPECT_EQ(Memory(50000, data.size()), data);
}

// With nothing recording, SAVE goes through the trap to a file as before.
TEST_F(TapeMachine, SaveGoesToAFileWhenNothingRecords) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    answers = {File("saved.tap")};
    ASSERT_TRUE(machine->Type("s\"code\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(machine->Type("40000,3\n"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    EXPECT_EQ(Read("saved.tap").size(), 2u + 19 + 2 + 5);
}

} // namespace
