// qelo-run with single-block saves (--tapFormat false): the folder is the one
// --currentDir names or the answer to the folder question; with neither the SAVE
// writes nothing, says why and the run fails. Nothing lands in the working
// directory unless chosen.
#include "tests/support/QeloRun.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qelo::test {
namespace {

// SAVE "rom" CODE 0,100, started once the ROM asks for a key.
const char kSaveKeys[] = "s\"rom\"{EXT}i0,100\n{WAIT 50}\n";

// Each test gets two fresh folders and runs with the process's working directory moved into work,
// so a file written by a relative name lands there and the is_empty checks on work catch it.
class SaveFolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(work.path().c_str()), 0); }
    // Leaves work before the fixture's members are destroyed, so the process is not standing in a
    // folder that goes away.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    // Runs the same SAVE each time. The common options name no folder and give no answer, so extra
    // alone decides where the save may go.
    RunResult Save(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--run-keys", kSaveKeys,        "--run-until-text",
                                         "0 OK",       "--run-frames",   "3000",
                                         "--run-fast", "--if1",          "false",
                                         "-L",         OriginalRomDir(), "--tapFormat",
                                         "false"};
        args.insert(args.end(), extra.begin(), extra.end());
        return QeloRun(args);
    }

    TempDir work;  // the working directory
    TempDir saves; // the folder chosen
};

TEST_F(SaveFolder, TheFolderNamedByTheOptionOrTheAnswerTakesTheSave) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const struct {
        const char* how;
        std::vector<std::string> args;
    } cases[] = {
        {"--currentDir", {"--currentDir", saves.path()}},
        {"answer naming the folder", {"--run-answer", saves.path()}},
        {"answer naming a file in it", {"--run-answer", saves.file("any.name")}},
    };
    for (const auto& c : cases) {
        // The cases share the saves folder. Without this a run that wrote nothing would pass on
        // the file of the case before it.
        std::filesystem::remove_all(saves.file("rom"));
        const RunResult r = Save(c.args);
        EXPECT_EQ(r.status, 0) << c.how << "\n" << r.err;
        EXPECT_NE(r.err.find("SAVE writes single-block files into <" + saves.path()),
                  std::string::npos)
            << c.how << "\n"
            << r.err;
        const Bytes file = ReadFile(saves.file("rom"));
        // 4 bytes of mark, the 17 bytes of a tape header and the 100 bytes of CODE 0,100: 121 in
        // all, with no flag or checksum bytes around them.
        ASSERT_EQ(file.size(), 4u + 17u + 100u) << c.how;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZXF1") << c.how;
        // Only the folder is taken from an answer that names a file: the save is still called
        // "rom", after the name in the SAVE command.
        EXPECT_FALSE(std::filesystem::exists(saves.file("any.name"))) << c.how;
        EXPECT_TRUE(std::filesystem::is_empty(work.path())) << c.how;
    }
}

TEST_F(SaveFolder, NoFolderNamedSavesNothingAndFailsTheRun) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    for (const char* dot : {"", "."}) { // none, and one naming the default
        std::vector<std::string> extra;
        // The empty string stands for a run without the option at all. "." is passed on, and must
        // be treated as no choice although it names an existing folder.
        if (*dot) extra = {"--currentDir", dot};
        const RunResult r = Save(extra);
        EXPECT_EQ(r.status, 1) << dot << "\n" << r.err;
        EXPECT_NE(
            r.err.find("SAVE \"rom\" not written: no folder was chosen for single-block "
                       "saves (choose one when asked, or name one with --currentDir <folder>)"),
            std::string::npos)
            << r.err;
        // The working directory is work, so a save that took "." at its word would show here.
        EXPECT_TRUE(std::filesystem::is_empty(work.path())) << dot;
    }
}

TEST_F(SaveFolder, AFolderThatIsNoneIsRefused) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    const RunResult r = Save({"--currentDir", saves.file("missing")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("can't save into the folder <" + saves.file("missing") + ">"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
    // An empty saves folder also shows that the missing folder was not created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(saves.path()));
}

} // namespace
} // namespace qelo::test
