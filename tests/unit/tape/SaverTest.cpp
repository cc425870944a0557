// Saving single-block files and headerless data.
#include "TapeFixture.h"
#include "core/fileuse.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace tape_test;

namespace {

constexpr uint16_t kHeaderAt = 0x6000;
constexpr uint16_t kDataAt = 0x8000;

// Single-block saves go to the folder --currentDir names (the scratch directory);
// the working directory is a folder of its own in it, which stays empty.
class SaverTest : public TapeTest {
  protected:
    void SetUp() override {
        TapeTest::SetUp();
        std::filesystem::create_directory(File("work"));
        ASSERT_EQ(chdir(File("work").c_str()), 0);
        config->setCurrentDir(dir.path().c_str());
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(File("work"))) << "nothing in the working directory";
        TapeTest::TearDown();
    }

    // SAVE as the ROM does it: the header (A = 0, 17 bytes), then the data.
    void SaveHeader(const Bytes& header) {
        Poke(kHeaderAt, header);
        Request(0, true, kHeaderAt, 17);
        Saver();
    }
    void SaveData(const Bytes& data, uint16_t at = kDataAt) {
        Poke(at, data);
        Request(0xFF, true, at, static_cast<uint16_t>(data.size()));
        Saver();
    }
};

const Bytes kProgram = Pattern(123, 2);

} // namespace

TEST_F(SaverTest, HeaderAndDataMakeOneSingleBlockFile) {
    const Bytes header = HeaderBytes(0, "test", 123, 10, 123);
    SaveHeader(header);
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.IX, kHeaderAt + 17);
    EXPECT_EQ(Cpu.DE, 0);
    EXPECT_EQ(Cpu.Carry(), 1) << "unchanged";
    ASSERT_TRUE(PendingSave.Pending());
    Cpu.SetCarry(0);
    Poke(kDataAt, kProgram);
    Cpu.A = 0xFF;
    Cpu.IX = kDataAt;
    Cpu.DE = 123;
    Cpu.SP = kStack;
    Saver();
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.Carry(), 0) << "unchanged";
    EXPECT_EQ(Cpu.IX, kDataAt + 123);
    EXPECT_EQ(Cpu.DE, 0);
    EXPECT_FALSE(PendingSave.Pending());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Read("test"), Cat({{'Z', 'X', 'F', '1'}, header, kProgram}));
}

TEST_F(SaverTest, OlderFileBecomesTheBackup) {
    Write("test", {1, 2, 3});
    Write("test.bak", {4});
    SaveHeader(HeaderBytes(3, "test", 2, 0, 0));
    SaveData({9, 9});
    EXPECT_EQ(Read("test.bak"), (Bytes{1, 2, 3}));
    EXPECT_EQ(Read("test").size(), 4u + 17u + 2u);
}

TEST_F(SaverTest, FileNamesFromTheHeader) {
    struct Case {
        std::string name; // as in the header, padded to 10
        std::string file;
    };
    const Case cases[] = {
        {"abcdefghij", "abcdefghij"}, {"a b", "a b"},       {"", " "},
        {"../evil", ".._evil"},       {"/tmp/x", "_tmp_x"}, {std::string("n\0l", 3), "n_l"},
    };
    for (const Case& c : cases) {
        SaveHeader(HeaderBytes(0, c.name, 1, 0, 0));
        SaveData({42});
        EXPECT_TRUE(Returned()) << c.file;
        EXPECT_EQ(Read(c.file).size(), 4u + 17u + 1u) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../evil"));
}

TEST_F(SaverTest, DotNamesAndUncreatableFilesTakeTheErrorExit) {
    std::filesystem::create_directory(dir.file("dir"));
    for (const char* name : {".", "..", "dir"}) {
        testing::internal::CaptureStderr();
        SaveHeader(HeaderBytes(0, name, 1, 0, 0));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Mentions(messages, "can't open file <" + File(name) + ">")) << name;
        EXPECT_TRUE(ErrorExit()) << name;
        EXPECT_FALSE(PendingSave.Pending()) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("dir"))) << "not moved aside";
    EXPECT_FALSE(std::filesystem::exists(dir.file("dir.bak")));
}

TEST_F(SaverTest, HeaderlessSaveWritesTheBareBytes) {
    answers = {File("raw")};
    SaveData(Pattern(10));
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter file name for headerless save"});
    EXPECT_TRUE(promptSave[0]);
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Read("raw"), Pattern(10));
    EXPECT_FALSE(PendingSave.Pending());
}

TEST_F(SaverTest, HeaderlessSaveFailures) {
    SaveData({1}); // cancelled
    EXPECT_TRUE(ErrorExit());
    answers = {File("no/such/dir")};
    testing::internal::CaptureStderr();
    SaveData({1});
    EXPECT_TRUE(Mentions(testing::internal::GetCapturedStderr(), "failed to write file <"));
    EXPECT_TRUE(ErrorExit());
}

TEST_F(SaverTest, DataWrapsAtTheTopOfMemory) {
    answers = {File("wrap")};
    Poke(0xFFFC, {1, 2, 3, 4});
    Poke(0x0000, {5, 6, 7, 8});
    Request(0xFF, true, 0xFFFC, 8);
    Saver();
    EXPECT_EQ(Read("wrap"), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Cpu.IX, 0x0004);
}

TEST_F(SaverTest, ANewHeaderSaveClosesAnUnfinishedFile) {
    SaveHeader(HeaderBytes(0, "first", 5, 0, 0));
    SaveHeader(HeaderBytes(0, "second", 1, 0, 0));
    SaveData({7});
    EXPECT_EQ(Read("first").size(), 4u + 17u);
    EXPECT_EQ(Read("second").size(), 4u + 17u + 1u);
}

TEST_F(SaverTest, SavedFileLoadsBackAndVerifies) {
    SaveHeader(HeaderBytes(3, "test", 123, 0x8000, 0));
    SaveData(kProgram);
    // LOAD "test" CODE: header by name, then the data.
    SetStkend(0x7000);
    Poke(0x6100, HeaderBytes(3, "test", 0, 0, 0));
    Request(0, true, 0x6111, 17);
    Loader();
    ASSERT_TRUE(Returned());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Peek(0x6111, 17), HeaderBytes(3, "test", 123, 0x8000, 0));
    for (bool load : {true, false}) {
        if (load) {
            Poke(0x9000, Bytes(123, 0));
        } else {
            Poke(0x6100, HeaderBytes(3, "test", 0, 0, 0));
            Request(0, false, 0x6111, 17);
            Loader();
        }
        Request(0xFF, load, 0x9000, 123);
        Loader();
        EXPECT_EQ(Cpu.Carry(), 1) << (load ? "LOAD" : "VERIFY");
        EXPECT_EQ(Peek(0x9000, 123), kProgram);
    }
    // VERIFY against a changed file fails.
    Bytes file = Read("test");
    file.back() ^= 0xFF;
    Write("test", file);
    Request(0, false, 0x6111, 17);
    Loader();
    Request(0xFF, false, 0x9000, 123);
    Loader();
    EXPECT_EQ(Cpu.Carry(), 0);
}

// The host takes only so many bytes per file (as on a full disk): the save
// fails openly with the error exit at the data (the header waits in memory
// for it), and the older file of the name stays as it was.
TEST_F(SaverTest, AWriteTheHostRefusesGivesTheErrorAndKeepsTheOlderFile) {
    struct Case {
        const char* what;
        rlim_t limit; // bytes the host takes per file
        bool headerFails;
    };
    // The limit holds for the captured messages too: the data case leaves
    // room for the report, the header case only for its first bytes.
    const Case cases[] = {{"data", 100, false}, {"header", 10, false}};
    testing::internal::CaptureStderr(); // the first save names the folder
    SaveHeader(HeaderBytes(3, "first", 1, 0, 0));
    SaveData({1});
    testing::internal::GetCapturedStderr();
    for (const Case& c : cases) {
        Write("test", {1, 2, 3});
        std::remove(File("test.bak").c_str());
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = c.limit;
        setrlimit(RLIMIT_FSIZE, &limit);
        testing::internal::CaptureStderr();
        SaveHeader(HeaderBytes(3, "test", 123, 0, 0));
        const bool headerFailed = ErrorExit();
        if (!headerFailed) SaveData(kProgram);
        const bool failed = ErrorExit();
        const std::string messages = testing::internal::GetCapturedStderr();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(headerFailed, c.headerFails) << c.what;
        EXPECT_TRUE(failed) << c.what;
        const std::string report = "qelo: error: failed to write file <" + File("test") + ">";
        const size_t shown = std::min<size_t>(c.limit, report.size());
        EXPECT_EQ(messages.substr(0, shown), report.substr(0, shown)) << c.what;
        EXPECT_FALSE(PendingSave.Pending()) << c.what;
        EXPECT_EQ(Read("test"), (Bytes{1, 2, 3})) << c.what;
        EXPECT_FALSE(std::filesystem::exists(File("test.bak"))) << c.what;
    }
}

// A symbolic link of the saved name is replaced, never followed: nothing is
// created or changed outside the folder.
TEST_F(SaverTest, ALinkOfTheNameIsReplacedNotFollowed) {
    const std::string outside = dir.file("elsewhere");
    std::filesystem::create_directory(outside);
    struct Case {
        const char* name;
        std::string target;
        bool exists;
    } cases[] = {{"dangling", outside + "/made", false}, {"live", outside + "/kept", true}};
    for (const Case& c : cases) {
        if (c.exists) Write("elsewhere/kept", {1, 2, 3});
        std::filesystem::create_symlink(c.target, dir.file(c.name));
        SaveHeader(HeaderBytes(3, c.name, 2, 0, 0));
        SaveData({4, 5});
        EXPECT_TRUE(Returned()) << c.name;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(c.name))))
            << c.name;
        EXPECT_EQ(Read(c.name).size(), 4u + 17u + 2u) << c.name;
        if (c.exists)
            EXPECT_EQ(Read("elsewhere/kept"), (Bytes{1, 2, 3}));
        else
            EXPECT_FALSE(std::filesystem::exists(c.target)) << c.name;
    }
}

// With tapFormat every block is appended to one .TAP file, asked for once.
TEST_F(SaverTest, TapFormatAppendsEveryBlockToOneTape) {
    config->tapFormat = true;
    TapeSaveName.clear();
    Write("old.tap", TapBlock(0xFF, {1}));
    answers = {File("old.tap")};
    const Bytes header = HeaderBytes(3, "code", 2, 100, 0);
    SaveHeader(header);
    EXPECT_TRUE(Returned());
    SaveData({7, 9});
    EXPECT_TRUE(Returned());
    EXPECT_EQ(Cpu.IX, kDataAt + 2);
    EXPECT_EQ(Cpu.DE, 0);
    SaveData({3});
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter .TAP file name for save"});
    EXPECT_TRUE(promptSave[0]);
    EXPECT_EQ(Read("old.tap"), Cat({TapBlock(0xFF, {1}), TapBlock(0, header),
                                    TapBlock(0xFF, {7, 9}), TapBlock(0xFF, {3})}));
    TapeSaveName.clear();
}

// The tape chosen at the first SAVE is announced once, for the window's
// title; a cancelled choice announces nothing.
std::vector<std::string> gAnnounced;
TEST_F(SaverTest, TheChosenTapeIsAnnouncedOnce) {
    config->tapFormat = true;
    TapeSaveName.clear();
    gAnnounced.clear();
    SetSaveTapeObserver([](const char* path) { gAnnounced.push_back(path); });
    SaveData({1}); // cancelled
    EXPECT_TRUE(gAnnounced.empty());
    answers = {File("saves.tap")};
    SaveHeader(HeaderBytes(3, "code", 2, 100, 0));
    SaveData({7, 9});
    SaveData({3});
    SetSaveTapeObserver(nullptr);
    EXPECT_EQ(gAnnounced, std::vector<std::string>{File("saves.tap")});
    TapeSaveName.clear();
}

TEST_F(SaverTest, TapFormatSaveThatFailsKeepsTheTape) {
    config->tapFormat = true;
    TapeSaveName.clear();
    SaveData({1}); // cancelled: no tape chosen
    EXPECT_TRUE(ErrorExit());
    answers = {File("no/such/folder.tap")};
    testing::internal::CaptureStderr();
    SaveData({1});
    EXPECT_TRUE(Mentions(testing::internal::GetCapturedStderr(), "failed to write file <"));
    EXPECT_TRUE(ErrorExit());
    TapeSaveName.clear();
}

// With no folder named (currentDir is the default "."), the first
// single-block SAVE of the run asks for one; the answer may be the folder or
// any name in it. Later saves go there without asking, and it is announced
// once (a folder's name ends in '/'). LOAD "name" finds the file there.
TEST_F(SaverTest, WithNoFolderNamedTheFirstSaveAsksForOne) {
    config->setCurrentDir(".");
    std::filesystem::create_directory(File("saves"));
    const struct {
        const char* how;
        std::string answer;
    } cases[] = {{"the folder", File("saves")},
                 {"the folder with '/'", File("saves") + "/"},
                 {"a name in it", File("saves/not used")}};
    for (const auto& c : cases) {
        SaveFolderName.clear();
        prompts.clear();
        gAnnounced.clear();
        SetSaveTapeObserver([](const char* path) { gAnnounced.push_back(path); });
        answers = {c.answer};
        SaveHeader(HeaderBytes(3, "one", 1, 0, 0));
        SaveData({1});
        SaveHeader(HeaderBytes(3, "two", 1, 0, 0));
        SaveData({2});
        SetSaveTapeObserver(nullptr);
        EXPECT_TRUE(Returned()) << c.how;
        EXPECT_EQ(prompts,
                  std::vector<std::string>{
                      "Choose the folder for single-block saves (any file name in it)"})
            << c.how;
        EXPECT_TRUE(promptSave[0]) << c.how;
        EXPECT_EQ(gAnnounced, std::vector<std::string>{File("saves") + "/"}) << c.how;
        EXPECT_EQ(Read("saves/one").size(), 4u + 17u + 1u) << c.how;
        EXPECT_EQ(Read("saves/two").size(), 4u + 17u + 1u) << c.how;
        EXPECT_FALSE(std::filesystem::exists(File("saves/not used"))) << c.how;
    }
    // LOAD "two" CODE: from the save folder, without a question.
    SetStkend(0x7000);
    Poke(0x6100, HeaderBytes(3, "two", 0, 0, 0));
    Request(0, true, 0x6111, 17);
    prompts.clear();
    Loader();
    ASSERT_TRUE(Returned());
    EXPECT_TRUE(prompts.empty());
    Request(0xFF, true, 0x9000, 1);
    Loader();
    EXPECT_EQ(Peek(0x9000, 1), Bytes{2});
}

// No folder chosen (the question cancelled) or none that is a folder: the
// SAVE writes nothing, takes the error exit and is reported and noted (the
// window's alert; qelo-run fails); the next SAVE asks again.
TEST_F(SaverTest, WithoutAFolderNothingIsSaved) {
    config->setCurrentDir(".");
    Write("plain", {1});
    const struct {
        const char* how;
        std::optional<std::string> answer;
        const char* message;
    } cases[] = {
        {"cancelled", std::nullopt,
         "SAVE \"lost\" not written: no folder was chosen for single-block saves (choose one "
         "when asked, or name one with --currentDir <folder>)"},
        {"missing", File("no/such/folder/x"), "can't save into the folder <"},
        {"a file", File("plain") + "/", "can't save into the folder <"},
    };
    for (const auto& c : cases) {
        prompts.clear();
        answers = {c.answer};
        const int unusable = UnusableFileCount();
        testing::internal::CaptureStderr();
        SaveHeader(HeaderBytes(3, "lost", 1, 0, 0));
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ErrorExit()) << c.how;
        EXPECT_TRUE(Mentions(messages, c.message)) << c.how;
        EXPECT_EQ(UnusableFileCount(), unusable + 1) << c.how;
        EXPECT_EQ(prompts.size(), 1u) << c.how << ": asked each time";
        EXPECT_FALSE(PendingSave.Pending()) << c.how;
        EXPECT_TRUE(SaveFolderName.empty()) << c.how;
    }
    EXPECT_FALSE(std::filesystem::exists(File("lost")));
}
