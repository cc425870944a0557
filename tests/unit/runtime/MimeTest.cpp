// The file type table, the shared-mime-info package and single-file tags.
#include "host/ZXMime.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using qelo::test::TempDir;

namespace {

// Checks the table of file formats, the shared-mime-info package made from it and the type stored
// on a single file. The table tests fix which type a name and an index give, and the later tests
// rely on that mapping. The package tests write into temporary directories, through WritePackage
// directly or through Install, which finds its place from XDG_DATA_HOME. Text reads a file back as
// a string for these comparisons.
std::string Text(const std::string& path) {
    auto bytes = qelo::test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

struct stat Stat(const std::string& path) {
    // Zeroed first, so a failed stat returns zeros and not stray memory.
    struct stat st = {};
    stat(path.c_str(), &st);
    return st;
}

} // namespace

TEST(ZXMimeTypes, EachFormatHasItsNameGlobAndIndex) {
    // Compared position by position, so the order of kFormats is checked too. Several formats can
    // share an index: three have 5 and two have 3.
    const struct {
        const char* mimeType;
        const char* extension;
        int index;
    } expected[] = {
        {"application/x-spectrum-sna", ".sna", 5}, {"application/x-spectrum-z80", ".z80", 5},
        {"application/x-spectrum-szx", ".szx", 5}, {"application/x-spectrum-tap", ".tap", 3},
        {"application/x-spectrum-tzx", ".tzx", 3}, {"application/x-spectrum-dsk", ".dsk", 1},
        {"application/x-spectrum-mdr", ".mdr", 0}, {"application/x-spectrum-scr", ".scr", 4},
        {"application/x-spectrum-rom", ".rom", 2},
    };
    // Ends the test on a different count, before the loop could index past the shorter table.
    ASSERT_EQ(std::size(expected), size_t(ZXMimeTypes::kNumFormats));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_STREQ(ZXMimeTypes::kFormats[i].mimeType, expected[i].mimeType);
        EXPECT_STREQ(ZXMimeTypes::kFormats[i].extension, expected[i].extension);
        EXPECT_EQ(ZXMimeTypes::kFormats[i].index, expected[i].index) << expected[i].mimeType;
    }
}

TEST(ZXMimeTypes, AFileGetsTheFormatOfItsNameWithinItsIndex) {
    // The extension counts in either case of letters, but only among the formats of the given
    // index. Otherwise the first format listed for that index is used: a.z80 with index 3 becomes
    // a tap, and 1.dat with index 5 an sna.
    const struct {
        const char* path;
        int index;
        const char* mimeType;
    } cases[] = {
        {"game.z80", 5, "application/x-spectrum-z80"},
        {"GAME.SZX", 5, "application/x-spectrum-szx"},
        {"1.dat", 5, "application/x-spectrum-sna"},
        {"levels", 5, "application/x-spectrum-sna"},
        {"a.tzx", 3, "application/x-spectrum-tzx"},
        {"a.z80", 3, "application/x-spectrum-tap"},
        {"disk-a.dsk", 1, "application/x-spectrum-dsk"},
        {"MDR1", 0, "application/x-spectrum-mdr"},
        {"dump.scr", 4, "application/x-spectrum-scr"},
        {"48.rom", 2, "application/x-spectrum-rom"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ZXMimeTypes::MimeTypeFor(c.path, c.index), c.mimeType) << c.path;
}

TEST(ZXMimeTypes, PackageIsTheOneInTheSourceTree) {
    // The text must equal the file in the data directory byte for byte, so a change to one needs
    // the same change to the other.
    EXPECT_EQ(ZXMimeTypes::PackageText(), Text(qelo::test::SourceDir() + "/data/qelo-mime.xml"));
    for (const auto& f : ZXMimeTypes::kFormats) {
        // Only the start of each element is searched for; the closing part is left to the
        // comparison above.
        EXPECT_NE(ZXMimeTypes::PackageText().find(std::string("<comment>") + f.comment),
                  std::string::npos);
        EXPECT_NE(ZXMimeTypes::PackageText().find(std::string("<glob pattern=\"*") + f.extension),
                  std::string::npos);
    }
    EXPECT_EQ(ZXMimeTypes::PackageText().find("x-vnd"), std::string::npos) << "the old names";
}

TEST(ZXMimeTypes, WritesThePackageOnlyWhenMissingOrDifferent) {
    TempDir dir;
    // The mime directory does not exist yet, so the first write has to create it and packages
    // below it.
    const std::string mime = dir.file("mime"), package = mime + "/packages/qelo.xml";
    EXPECT_EQ(ZXMimeTypes::WritePackage(mime), 1);
    EXPECT_EQ(Text(package), ZXMimeTypes::PackageText());

    // A file replaced by a new one would have another inode, and one rewritten in place another
    // modification time, so both are compared.
    const struct stat first = Stat(package);
    EXPECT_EQ(ZXMimeTypes::WritePackage(mime), 0);
    const struct stat second = Stat(package);
    EXPECT_EQ(second.st_ino, first.st_ino) << "a current package is left alone";
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    qelo::test::WriteFile(package, {'o', 'l', 'd'});
    EXPECT_EQ(ZXMimeTypes::WritePackage(mime), 1);
    EXPECT_EQ(Text(package), ZXMimeTypes::PackageText());
    EXPECT_EQ(fs::directory_iterator(mime + "/packages")->path().filename(), "qelo.xml")
        << "no temporary file is left behind";

    // The target's own name is taken by a plain file, so no directory can be made there and the
    // result is -1.
    qelo::test::WriteFile(dir.file("blocked"), {});
    EXPECT_EQ(ZXMimeTypes::WritePackage(dir.file("blocked")), -1) << "a file in the way";
}

TEST(ZXMimeTypes, InstallWritesIntoTheUsersDataDirectory) {
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    // With this PATH the update tool cannot be found, and the package must still be written.
    setenv("PATH", "/nonexistent-qelo", 1); // no database tool: only the package
    ZXMimeTypes::Install();
    EXPECT_EQ(Text(dir.file("mime/packages/qelo.xml")), ZXMimeTypes::PackageText());
    ZXMimeTypes::Install(); // the second start changes nothing and does not fail
    EXPECT_EQ(Text(dir.file("mime/packages/qelo.xml")), ZXMimeTypes::PackageText());
}

TEST(ZXMimeTypes, InstallUpdatesTheDatabaseWherePresent) {
    // The shell's command -v fails when the tool is not on the PATH.
    if (system("command -v update-mime-database >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "update-mime-database is not installed";
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ZXMimeTypes::Install();
    // The update runs in the background; it ends by writing its cache.
    const std::string types = dir.file("mime/types");
    // The files' existence does not show that they are complete, so the second loop rereads the
    // types until the rom entry is there.
    while (!fs::exists(dir.file("mime/mime.cache")) || !fs::exists(types))
        usleep(10000);
    std::string text;
    while ((text = Text(types)).find("application/x-spectrum-rom") == std::string::npos)
        usleep(10000);
    for (const auto& f : ZXMimeTypes::kFormats)
        EXPECT_NE(text.find(f.mimeType), std::string::npos) << f.mimeType;
}

TEST(ZXMimeTypes, SetFileTypeResults) {
    TempDir dir;
    const std::string file = dir.file("f");
    qelo::test::WriteFile(file, {});
    // Tries whether this file system takes user attributes. The result codes below are checked
    // either way; the stored types only where it does.
    const bool attributes = setxattr(file.c_str(), "user.qelo_probe", "1", 1, 0) == 0;
    // Index -1 is accepted but stores no type, and 6 is one past the last index. A missing file
    // and an empty path give different errors.
    struct Case {
        const char* path;
        int index;
        status_t result;
    } cases[] = {
        {file.c_str(), -1, B_OK},
        {file.c_str(), 6, B_BAD_VALUE},
        {"/nonexistent-qelo/f", 2, B_ENTRY_NOT_FOUND},
        {"", 2, B_BAD_VALUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZXMimeTypes::SetFileType(c.path, c.index), c.result) << c.path << c.index;
    if (!attributes)
        GTEST_SKIP() << "the file system of " << dir.path() << " refuses user attributes";
    char type[256] = {};
    // A negative result means the attribute is absent: the calls with -1 and 6 left the file
    // untagged.
    EXPECT_LT(getxattr(file.c_str(), "user.mime_type", type, sizeof type), 0);
    // The file is named f, without an extension, so each index gives its default type, and each
    // pass replaces the type stored by the one before.
    for (int index = 0; index < 6; index++) {
        EXPECT_EQ(ZXMimeTypes::SetFileType(file.c_str(), index), B_OK);
        ssize_t n = getxattr(file.c_str(), "user.mime_type", type, sizeof type);
        // The stored value is taken by its length, and a failed read becomes an empty string,
        // which matches no type.
        EXPECT_EQ(std::string(type, n > 0 ? size_t(n) : 0),
                  ZXMimeTypes::MimeTypeFor(file.c_str(), index));
    }
}
