// ZXFile: a data file found along the library search path as a stream.
#include "host/ZXFile.h"
#include "tests/support/Settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace {

// A settings record whose library path is the test's folder, holding
// "data.bin" with the bytes 0..9.
struct ZXFileTest : ::testing::Test {
    // Declared before the settings, so the folder is destroyed after the record that names it in
    // its library path.
    qelo::test::TempDir lib;
    std::unique_ptr<qelo::test::Settings> settings;
    void SetUp() override {
        qelo::test::WriteFile(lib.file("data.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        // The folder that does not exist comes first, so finding data.bin shows that the search
        // goes on past an entry without the file. The record has to be in place before a test
        // opens a ZXFile by its bare name.
        settings = std::make_unique<qelo::test::Settings>(
            std::vector<std::string>{"-L", "/nonexistent:" + lib.path()});
    }
};

} // namespace

TEST_F(ZXFileTest, FindsTheNameAlongTheLibraryPathAndReads) {
    ZXFile file("data.bin", "r");
    ASSERT_TRUE(file.IsOpen());
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(std::memcmp(buffer, "\0\1\2\3", 4), 0);
    EXPECT_EQ(file.Position(), 4);
    // Four of the ten bytes are gone, so asking for 16 gives 6. The next read gives 0, which means
    // the end and is distinct from the -1 of a failure.
    EXPECT_EQ(file.Read(buffer, 16), 6) << "only what is left";
    EXPECT_EQ(file.Read(buffer, 16), 0);
}

TEST_F(ZXFileTest, ReadAtLeavesTheStreamAtTheGivenPosition) {
    ZXFile file("data.bin", "r");
    char buffer[4] = {};
    EXPECT_EQ(file.ReadAt(6, buffer, 3), 3);
    // The escapes are octal, so \10 is the byte 8.
    EXPECT_EQ(std::memcmp(buffer, "\6\7\10", 3), 0);
    EXPECT_EQ(file.Position(), 6) << "not after the bytes read";
    // A read that runs over the end is cut short: from position 8 there are just the bytes 8 and
    // 9.
    EXPECT_EQ(file.ReadAt(8, buffer, 4), 2);
    EXPECT_EQ(file.Position(), 8);
    EXPECT_EQ(file.ReadAt(-1, buffer, 1), -1) << "a position the stream cannot take";
}

TEST_F(ZXFileTest, SeekAnswersTheNewPosition) {
    ZXFile file("data.bin", "r");
    const struct {
        off_t offset;
        uint32 mode;
        off_t result;
    } cases[] = {
        {3, SEEK_SET, 3},   {2, SEEK_CUR, 5},   {-1, SEEK_END, 9}, {0, SEEK_SET, 0},
        {-5, SEEK_SET, -1}, {20, SEEK_SET, 20}, // past the end is allowed, as with stdio
    };
    // The cases share one stream and depend on their order: the step of 2 starts from the 3 set
    // before it and so gives 5. Seeking to -1 from the end of ten bytes gives 9.
    for (const auto& c : cases)
        EXPECT_EQ(file.Seek(c.offset, c.mode), c.result) << c.offset << " mode " << c.mode;
}

TEST_F(ZXFileTest, WritesAndWritesAtAPosition) {
    const std::string path = lib.file("out.bin");
    {
        // The inner scope closes the stream before the file is read back, so that buffered bytes
        // have reached it.
        ZXFile file(path.c_str(), "w+");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abcdef", 6), 6);
        // Overwrites "cd" in place and leaves the stream at 2, the position given, just as ReadAt
        // does.
        EXPECT_EQ(file.WriteAt(2, "XY", 2), 2);
        EXPECT_EQ(file.Position(), 2);
    }
    const std::vector<unsigned char> bytes = qelo::test::ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abXYef");
}

TEST_F(ZXFileTest, EveryOperationFailsWithoutAFile) {
    // The constructor does not report the failure. A caller learns of it from IsOpen, or from the
    // -1 that each operation below answers.
    ZXFile file("no-such-file.bin", "r");
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), -1);
    EXPECT_EQ(file.Write(buffer, 4), -1);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), -1);
    EXPECT_EQ(file.WriteAt(0, buffer, 4), -1);
    EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(file.Position(), -1);
}

TEST_F(ZXFileTest, TheFileIsNotTaggedWithAFileType) {
    {
        ZXFile file(lib.file("data.bin").c_str(), "r");
        ASSERT_TRUE(file.IsOpen());
    }
    char value[64];
    // A negative result means the attribute could not be read. Opening and closing the file
    // beforehand gives ZXFile its chance to set one.
    EXPECT_LT(getxattr(lib.file("data.bin").c_str(), "user.mime_type", value, sizeof value), 0);
}
