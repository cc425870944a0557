// qelo-run as the test runner of Spectrum software: the conditions to stop
// on and their statuses, a program's own verdict through the exit port, the
// printed output as text, scripts of timed steps, JSON figures, repeatable
// outputs, and the README's worked example run from a fresh directory.
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qelo::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads in binary, so line ends stay as they were written. A file that can't be opened gives an
// empty string and no error, which leaves it to the caller's comparison to fail.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(TestRunner, EachConditionMetEndsWithZeroAndNotMetWithItsStatus) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // The 48K's copyright line shows at about frame 70; the start-up sets
    // UDG (23675) to 0xFF58; the screen stands still once it is up; the
    // keyboard routine (0x02BF) runs at every frame's interrupt.
    struct Case {
        // The options added to the common ones; an empty list is a plain run to the frame limit,
        // which is a success. UDG is stored low byte first, so 0xFF58 leaves 0x58 at 23675, and
        // the case waiting for 1 runs out of frames.
        std::vector<std::string> condition;
        // Running out of frames gives the status of the condition that was missed: 3 for the PC, 4
        // for text, 5 for memory, 6 for silence, 7 for the exit port. In the last case memory is
        // named first on the command line, yet the result is 4, as text comes before memory in
        // that order.
        int status;
        const char* reason;
    } cases[] = {
        {{"--run-until-text", "1982 Sinclair"}, 0, "until-text"},
        {{"--run-until-text", "not on the screen"}, 4, "frames"},
        {{"--run-until-mem", "23675=0x58"}, 0, "until-mem"},
        {{"--run-until-mem", "23675=1"}, 5, "frames"},
        {{"--run-until-silent", "20"}, 0, "until-silent"},
        {{"--run-until-silent", "500"}, 6, "frames"},
        {{"--run-until-pc", "0x02bf"}, 0, "until-pc"},
        {{"--run-until-pc", "0x3d00"}, 3, "frames"}, // the character set
        {{"--run-exit-port", "0xff"}, 7, "frames"},
        {{}, 0, "frames"},
        // Several: the first met stops; when none is, the first given in the status order.
        {{"--run-until-text", "nowhere", "--run-until-mem", "23675=0x58"}, 0, "until-mem"},
        {{"--run-until-mem", "1=1", "--run-until-text", "nowhere"}, 4, "frames"},
    };
    for (const Case& c : cases) {
        // The limit of 300 frames leaves room for the start-up, which is over by about frame 70,
        // and ends the runs whose condition is not met. The JSON goes to standard output, where
        // the checks below look for it.
        std::vector<std::string> args = {
            "--run-fast", "--run-frames", "300", "--run-stats-json", "-", "-L", OriginalRomDir()};
        args.insert(args.end(), c.condition.begin(), c.condition.end());
        const RunResult r = QeloRun(args);
        const std::string what = c.condition.empty() ? "none" : c.condition[0];
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        // The quotes are part of the text looked for, so the reason has to match whole and not
        // just as a piece of a longer one.
        EXPECT_TRUE(Contains(r.out, std::string("\"exit_reason\": \"") + c.reason + "\""))
            << what << "\n"
            << r.out;
        EXPECT_TRUE(Contains(r.out, "\"exit_status\": " + std::to_string(c.status))) << r.out;
    }
}

TEST(TestRunner, StatsAsJsonCarryEveryFigure) {
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "50", "--run-stats-json", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Figures that differ between hosts or builds are checked by name only; the frames, the
    // machine and the exit are checked with their values. The brace after the status pins it as
    // the last member of the object.
    for (const char* key :
         {"\"frames\": 50,", "\"tstates\": ", "\"host_seconds\": ", "\"emulated_mhz\": ",
          "\"machine\": \"48K\"", "\"exit_reason\": \"frames\"", "\"exit_status\": 0}"})
        EXPECT_TRUE(Contains(r.out, key)) << key << "\n" << r.out;
}

// A pasmo program that reports its own verdict: 0 when the sum is right.
void WriteCheck(const std::string& path, int expected) {
    // With 42 expected, 40 + 2 sets the zero flag and 0 goes to the port; with 43 the jump is not
    // taken and 9 goes out. LD leaves the flags alone, so the jump still sees the result of CP;
    // XOR A in its place would always set zero. The stream is a temporary, closed at the end of
    // the statement, so the file is complete when pasmo reads it.
    std::ofstream(path) << "        org 32768\n"
                           "start:  ld a,40\n"
                           "        add a,2\n"
                           "        cp "
                        << expected
                        << "\n"
                           "        ld a,0\n"
                           "        jr z,report\n"
                           "        ld a,9\n"
                           "report: out (0xff),a\n"
                           "        ret\n"
                           "        end start\n";
}

TEST(TestRunner, AProgramReportsItsVerdictThroughTheExitPort) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    // The number the program compares its sum with, and the status the run must end with.
    for (const auto& c : {std::pair{42, 0}, std::pair{43, 9}}) {
        const std::string asmFile = dir.file("check.asm"), tap = dir.file("check.tap");
        WriteCheck(asmFile, c.first);
        // The --tapbas option puts a BASIC loader in front of the code, so a plain LOAD "" both
        // loads and starts it. A missing pasmo fails the test here; it does not skip it.
        ASSERT_EQ(std::system(("pasmo --tapbas " + asmFile + " " + tap).c_str()), 0);
        const RunResult r = QeloRun({"--run-fast", "--tapFormat", "true", "--run-keys", "j\"\"\\n",
                                     "--run-answer", tap, "--run-exit-port", "0xff", "--run-frames",
                                     "3000", "-L", OriginalRomDir()});
        // A program that never wrote to the port would end the run at the frame limit with 7,
        // which is neither of the expected values.
        EXPECT_EQ(r.status, c.second) << r.err;
    }
}

TEST(TestRunner, WhatABasicProgramPrintsIsWrittenAsText) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string out = dir.file("printed.txt");
    const RunResult r =
        QeloRun({"--run-fast", "--tapFormat", "true", "--run-keys", "j\"\"\\n", "--run-answer",
                 BasicTape("qelorun_print"), "--run-print", out, "--run-until-text", "0 OK, 50:1",
                 "--run-frames", "3000", "-L", OriginalRomDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    // LOAD's own "Program:" line goes to the upper screen too.
    EXPECT_EQ(Slurp(out), "\nProgram: qelorun_pr\n"
                          "sum 5\n"
                          "1 squared is 1\n"
                          "2 squared is 4\n"
                          "3 squared is 9\n"
                          "a               b   c\n"
                          "    at ten\n"
                          "done \u00a3\u2191\n");
}

TEST(TestRunner, WhatGoesToThePrinterIsWrittenAsText) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // LPRINT is the extended mode and C.
    const RunResult r =
        QeloRun({"--run-fast", "--run-keys", "{EXT}c\"to paper\";6*7\\n", "--run-printer", "-",
                 "--run-until-text", "0 OK, 0:1", "--run-frames", "600", "-L", OriginalRomDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    // An exact comparison: with "-" the printer's text is all that standard output may hold. The
    // semicolon in the command joins the string and the 42 without a space.
    EXPECT_EQ(r.out, "to paper42\n");
}

TEST(TestRunner, WhatTheZxPrinterPrintsIsWrittenAsAPicture) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    // The picture's size is read by an outside tool, so the test is skipped where that tool is
    // absent.
    if (std::system("identify -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    TempDir dir;
    // Two LPRINTs (the extended mode and C): two lines of 8 dot rows; COPY
    // (z in K mode) prints the 176 rows of the upper screen.
    const struct {
        const char* keys;
        // Width and height in dots: 32 characters of 8 make 256, two printed lines of 8 make 16,
        // and COPY's 22 screen rows of 8 make 176.
        const char* expected;
    } cases[] = {
        {"{EXT}c\"one\"\n{EXT}c\"two\"\n", "256x16"},
        {"p\"hello\"\nz\n", "256x176"},
    };
    for (const auto& c : cases) {
        const std::string png = dir.file("paper.png");
        const RunResult r = QeloRun({"--run-fast", "--run-keys", c.keys, "--run-printer", png,
                                     "--run-frames", "900", "-L", OriginalRomDir()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string size;
        // If the tool can't be started or prints nothing, size stays empty and the comparison
        // below fails. The format has no newline in it, so the text can be compared as it is.
        if (FILE* p = popen(("identify -format '%wx%h' '" + png + "'").c_str(), "r")) {
            char text[64] = {};
            if (fgets(text, sizeof text, p)) size = text;
            pclose(p);
        }
        EXPECT_EQ(size, c.expected) << c.keys;
    }
}

TEST(TestRunner, AScriptOfThreeStepsTypesChecksAndWrites) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string script = dir.file("steps.txt"), dump = dir.file("shot.scr");
    // Each line is a frame number, an action and its argument. The escaped \\n reaches the script
    // as two characters and stands for ENTER; the plain \n after it ends the script's line. Two
    // steps may share a frame, as the check and the dump do at 300.
    std::ofstream(script) << "# type, check, write\n"
                             "100 keys p 6*7\\n\n"
                             "300 text 42\n"
                             "300 dump "
                          << dump << "\n";
    RunResult r = QeloRun(
        {"--run-fast", "--run-script", script, "--run-frames", "400", "-L", OriginalRomDir()});
    EXPECT_EQ(r.status, 0) << r.err;
    // A whole screen: 6144 bytes of pixels and 768 of attributes.
    EXPECT_EQ(fs::file_size(dump), 6912u);
    // The check fails when the screen does not show it at that frame.
    std::ofstream(script) << "100 keys p 6*7\\n\n110 text 42\n300 stop\n";
    r = QeloRun(
        {"--run-fast", "--run-script", script, "--run-frames", "400", "-L", OriginalRomDir()});
    // The keys start at frame 100 and the check comes ten frames later, before the answer is up. A
    // failed check gives the same status as a text condition that is not met.
    EXPECT_EQ(r.status, 4) << r.err;
    std::ofstream(script) << "10 jump\n";
    r = QeloRun({"--run-fast", "--run-script", script, "--run-frames", "40"});
    // A script that can't be understood is an error of the call, with status 1, apart from the 4
    // of a failed check. The message counts the script's lines from 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "line 1: unknown action 'jump'")) << r.err;
}

TEST(TestRunner, TwoRunsWithTheSameInputsGiveTheSameBytes) {
    TempDir dir;
    // The screen noise at the start, the typing, a snapshot, the dump, the
    // picture and the sound.
    for (const char* run : {"e", "f"}) {
        // Both rounds use the same options and differ only in this base name, so any difference in
        // the files comes from the run itself.
        const std::string base = dir.file(run);
        const RunResult r =
            QeloRun({"--run-fast", "--run-keys", "p 2+2\\n{F3}", "--run-answer", base + ".z80",
                     "--run-frames", "300", "--run-dump", base + ".scr", "--run-png", base + ".png",
                     "--run-wav", base + ".wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        // A run of its own, stopped after two frames, because the start-up clears the memory's
        // first contents from the screen long before frame 300.
        const RunResult noise =
            QeloRun({"--run-fast", "--run-frames", "2", "--run-dump", base + ".noise"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (const char* ext : {".scr", ".png", ".z80", ".noise", ".wav"})
        EXPECT_EQ(ReadFile(dir.file(std::string("e") + ext)),
                  ReadFile(dir.file(std::string("f") + ext)))
            << ext;
    // Two empty files would compare equal as well, so the snapshot, which depends on the typed F3
    // and its answer, must also hold something.
    EXPECT_FALSE(ReadFile(dir.file("e.z80")).empty());
}

// The fenced blocks after the README's "`name`:" lines in the section
// "Testing Spectrum software with qelo-run".
std::vector<std::pair<std::string, std::string>> ReadmeFiles() {
    std::istringstream in(Slurp(SourceDir() + "/README.md"));
    std::vector<std::pair<std::string, std::string>> files;
    bool inSection = false;
    std::string name, body, line;
    bool inBlock = false;
    while (std::getline(in, line)) {
        // Every second-level heading switches the section on or off. A "### " heading doesn't
        // match, as its third character is not a space, so subsections stay inside.
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Testing Spectrum software with qelo-run";
        if (!inSection) continue;
        if (inBlock) {
            if (line == "```") {
                inBlock = false;
                // A block with no name line before it is read to its end and dropped. Clearing the
                // name afterwards keeps the next unnamed block from being stored under this one's
                // name.
                if (!name.empty()) files.emplace_back(name, body);
                name.clear();
            } else {
                body += line + "\n";
            }
        } else if (line.rfind("```", 0) == 0) {
            // Only the start of the line is compared, so an opening fence may carry a language;
            // the closing one must be the three backticks alone.
            inBlock = true;
            body.clear();
        } else if (line.size() > 3 && line.back() == ':' && line.find('`') != std::string::npos) {
            // Takes the last backticked word of the line: in "`test.sh`:" the backticks are at 8
            // and 0, which gives the 7 characters from 1. The name then waits for the next block,
            // whatever lines lie between.
            const size_t close = line.rfind('`');
            const size_t open = line.rfind('`', close - 1);
            name = line.substr(open + 1, close - open - 1);
        }
    }
    return files;
}

TEST(TestRunner, TheReadmeExampleWorksCopiedIntoAFreshDirectory) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const auto files = ReadmeFiles();
    // Adding or removing a named block in that README section means changing this count.
    ASSERT_EQ(files.size(), 3u);
    TempDir dir;
    for (const auto& [name, body] : files)
        std::ofstream(dir.file(name)) << body;
    // The build folder comes first in PATH, so the example finds the qelo-run just built. $PATH is
    // in double quotes, outside the single-quoted parts, for the shell to expand. The two
    // assignments apply only to the command appended after them.
    const std::string env = "cd '" + dir.path() + "' && PATH='" + BuildDir() +
                            ":'\"$PATH\" ROMS='" + OriginalRomDir() + "' ";
    EXPECT_EQ(std::system((env + "sh test.sh >out.txt 2>&1").c_str()), 0)
        << Slurp(dir.file("out.txt"));
    EXPECT_TRUE(Contains(Slurp(dir.file("out.txt")), "check passed"));
    // Takes away any tape left by test.sh, so make has to build its own.
    fs::remove(dir.file("check.tap"));
    EXPECT_EQ(std::system((env + "make >make.txt 2>&1").c_str()), 0) << Slurp(dir.file("make.txt"));
    // A wrong result fails both.
    std::string source = Slurp(dir.file("check.asm"));
    // The README's source must contain "cp 42": if it doesn't, find returns npos and replace
    // throws. The program's sum stays 42, so comparing it with 43 makes its verdict a failure.
    source.replace(source.find("cp 42"), 5, "cp 43");
    std::ofstream(dir.file("check.asm")) << source;
    EXPECT_NE(std::system((env + "sh test.sh >out.txt 2>&1").c_str()), 0);
    EXPECT_NE(std::system((env + "make >make.txt 2>&1").c_str()), 0);
    // make's own report of a recipe that ended with status 1, which shows that the check failed
    // and not, say, that the makefile was missing.
    EXPECT_TRUE(Contains(Slurp(dir.file("make.txt")), "Error 1")) << Slurp(dir.file("make.txt"));
}

} // namespace
} // namespace qelo::test
