// qelo-mkmdr as a user runs it: the cartridges it writes, its refusals and
// its exit codes.
#include "peripherals/if1.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelo::test {
namespace {

// Runs the qelo-mkmdr tool with a line of arguments and checks its exit code, then compares the
// files it leaves byte for byte with an image built here. Paths lie in a temporary directory,
// apart from those in the usage errors.
int Mkmdr(const std::string& arguments) {
    return RunTool("qelo-mkmdr", arguments);
}

// 254 unformatted sectors and the write-protect byte last.
std::vector<unsigned char> BlankMdr(bool writeProtected) {
    std::vector<unsigned char> image(kMdrFileSize, 0);
    image.back() = writeProtected ? 1 : 0;
    return image;
}

TEST(Mkmdr, WritesTheCartridgesItIsAskedFor) {
    TempDir dir;
    struct Case {
        // The last case bundles two short flags in one argument, and p must still take effect.
        const char* options;
        bool writeProtected;
    } cases[] = {{"", false}, {"--protect", true}, {"-p", true}, {"-fp", true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("cart" + std::to_string(n++) + ".mdr");
        ASSERT_EQ(Mkmdr(std::string(c.options) + " " + path), 0) << c.options;
        EXPECT_EQ(ReadFile(path), BlankMdr(c.writeProtected)) << c.options;
    }
}

TEST(Mkmdr, MakesSeveralCartridgesAtOnce) {
    TempDir dir;
    // The option stands between the two names, yet it applies to both files, including the one
    // before it.
    ASSERT_EQ(Mkmdr(dir.file("a.mdr") + " --protect " + dir.file("b.mdr")), 0);
    EXPECT_EQ(ReadFile(dir.file("a.mdr")), BlankMdr(true));
    EXPECT_EQ(ReadFile(dir.file("b.mdr")), BlankMdr(true));
}

TEST(Mkmdr, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    const std::string path = dir.file("keep.mdr");
    WriteFile(path, {1, 2, 3});
    EXPECT_EQ(Mkmdr(path), 1);
    EXPECT_EQ(ReadFile(path), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(Mkmdr("--force " + path), 0);
    EXPECT_EQ(ReadFile(path), BlankMdr(false));
}

TEST(Mkmdr, UsageErrors) {
    // Status 2 stands for a command line that is refused, 1 for a file that cannot be made.
    EXPECT_EQ(Mkmdr(""), 2) << "no file";
    EXPECT_EQ(Mkmdr("--data x.mdr"), 2) << "another tool's flag";
    EXPECT_EQ(Mkmdr("--help"), 0);
    EXPECT_EQ(Mkmdr("/nonexistent-dir/x.mdr"), 1);
}

} // namespace
} // namespace qelo::test
