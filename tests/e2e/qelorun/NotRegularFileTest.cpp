// A FIFO (with no writer), a device or a directory given where a file is
// read (the command-line snapshot, before any signal handler exists; a ROM
// image; a tape file; a +3 disk image; a Microdrive cartridge) is refused at once with a
// message that names what it is; qelo-run then ends with status 1 for a
// file named on its command line.
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qelo::test {
namespace {

struct Thing {
    const char* kind; // as the message names it
    std::string (*make)(const TempDir&);
};

const Thing kThings[] = {
    {"a FIFO",
     [](const TempDir& d) {
         const std::string path = d.file("thing.z80");
         mkfifo(path.c_str(), 0600);
         return path;
     }},
    {"a device", [](const TempDir&) { return std::string("/dev/zero"); }},
    {"a directory",
     [](const TempDir& d) {
         const std::string path = d.file("thing.z80");
         std::filesystem::create_directories(path);
         return path;
     }},
};

void PrintTo(const Thing& t, std::ostream* os) {
    *os << t.kind;
}

class NotRegular : public ::testing::TestWithParam<Thing> {
  protected:
    void SetUp() override { alarm(120); } // a blocking open would hang: fail instead
    void TearDown() override { alarm(0); }
};

bool Says(const RunResult& r, const std::string& name, const char* kind) {
    return r.err.find("<" + name + "> is " + kind + ", not a regular file") != std::string::npos;
}

TEST_P(NotRegular, AsTheSnapshotOnTheCommandLine) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string thing = GetParam().make(dir);
    const RunResult r = QeloRun(
        {"--run-fast", "--run-frames", "150", "-L", OriginalRomDir(), "--if1", "false", thing});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Says(r, thing, GetParam().kind)) << r.err;
}

TEST_P(NotRegular, AsTheRomImage) {
    TempDir dir;
    const std::string thing = GetParam().make(dir);
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "5", "--rom48", thing});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Says(r, thing, GetParam().kind)) << r.err;
}

TEST_P(NotRegular, AsATapeFile) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const std::string thing = GetParam().make(dir);
    const RunResult r = QeloRun({"--run-fast", "--tapFormat", "true", "--run-hold", "4",
                                 "--run-keys", "j\"\"\\n", "--run-frames", "300", "--run-answer",
                                 thing, "-L", OriginalRomDir(), "--if1", "false"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Says(r, thing, GetParam().kind)) << r.err;
}

TEST_P(NotRegular, AsAMicrodriveCartridge) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    QELO_REQUIRE_ROM(if1, "if1.rom");
    TempDir dir;
    const std::string thing = GetParam().make(dir);
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "5", "-L", OriginalRomDir(), "--if1",
                                 "true", "--if1Rom", if1, "--m1", thing});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Says(r, thing, GetParam().kind)) << r.err;
}

TEST_P(NotRegular, AsADiskImage) {
    QELO_SKIP_MISSING_ROM(MissingOriginalRom({"pl3-0.rom", "pl3-1.rom", "pl3-2.rom", "pl3-3.rom"}));
    TempDir dir;
    const std::string thing = GetParam().make(dir);
    const RunResult r = QeloRun({"--run-fast", "--run-frames", "5", "--machine", "3", "-L",
                                 OriginalRomDir(), "--if1", "false", "--fda", thing});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Says(r, thing, GetParam().kind)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegular, ::testing::ValuesIn(kThings), [](const auto& info) {
    std::string name = info.param.kind + 2;
    return name;
});

} // namespace
} // namespace qelo::test
