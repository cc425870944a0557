// qelo-run --run-tape: the tape played from the first frame, LOAD "" typed
// for the run, the deck started by the loading loops it meets.
#include "tests/support/QeloRun.h"
#include "tests/support/TapeImages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qelo::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(RunTape, StandardTapeLoadsAndRuns) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const RunResult r = QeloRun({"--run-tape", BasicTape("tape_hello"), "--run-frames", "400",
                                 "--run-fast", "--run-text", "--if1", "false", "--rom48", rom});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "TAPE HELLO")) << r.out;
    EXPECT_TRUE(Contains(r.out, "42")) << r.out;
}

// The ROM's loader makes no sound of its own while it listens (it keeps the
// speaker bit still): what the WAV holds is the tape's signal.
TEST(RunTape, LoadingNoiseIsHeard) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string wav = dir.file("load.wav");
    const RunResult r =
        QeloRun({"--run-tape", BasicTape("tape_hello"), "--tapeTraps", "false", "--run-frames",
                 "300", "--run-fast", "--run-wav", wav, "--if1", "false", "--rom48", rom});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes sound = ReadFile(wav);
    ASSERT_GT(sound.size(), 44u + 4 * 48000);
    // The last second, the loader listening to the pilot tone: steps of the
    // tape's level (the left channel's samples, 16-bit little-endian).
    int steps = 0;
    for (size_t at = sound.size() - 4 * 48000; at + 8 <= sound.size(); at += 4) {
        const int a = int16_t(sound[at] | sound[at + 1] << 8);
        const int b = int16_t(sound[at + 4] | sound[at + 5] << 8);
        steps += std::abs(a - b) > 200;
    }
    EXPECT_GT(steps, 500);
}

// The loudspeaker (SDL's dummy device, in real time) is silent while the
// tape loads fast and plays once the load is over (the run's boot and
// typing before the load are unpaced, and silent too).
TEST(RunTape, FastLoadingIsSilent) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const RunResult r =
        QeloRun({"--run-tape", BasicTape("tape_hello"), "--tapeTraps", "false", "--sound", "true",
                 "--run-frames", "600", "--run-stats", "--if1", "false", "--rom48", rom});
    ASSERT_EQ(r.status, 0) << r.err;
    const double seconds = Figure(r.err, "T-states") / 3500000.0;
    const double muted = Figure(r.err, "sound frames muted for fast loading") / 48000;
    const double queued = Figure(r.err, "sound frames queued") / 48000;
    EXPECT_GT(muted, 3.0) << "the tape plays for over 3 s\n" << r.err;
    EXPECT_GT(queued, 1.0) << "the program after the load at real speed\n" << r.err;
    EXPECT_LT(muted + queued, seconds) << r.err;
}

// A tape as games come: a BASIC program and a loader of its own in standard
// blocks, then a screen in a turbo block that only that loader can read.
TEST(RunTape, GameWithItsOwnLoaderShowsItsScreen) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // The loading screen: the attributes' first row in cyan paper (5 << 3),
    // everything else black; the pixels left empty.
    Bytes screen(6912, 0);
    for (int i = 0; i < 32; i++)
        screen[6144 + i] = 5 << 3;
    Bytes loader = ReadAsmBinary("tape_edge_loader");
    ASSERT_GE(loader.size(), 8u);
    loader[3] = 0x00, loader[4] = 0x40; // dest 16384
    loader[5] = 0x00, loader[6] = 0x1B; // len 6912
    // 10 LOAD "" CODE : RANDOMIZE USR 32768
    const Bytes line = {0xEF, '"', '"',  0xAF, ':',  0xF9, 0xC0, '3',  '2', '7',
                        '6',  '8', 0x0E, 0x00, 0x00, 0x00, 0x80, 0x00, 0x0D};
    const Bytes program = Cat({{0, 10, static_cast<unsigned char>(line.size()), 0}, line});
    const auto n = static_cast<uint16_t>(program.size());
    const auto size = static_cast<uint16_t>(loader.size());
    const TapeImage::Turbo timing = TapeImage::EdgeLoaderTiming(2000);
    TapeImage tape;
    tape.Rom(StandardBlock(0, HeaderBytes(0, "game", n, 10, n)))
        .Rom(StandardBlock(0xFF, program))
        .Rom(StandardBlock(0, HeaderBytes(3, "loader", size, 32768, 32768)))
        .Rom(StandardBlock(0xFF, loader))
        .TurboData(screen, timing);
    TempDir dir;
    const std::string file = dir.file("game.tzx");
    WriteFile(file, tape.Write());
    const RunResult r =
        QeloRun({"--run-tape", file, "--run-frames", "2200", "--run-fast", "--run-text",
                 "--run-dump", dir.file("screen.scr"), "--if1", "false", "--rom48", rom});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes shown = ReadFile(dir.file("screen.scr"));
    ASSERT_EQ(shown.size(), 6912u);
    EXPECT_EQ(Bytes(shown.begin() + 6144, shown.begin() + 6144 + 32), Bytes(32, 5 << 3)) << r.out;
}

// LOAD "" from a .TAP file chosen in the file question whose program block
// is cut short: the ROM's loading error, a message naming the file and the
// reason, and a failure status.
TEST(RunTape, ATapeCutInsideItsProgramFailsTheRun) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    Bytes tape = ReadFile(BasicTape("tape_hello"));
    ASSERT_GT(tape.size(), 30u);
    tape.resize(tape.size() - 10);
    const std::string cut = dir.file("cut.tap");
    WriteFile(cut, tape);
    const RunResult r =
        QeloRun({"--run-keys", "j\"\"\\n", "--run-answer", cut, "--run-frames", "400", "--run-fast",
                 "--run-text", "--if1", "false", "--rom48", rom});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "tape <" + cut + "> failed to load: it ends inside a block: "))
        << r.err;
    EXPECT_TRUE(Contains(r.out, "Program: tape_hello")) << r.out;
}

} // namespace
} // namespace qelo::test
