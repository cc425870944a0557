// qelo-run as a user runs it: boot and read the screen, type through the
// emulator view, answer the file questions and the model alert, pipe text
// over the RS232 line, write the screen dump and the picture, report the
// speed, stop by frame count, PC or the quit key, and refuse bad options.
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace qelo::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What ImageMagick reads from a picture (the format of `identify -format`).
std::string Identify(const std::string& file, const std::string& format) {
    // The single quotes keep the shell from touching the braces and percent signs of the format,
    // and 2>&1 puts identify's own complaints in the result, where a failed comparison prints
    // them.
    const std::string command = "identify -format '" + format + "' '" + file + "' 2>&1";
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, p))
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

// The shell's status is 0 only when identify was found and ran without error; the tests that need
// it skip otherwise.
bool HaveImageMagick() {
    return std::system("identify -version >/dev/null 2>&1") == 0;
}

// The screen text comes as 24 rows; after 150 frames the ROM has written only the bottom one, so
// the other 23 must be empty strings.
TEST(QeloRun, BootsThe48KAndPrintsItsCopyrightLine) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const RunResult r =
        QeloRun({"--run-fast", "--run-frames", "150", "--run-text", "-L", OriginalRomDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 24u) << r.out;
    EXPECT_EQ(lines[23], "\u00A9 1982 Sinclair Research Ltd");
    for (int row = 0; row < 23; ++row)
        EXPECT_EQ(lines[row], "") << row;
}

TEST(QeloRun, TypesThroughTheEmulatorView) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // In K mode the p key gives the whole keyword PRINT, so this types PRINT 2+2. The doubled
    // backslash hands qelo-run a backslash and an n, which it turns into ENTER itself.
    const RunResult r = QeloRun({"--run-fast", "--run-keys", "p2+2\\n", "--run-frames", "300",
                                 "--run-text", "-L", OriginalRomDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 24u) << r.out;
    EXPECT_EQ(lines[0], "4");
    EXPECT_EQ(lines[23], "0 OK, 0:1");
}

TEST(QeloRun, BootsTheFreeRomFromTheDefaultLibrary) {
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "200", "--run-text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\u00A9 1981 Nine Tiles Networks Ltd")) << r.out;
}

// The border colour differs in each case and from the paper, so the corner pixels show that the
// BORDER command reached the picture.
TEST(QeloRun, WritesThePictureWithItsBorderAtTheScale) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's identify is not installed";
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    struct Case {
        const char* scale;
        const char* keys; // BORDER n in K mode
        const char* expected;
    } cases[] = {
        {"1", "b2\\n", "316x252 srgb(191,0,0) srgb(191,0,0) srgb(191,191,191)"},
        {"2", "b1\\n", "632x504 srgb(0,0,191) srgb(0,0,191) srgb(191,191,191)"},
        {"3", "b4\\n", "948x756 srgb(0,191,0) srgb(0,191,0) srgb(191,191,191)"},
    };
    for (const Case& c : cases) {
        const std::string png = dir.file(std::string("border") + c.scale + ".png");
        const RunResult r = QeloRun({"--run-fast", "--run-keys", c.keys, "--run-frames", "250",
                                     "--run-png", png, "--scale", c.scale, "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        // A corner of the border, the opposite corner, the middle of the paper.
        const int s = std::atoi(c.scale);
        // Pixel coordinates count from 0, so the last one is the size minus 1: at scale 2 the
        // points are 0,0 then 631,503 then 316,252.
        const std::string format = "%wx%h %[pixel:p{0,0}] %[pixel:p{" +
                                   std::to_string(316 * s - 1) + "," + std::to_string(252 * s - 1) +
                                   "}] %[pixel:p{" + std::to_string(158 * s) + "," +
                                   std::to_string(126 * s) + "}]";
        EXPECT_EQ(Identify(png, format), c.expected) << c.scale;
    }
}

// F10 with a name ending in .png saves the picture as the window shows it:
// the same file --run-png writes of the same screen.
TEST(QeloRun, F10WithAPngNameSavesThePictureAsRunPngDoes) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    // b3 and ENTER set the border before F10 takes the picture, and no key changes the screen
    // after it, so the picture written at the end of the run must match byte for byte.
    for (const char* scale : {"1", "2"}) {
        const std::string shot = dir.file(std::string("f10-") + scale + ".png");
        const std::string png = dir.file(std::string("run-") + scale + ".png");
        const RunResult r =
            QeloRun({"--run-fast", "--run-keys", "b3\\n{F10}", "--run-answer", shot, "--run-frames",
                     "300", "--run-png", png, "--scale", scale, "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<unsigned char> f10 = ReadFile(shot), run = ReadFile(png);
        ASSERT_GT(f10.size(), 8u);
        EXPECT_EQ(std::vector<unsigned char>(f10.begin(), f10.begin() + 4),
                  (std::vector<unsigned char>{0x89, 'P', 'N', 'G'}));
        EXPECT_EQ(f10, run) << scale;
    }
}

TEST(QeloRun, WritesTheDisplayedScreenAsAScreenDump) {
    TempDir dir;
    const std::string dump = dir.file("screen.scr");
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "200", "--run-dump", dump});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<unsigned char> bytes = ReadFile(dump);
    // 6144 bytes of pixels and 768 attributes, one for each of the 32x24 cells. The 64 attributes
    // checked next are the top two rows.
    ASSERT_EQ(bytes.size(), 6912u);
    // OpenSE BASIC clears the screen to its own colours: one attribute all over
    // the top rows, where nothing is printed.
    for (int cell = 0; cell < 64; ++cell)
        EXPECT_EQ(bytes[6144 + cell], bytes[6144]) << cell;
    // In the screen's memory order the first 256 bytes are the top pixel line of character rows 0
    // to 7, 32 bytes each.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(QeloRun, ReportsTheSpeed) {
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "5000", "--run-stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Figure(r.err, "frames"), 5000) << r.err;
    // The first frame is one line long, every later one 312 lines of 224.
    const double tstates = Figure(r.err, "T-states");
    // 5000 frames make 1 + 4999 * 312 = 1559689 lines, or 349370336 T-states. The margin of 24
    // covers an instruction that runs past the end of the last frame: the longest Z80 instruction
    // takes 23.
    EXPECT_GE(tstates, (1 + 4999 * 312.0) * 224) << r.err;
    EXPECT_LT(tstates, (1 + 4999 * 312.0) * 224 + 24) << r.err;
    const double seconds = Figure(r.err, "host seconds");
    EXPECT_GT(seconds, 0) << r.err;
    // The speed is worked out again from figures read back as text, which have limited digits, so
    // the tolerance is 0.1 MHz plus one percent of the speed: 5.1 MHz at 500 MHz.
    EXPECT_NEAR(Figure(r.err, "emulated MHz"), tstates / seconds / 1e6,
                0.1 + tstates / seconds / 1e8);
    EXPECT_TRUE(Contains(r.err, " times the real 48K\n")) << r.err;
    EXPECT_GT(Figure(r.err, "speed"), 0) << r.err;
}

// The Z80 starts at address 0, so that case ends with no frame counted. 0x0038 and 56 are one
// address in hex and decimal, the mode 1 interrupt routine, expected only after at least one
// frame. A count below the limit of 1000 shows that the PC ended the run.
TEST(QeloRun, StopsWhenThePcReachesTheAddress) {
    struct Case {
        const char* address;
        bool beforeFirstFrame;
    } cases[] = {{"0", true}, {"0x0038", false}, {"56", false}};
    for (const Case& c : cases) {
        const RunResult r = QeloRun(
            {"--run-fast", "--run-until-pc", c.address, "--run-frames", "1000", "--run-stats"});
        ASSERT_EQ(r.status, 0) << r.err;
        const double frames = Figure(r.err, "frames");
        if (c.beforeFirstFrame)
            EXPECT_EQ(frames, 0) << c.address;
        else
            EXPECT_TRUE(frames >= 1 && frames < 1000) << c.address << ": " << r.err;
    }
}

TEST(QeloRun, StopsOnTheQuitKeyWithItsOutputs) {
    const RunResult r = QeloRun(
        {"--run-fast", "--run-keys", "{F12}", "--run-keys-at", "150", "--run-text", "--run-stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Pressed at frame 150, the command is taken at the next frame boundary.
    EXPECT_EQ(Figure(r.err, "frames"), 151) << r.err;
    EXPECT_TRUE(Contains(r.out, "Nine Tiles")) << r.out;
}

// No frame limit is passed here, so the signal is what ends the run. It may come before the first
// frame is complete, hence a count of 0 is accepted, but the full 24 rows must still be printed.
TEST(QeloRun, EndsWithStatusTwoOnASignalWithItsOutputs) {
    for (int signal : {SIGTERM, SIGINT}) {
        const RunResult r = QeloRunSignalled({"--run-text", "--run-stats"}, signal);
        EXPECT_EQ(r.status, 2) << signal << ": " << r.err;
        EXPECT_EQ(Lines(r.out).size(), 24u) << r.out;
        EXPECT_GE(Figure(r.err, "frames"), 0) << r.err;
    }
}

TEST(QeloRun, AnswersTheFileQuestionsInOrder) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const std::string tape = BasicTape("tape_hello");
    // Each file question takes the next answer in the list. The tape loads when its name comes
    // first; "-" cancels the one question asked, so the tape behind it goes unused and no warning
    // appears; an empty list cancels too, but with a warning.
    struct Case {
        std::vector<std::string> answers;
        bool loads;
        bool warns;
    } cases[] = {
        {{tape}, true, false},
        {{"-", tape}, false, false}, // the first question is cancelled
        {{}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--run-fast", "--tapFormat", "true",     "--run-hold",
                                         "4",          "--run-keys",  "j\"\"\\n", "--run-frames",
                                         "400",        "--run-text",  "-L",       OriginalRomDir()};
        for (const std::string& a : c.answers) {
            args.push_back("--run-answer");
            args.push_back(a);
        }
        const RunResult r = QeloRun(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Contains(r.out, "TAPE HELLO\n42\n"), c.loads) << r.out;
        EXPECT_EQ(Contains(r.err, "qelo-run: warning: no answer given for \"Enter file name "
                                  "for load\": cancelled\n"),
                  c.warns)
            << r.err;
    }
}

TEST(QeloRun, AnswersTheSaveQuestionsToo) {
    TempDir dir;
    const std::string snapshot = dir.file("snap.z80"), shot = dir.file("shot.scr"),
                      dump = dir.file("dump.scr");
    // F3 asks first and takes the snapshot name, F10 takes the second. Here the name ends in .scr,
    // so F10 writes a screen dump, comparable with the one --run-dump writes at the end.
    const RunResult r =
        QeloRun({"--run-fast", "--run-keys", "{F3}{F10}", "--run-answer", snapshot, "--run-answer",
                 shot, "--run-frames", "300", "--run-dump", dump, "--run-text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(shot), ReadFile(dump)) << "the screen stood still after the boot";
    // The snapshot brings the same screen back.
    const RunResult back = QeloRun({"--run-fast", "--run-frames", "5", "--run-text", snapshot});
    ASSERT_EQ(back.status, 0) << back.err;
    // Five frames leave no time for a boot, so equal text shows that the screen came out of the
    // snapshot.
    EXPECT_EQ(back.out, r.out);
}

TEST(QeloRun, AnswersTheModelAlert) {
    QELO_REQUIRE_ROM(rom, "128-0.rom");
    // Both runs share these arguments and differ only in --run-model, so the alert's answer alone
    // decides which machine is on the screen.
    const std::vector<std::string> run = {"--run-fast", "--run-keys", "{F9}", "--run-frames",
                                          "300",        "--run-text", "-L",   OriginalRomDir()};
    std::vector<std::string> with128 = run;
    with128.insert(with128.end(), {"--run-model", "128"});
    const RunResult r = QeloRun(with128);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "128 BASIC")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\u00A9 1986 Sinclair Research Ltd")) << r.out;

    // Without an answer the alert counts as cancelled: the 48K stays, with its 1982 line, and a
    // warning names the question.
    const RunResult none = QeloRun(run);
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(Contains(none.out, "\u00A9 1982 Sinclair Research Ltd")) << none.out;
    EXPECT_TRUE(Contains(
        none.err, "qelo-run: warning: no answer given for \"Select memory model.\": cancelled\n"))
        << none.err;
}

TEST(QeloRun, CarriesTheRs232LineOverStandardInputAndOutput) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    QELO_REQUIRE_ROM(if1, "if1.rom");
    // The j key types LOAD, which brings in the tape's program; that reads its lines from the text
    // passed as standard input. --run-text is left out, so standard output holds only what the
    // machine sent and can be compared whole.
    const RunResult r =
        QeloRun({"--run-fast", "--tapFormat", "true", "--crlf", "true", "--run-hold", "4",
                 "--run-keys", "j\"\"\\n", "--run-answer", BasicTape("qelorun_echo"),
                 "--run-frames", "600", "-L", OriginalRomDir()},
                "hello\nworld\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "got hello\ngot world\n");
}

TEST(QeloRun, LeavesTheSettingsFileAlone) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's identify is not installed";
    TempDir config;
    const std::string settings = config.file("Qelo_settings");
    // Values that would show if they were read: scale 3 would make the picture 948x756, and
    // machine 128 would start the 128K.
    const std::string text = "scale=3\nmachine=128\n";
    WriteFile(settings, std::vector<unsigned char>(text.begin(), text.end()));
    const std::string png = config.file("picture.png");
    const RunResult r = QeloRun(
        {"--run-fast", "--run-frames", "200", "--run-png", png, "--run-text"}, "", config.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Identify(png, "%wx%h"), "632x504") << "scale 2: the file was not read";
    EXPECT_TRUE(Contains(r.out, "Nine Tiles")) << "the 48K: the file was not read";
    const std::vector<unsigned char> after = ReadFile(settings);
    EXPECT_EQ(std::string(after.begin(), after.end()), text);

    TempDir empty;
    ASSERT_EQ(QeloRun({"--run-fast", "--run-frames", "10"}, "", empty.path()).status, 0);
    EXPECT_FALSE(std::ifstream(empty.file("Qelo_settings")).good()) << "no settings file written";
}

TEST(QeloRun, PassesTheOtherOptionsToTheSettingsParser) {
    // Neither option is fatal: the unknown one is reported, and 7 falls back to scale 2, so the
    // run goes through and ends with 0.
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "10", "--bogus", "--scale", "7"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "unrecognized option '--bogus'")) << r.err;
    EXPECT_TRUE(
        Contains(r.err, "qelo-run: warning: scale factor out of range, setting to default 2"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "Type: " + QeloRunPath() + " -help to see a list of options.\n"))
        << r.err;
}

TEST(QeloRun, PrintsTheRunOptionsBeforeTheUsage) {
    const RunResult r = QeloRun({"--help", "--run-fast", "--run-frames", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t run = r.err.find("Run options (taken out before the other options are read):\n"
                                  "  --run-frames <n>         stop after <n> frames\n");
    const size_t usage = r.err.find("Usage: qelo-run [options] [snapshot file]\n");
    // Both texts must be found before their order means anything: npos is the largest size_t, so a
    // missing usage would pass the comparison alone.
    EXPECT_NE(run, std::string::npos) << r.err;
    EXPECT_NE(usage, std::string::npos) << r.err;
    EXPECT_LT(run, usage) << r.err;
}

// Standard error is compared whole, so a bad run option gives exactly one message and the help
// hint. The limits are probed one step outside: 0 frames where 1 is the least, 0x10000 where 65535
// is the most. Offsets count from 0, so the backslash in a\q is at 1.
TEST(QeloRun, RefusesBadRunOptionsWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--run-frames"}, "--run-frames needs a value"},
        {{"--run-frames", "many"}, "--run-frames: 'many' is not a number"},
        {{"--run-frames", "0"}, "--run-frames: 0 is out of range (1 to 2147483647)"},
        {{"--run-until-pc", "0x10000"}, "--run-until-pc: 0x10000 is out of range (0 to 65535)"},
        {{"--run-model", "16"}, "--run-model: '16' is not a model (48, 128 or 3)"},
        {{"--run-bogus"}, "unknown run option --run-bogus"},
        {{"--run-keys", "{F1}"}, "--run-keys: unknown key name {F1} at offset 0"},
        {{"--run-keys", "a\\q"}, "--run-keys: unknown escape \\q at offset 1"},
        {{"--run-keys", "{LSHIFT}"}, "--run-keys: shift without a key after it at offset 0"},
    };
    for (const Case& c : cases) {
        const RunResult r = QeloRun(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, std::string("qelo-run: error: ") + c.message + "\nType: " + QeloRunPath() +
                             " --help to see a list of options.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(QeloRun, FailsWhenAnOutputCannotBeWritten) {
    TempDir dir;
    // The folder does not exist, so the output cannot be created although the emulation itself can
    // run its 20 frames; the status of 1 comes from the output alone.
    const std::string missing = dir.file("no/such/folder/");
    struct Case {
        const char* option;
        const char* file;
    } cases[] = {{"--run-png", "p.png"}, {"--run-dump", "s.scr"}};
    for (const Case& c : cases) {
        const RunResult r =
            QeloRun({"--run-fast", "--run-frames", "20", c.option, missing + c.file});
        EXPECT_EQ(r.status, 1) << c.option;
        EXPECT_TRUE(Contains(r.err, "error: ")) << r.err;
    }
}

TEST(QeloRun, AFailedStartEndsWithStatusOne) {
    TempDir empty;
    // The ROM path points into an empty folder, so the machine cannot start. --run-text is given
    // to show that a failed start prints no screen, not even a blank one.
    const RunResult r = QeloRun(
        {"--run-fast", "--run-frames", "10", "--run-text", "--rom48", empty.file("spectrum.rom")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "") << "no outputs without a run";
}

} // namespace
} // namespace qelo::test
