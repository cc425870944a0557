// File names as a user types them: relative to the working directory, with
// the library path only as a fallback and Qelo's own data directory always
// searched last; and a file qelo-run was told to use that cannot be used
// ends the run with status 1 and the reason.
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qelo::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the test's body in another working directory.
class InDirectory {
  public:
    explicit InDirectory(const std::string& dir) : mOld(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InDirectory() { fs::current_path(mOld); }

  private:
    fs::path mOld;
};

TEST(FileNames, ASnapshotNamedRelativeToTheWorkingDirectoryLoads) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    fs::create_directories(dir.file("game"));
    fs::create_directories(dir.file("roms"));
    fs::copy_file(rom, dir.file("roms/spectrum.rom"));
    InDirectory in(dir.file("game"));
    // Saved under a relative name with F3, then loaded by the same name.
    RunResult r = QeloRun({"--run-fast", "--run-keys", "p\"saved here\"\\n{F3}", "--run-answer",
                           "game.sna", "--run-frames", "400", "-L", "../roms"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir.file("game/game.sna")));
    r = QeloRun({"--run-fast", "--run-frames", "20", "--run-text", "-L", "../roms", "game.sna"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "saved here")) << r.out;
    // The library path is the fallback for a name not in the working directory.
    fs::rename(dir.file("game/game.sna"), dir.file("roms/game.sna"));
    r = QeloRun({"--run-fast", "--run-frames", "20", "--run-text", "-L", "../roms", "game.sna"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "saved here")) << r.out;
}

TEST(FileNames, TheDataDirectoryIsSearchedAfterTheLibraryPath) {
    // An empty -L still boots the free ROM from Qelo's own data directory.
    TempDir empty;
    const RunResult r =
        QeloRun({"--run-fast", "--run-frames", "200", "--run-text", "-L", empty.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\u00A9 1981 Nine Tiles Networks Ltd")) << r.out;
}

TEST(FileNames, ADiskImageNamedRelativelyIsInserted) {
    TempDir dir;
    InDirectory in(dir.path());
    ASSERT_EQ(RunTool("qelo-mkdsk", "disk.dsk"), 0);
    const RunResult r =
        QeloRun({"--run-fast", "--run-frames", "20", "--machine", "3", "--fda", "disk.dsk"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Contains(r.err, "disk image")) << r.err;
}

TEST(FileNames, AFileThatCannotBeUsedEndsTheRunWithStatusOne) {
    TempDir dir;
    InDirectory in(dir.path());
    fs::create_directories("adir");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"missing.sna"}, "couldn't open <missing.sna> for reading"},
        {{"--machine", "3", "--fda", "missing.dsk"}, "can't open disk image <missing.dsk>"},
        {{"--machine", "3", "--fdb", "adir"}, "<adir> is a directory, not a regular file"},
        {{"--run-keys", "{F4}", "--run-keys-at", "5", "--run-answer", "gone.z80"}, "gone.z80"},
        {{"--run-png", "adir/no/such.png"},
         "couldn't write <adir/no/such.png>, the file is as it was"},
        {{"--run-dump", "adir"}, "adir"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--run-fast", "--run-frames", "50"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = QeloRun(args);
        EXPECT_EQ(r.status, 1) << c.args.back() << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
}

TEST(FileNames, ACartridgeThatCannotBeUsedEndsTheRunWithStatusOne) {
    QELO_REQUIRE_ROM(if1, "if1.rom");
    TempDir dir;
    InDirectory in(dir.path());
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "50", "--if1", "true", "--m1",
                                 "missing.mdr", "-L", OriginalRomDir()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "can't open cartridge file missing.mdr")) << r.err;
}

TEST(FileNames, ANormalStartSaysNothingAboutTheJoystickOrStandardInput) {
    const RunResult quiet = QeloRun({"--run-fast", "--run-frames", "5"});
    EXPECT_FALSE(Contains(quiet.err, "joystick")) << quiet.err;
    EXPECT_FALSE(Contains(quiet.err, "don't know where fd")) << quiet.err;
    const RunResult asked = QeloRun(
        {"--run-fast", "--run-frames", "5", "--joystick", "true", "--joyDev", "/nonexistent/js0"});
    EXPECT_TRUE(Contains(asked.err, "joystick initialisation failed")) << asked.err;
}

} // namespace
} // namespace qelo::test
