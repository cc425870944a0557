// qelo-run --run-record: the MIC output from the start of the run, written
// at its end as a new TZX tape.
#include "media/tapedeck.h"
#include "tests/support/QeloRun.h"
#include "tests/support/TapeImages.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qelo::test {
namespace {

// SAVE "rom" CODE 0,100 typed and started: the ROM's own SAVE, recorded, is
// its header and the first 100 bytes of the ROM in two standard blocks.
TEST(RunRecord, RomSaveIsWrittenAsATape) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string tape = dir.file("saved.tzx");
    const RunResult r = QeloRun(
        {"--run-record", tape, "--run-keys", "s\"rom\"{EXT}i0,100\n{WAIT 50}\n", "--run-until-text",
         "0 OK", "--run-frames", "3000", "--run-fast", "--if1", "false", "--rom48", rom});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes tzx = ReadFile(tape);
    TapeDeck deck;
    std::string error;
    ASSERT_TRUE(deck.Insert(tzx.data(), tzx.size(), tape, error)) << error;
    ASSERT_EQ(deck.Blocks().size(), 2u);
    EXPECT_EQ(deck.Blocks()[0].name, "Bytes: rom");
    std::vector<uint8_t> data;
    deck.SkipPast(0, 0);
    ASSERT_EQ(deck.NextStandardBlock(data), 1);
    const Bytes image = ReadFile(rom);
    EXPECT_EQ(Bytes(data.begin(), data.end()),
              StandardBlock(0xFF, Bytes(image.begin(), image.begin() + 100)));
}

// A run in which nothing is saved writes nothing and says so.
TEST(RunRecord, NothingSavedWritesNothing) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string tape = dir.file("empty.tzx");
    const RunResult r = QeloRun({"--run-record", tape, "--run-frames", "50", "--run-fast", "--if1",
                                 "false", "--rom48", rom});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("nothing was recorded"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tape));
}

} // namespace
} // namespace qelo::test
