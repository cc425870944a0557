// Typing BASIC through qelo-run's key scripts on the real ROMs: every symbol
// of the Spectrum's keys types as itself, and a long program typed into the
// slow 128 BASIC and +3 BASIC editors arrives whole, because each key waits
// until the ROM has taken the one before.
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qelo::test {
namespace {

// The symbols line of the tests, as the listing shows it.
const std::string kSymbolsLine = "  10 PRINT (2+3)*4;\"!@#$%&\u2191_<>=:;,./?+-\u00a3'\"";

TEST(Typing, EverySymbolTypesAsItselfOnThe48K) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // In K mode p is PRINT; ^ and the up arrow, ` and the pound sign are the same keys.
    const struct {
        const char* keys;
    } cases[] = {{"10 p(2+3)*4;\"!@#$%&^_<>=:;,./?+-`'\"\\n"},
                 {"10 p(2+3)*4;\"!@#$%&\u2191_<>=:;,./?+-\u00a3'\"\\n"}};
    for (const auto& c : cases) {
        const RunResult r = QeloRun({"--run-fast", "--run-keys", c.keys, "--run-frames", "1000",
                                     "--run-text", "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 24u) << r.out;
        // The current line's cursor '>' follows the number; the line wraps at 32.
        std::string listing = lines[0] + lines[1];
        listing.erase(4, 1);
        EXPECT_EQ(listing, kSymbolsLine) << r.out;
    }
}

TEST(Typing, RunPrintsTwentyFromTheWindowsKeysOnEveryModel) {
    const struct {
        const char* machine;
        const char* rom;
        const char* keys;
    } cases[] = {
        {"48", "spectrum.rom", "p(2+3)*4\\n"},
        {"128", "128-0.rom", "{DOWN}\\n{WAIT 20}print (2+3)*4\\n"},
        {"3", "pl3-0.rom", "{DOWN}\\n{WAIT 20}print (2+3)*4\\n"},
    };
    for (const auto& c : cases) {
        QELO_REQUIRE_ROM(rom, c.rom);
        const RunResult r =
            QeloRun({"--machine", c.machine, "--run-fast", "--run-keys-at", "150", "--run-keys",
                     c.keys, "--run-frames", "800", "--run-text", "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        // 128 BASIC prints below the command line, the 48K at the top.
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_EQ(lines.at(c.machine == std::string("48") ? 0 : 1), "20") << c.machine << "\n"
                                                                          << r.out;
    }
}

// Twenty lines, each shorter than a screen line, as typed and as listed.
const char* const kProgram[][2] = {
    {"10 rem twenty lines", "  10 REM twenty lines"},
    {"20 let a=1", "  20 LET a=1"},
    {"30 let b=a+2", "  30 LET b=a+2"},
    {"40 dim c(5)", "  40 DIM c(5)"},
    {"50 for i=1 to 5", "  50 FOR i=1 TO 5"},
    {"60 let c(i)=i*i", "  60 LET c(i)=i*i"},
    {"70 next i", "  70 NEXT i"},
    {"80 print \"sum\";", "  80 PRINT \"sum\";"},
    {"90 let s=0", "  90 LET s=0"},
    {"100 for i=1 to 5", " 100 FOR i=1 TO 5"},
    {"110 let s=s+c(i)", " 110 LET s=s+c(i)"},
    {"120 next i", " 120 NEXT i"},
    {"130 print s", " 130 PRINT s"},
    {"140 if s>50 then print \"big\"", " 140 IF s>50 THEN PRINT \"big\""},
    {"150 if s<=50 then print \"low\"", " 150 IF s<=50 THEN PRINT \"low\""},
    {"160 go sub 200", " 160 GO SUB 200"},
    {"170 stop", " 170 STOP"},
    {"180 rem (\u00a3\u2191) 'x' +-*/", " 180 REM (\u00a3\u2191) 'x' +-*/"},
    {"190 print \"!@#$%&_?:;,.\"", " 190 PRINT \"!@#$%&_?:;,.\""},
    {"200 print \"done\": return", " 200 PRINT \"done\": RETURN"},
};

TEST(Typing, ATwentyLineProgramArrivesWholeIn128AndPlus3Basic) {
    const struct {
        const char* machine;
        const char* rom;
    } cases[] = {{"128", "128-0.rom"}, {"3", "pl3-0.rom"}};
    std::string keys = "{DOWN}\\n{WAIT 20}";
    for (const auto& line : kProgram)
        keys += std::string(line[0]) + "\\n";
    keys += "list\\n";
    for (const auto& c : cases) {
        QELO_REQUIRE_ROM(rom, c.rom);
        const RunResult r =
            QeloRun({"--machine", c.machine, "--run-fast", "--run-keys-at", "150", "--run-keys",
                     keys, "--run-frames", "9000", "--run-text", "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 24u) << r.out;
        // The editor's last line and "list" stay above the listing.
        for (size_t i = 0; i < std::size(kProgram); ++i)
            EXPECT_EQ(lines[2 + i], kProgram[i][1]) << c.machine << "\n" << r.out;
        EXPECT_EQ(lines[23], "0 OK, 0:1") << c.machine << "\n" << r.out;
    }
}

} // namespace
} // namespace qelo::test
