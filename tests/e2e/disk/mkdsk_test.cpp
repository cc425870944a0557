// qelo-mkdsk as a user runs it: the images it writes, its refusals and its
// exit codes.
#include "peripherals/fdc_blank.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <string>

namespace qelo::test {
namespace {

// Returns the tool's exit code, which the tests below tell apart: 0 for success, 1 when an image
// is not written, 2 for a wrong command line.
int Mkdsk(const std::string& arguments) {
    return RunTool("qelo-mkdsk", arguments);
}

// Each image must equal BlankDiskImage's byte for byte; the case with no option pins Plus3 as the
// default.
TEST(Mkdsk, WritesTheFormatsItIsAskedFor) {
    TempDir dir;
    struct Case {
        const char* options;
        BlankFormat format;
    } cases[] = {{"", BlankFormat::Plus3},        {"--plus3", BlankFormat::Plus3},
                 {"-3", BlankFormat::Plus3},      {"--data", BlankFormat::Data},
                 {"-d", BlankFormat::Data},       {"--unformatted", BlankFormat::Unformatted},
                 {"-u", BlankFormat::Unformatted}};
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, disk0.dsk to disk6.dsk, because without --force the tool
        // refuses a file that exists.
        const std::string path = dir.file("disk" + std::to_string(n++) + ".dsk");
        ASSERT_EQ(Mkdsk(std::string(c.options) + " " + path), 0) << c.options;
        EXPECT_EQ(ReadFile(path), BlankDiskImage(c.format)) << c.options;
    }
}

TEST(Mkdsk, MakesSeveralImagesAtOnce) {
    TempDir dir;
    // The one option holds for both files after it.
    ASSERT_EQ(Mkdsk("--data " + dir.file("a.dsk") + " " + dir.file("b.dsk")), 0);
    EXPECT_EQ(ReadFile(dir.file("a.dsk")), BlankDiskImage(BlankFormat::Data));
    EXPECT_EQ(ReadFile(dir.file("b.dsk")), BlankDiskImage(BlankFormat::Data));
}

TEST(Mkdsk, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    const std::string path = dir.file("keep.dsk");
    // Three bytes are no disk image, so a refused run that still wrote something would show.
    WriteFile(path, {1, 2, 3});
    EXPECT_EQ(Mkdsk(path), 1);
    EXPECT_EQ(ReadFile(path), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(Mkdsk("--force " + path), 0);
    EXPECT_EQ(ReadFile(path), BlankDiskImage(BlankFormat::Plus3));
}

TEST(Mkdsk, UsageErrors) {
    EXPECT_EQ(Mkdsk(""), 2) << "no file";
    EXPECT_EQ(Mkdsk("--bogus x.dsk"), 2);
    EXPECT_EQ(Mkdsk("--help"), 0);
    // The command line is well formed and only the writing fails, hence 1 and not 2.
    EXPECT_EQ(Mkdsk("/nonexistent-dir/x.dsk"), 1);
}

} // namespace
} // namespace qelo::test
