// Cartridge files: the start-up check, reading images in, writing changed
// ones back through a temporary file, the two-image cache and what happens
// when a cartridge cannot be written.
#include "If1Test.h"

#include <gtest/gtest.h>

#include "core/util.h"

#include <csignal>
#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace qelo::test;
using namespace mdr;
namespace fs = std::filesystem;

namespace {

class CartridgeFiles : public ::testing::Test {
  protected:
    std::string Make(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string path = dir.file(name);
        WriteFile(path, bytes);
        return path;
    }
    // Writes one byte at the running drive's current data position.
    void Scribble(uint8_t v) {
        drives[driveRunning].tapePos =
            drives[driveRunning].tapePos - drives[driveRunning].tapePos % 543 + 20;
        preamble = 0;
        OutPortE7(v);
    }
    std::string Stderr(void (*action)()) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }
    Settings settings;
    TempDir dir;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CartridgeFiles, StartUpCheckReportsFilesOfTheWrongSizeOrKind) {
    struct Case {
        std::string name;
        long size; // -1: a directory, -2: no file at all
        bool bad;
    } cases[] = {
        {"good.mdr", kMdrFileSize, false},
        {"short.mdr", kMdrFileSize - 1, true},
        {"long.mdr", kMdrFileSize + 1, true},
        {"empty.mdr", 0, true},
        {"folder.mdr", -1, true},
        {"missing.mdr", -2, false}, // reported as missing, not as bad
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        if (c.size >= 0)
            WriteFile(path, std::vector<unsigned char>(static_cast<size_t>(c.size)));
        else if (c.size == -1)
            fs::create_directory(path);
        names.push_back(path);
    }
    testing::internal::CaptureStderr();
    SetupDrives(names);
    std::string err = testing::internal::GetCapturedStderr();
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        int n = static_cast<int>(i) + 1;
        std::string message =
            "cart file " + names[i] + " in drive " + std::to_string(n) + " is bad";
        EXPECT_EQ(Has(err, message), cases[i].bad) << err;
        EXPECT_EQ(drives[n].ready, cases[i].size == kMdrFileSize ? 1 : 0);
        EXPECT_EQ(drives[n].image, nullptr);
        EXPECT_EQ(drives[n].fd, -1);
        EXPECT_EQ(drives[n].writeProtected, 1);
        EXPECT_EQ(drives[n].lastUse, 0);
    }
    EXPECT_TRUE(Has(err, "can't open cartridge file " + dir.file("missing.mdr"))) << err;
}

TEST_F(CartridgeFiles, StartUpCheckDoesNotHangOnAFifo) {
    std::string path = dir.file("fifo.mdr");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    SetupDrives({path});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Has(err, "cart file " + path + " in drive 1 is bad")) << err;
}

TEST_F(CartridgeFiles, ABadFileIsRefusedWhenItsDriveStarts) {
    // Read in, its write-back would cut the file down to one cartridge.
    std::string path = Make("big.mdr", std::vector<unsigned char>(kMdrFileSize + 500, 7));
    testing::internal::CaptureStderr();
    SetupDrives({path});
    SelectDrive(1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(driveRunning, 0);
    EXPECT_EQ(InPortEF(), 0xE7);
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(kMdrFileSize + 500));
}

TEST_F(CartridgeFiles, AMissingFileIsReportedEachTimeItsDriveIsSelected) {
    SetupDrives({dir.file("nothing.mdr")});
    for (int attempt = 0; attempt < 2; attempt++) {
        testing::internal::CaptureStderr();
        SelectDrive(1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Has(err, "can't open cartidge file " + dir.file("nothing.mdr"))) << err;
        EXPECT_EQ(driveRunning, 0);
        EXPECT_EQ(InPortEF(), 0xE7);
    }
}

TEST_F(CartridgeFiles, ReadingSetsReadyAndWriteProtectFromTheLastByte) {
    std::string open = Make("open.mdr", Cartridge(0, 0));
    std::string shut = Make("shut.mdr", Cartridge(0, 1));
    std::string odd = Make("odd.mdr", Cartridge(0, 0x80));
    SetupDrives({open, shut, odd});
    for (int n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        drives[n].tapePos = 600;
        ASSERT_EQ(loadCartridgeFile(n), 1);
        EXPECT_EQ(drives[n].ready, 1);
        EXPECT_EQ(drives[n].modified, 0);
        EXPECT_EQ(drives[n].tapePos, 543);
        EXPECT_EQ(drives[n].writeProtected, n == 1 ? 0 : 1);
    }
}

TEST_F(CartridgeFiles, DeselectWritesAChangedImageBackAndOnlyThen) {
    std::string path = Make("c.mdr", Cartridge());
    SetupDrives({path});
    SelectDrive(1);
    SelectDrive(0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    SelectDrive(1);
    SelectDrive(0);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged image is not written";

    SelectDrive(1);
    Scribble(0x5A);
    EXPECT_EQ(ReadFile(path), Cartridge()) << "not yet";
    SelectDrive(0);
    std::vector<unsigned char> expected = Cartridge();
    expected[20] = 0x5A;
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(drives[1].modified, 0);
    EXPECT_NE(drives[1].image, nullptr);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "c.mdr") << "no temporary file is left behind";
}

TEST_F(CartridgeFiles, WriteBackKeepsPermissionsAndSymbolicLinks) {
    std::string real = Make("real.mdr", Cartridge());
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::string link = dir.file("link.mdr");
    fs::create_symlink(real, link);
    SetupDrives({link});
    SelectDrive(1);
    Scribble(0x77);
    SelectDrive(0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real)[20], 0x77);
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CartridgeFiles, StartingAnotherDriveWritesTheRunningOneFirst) {
    std::string one = Make("1.mdr", Cartridge()), two = Make("2.mdr", Cartridge());
    SetupDrives({one, two});
    SelectDrive(1);
    Scribble(0x11);
    OutPortEF(0xEE);
    OutPortEF(0xEE);
    for (int d = 8; d >= 2; d--) { // select pulse for drive 2 while 1 runs
        OutPortEF(d == 2 ? 0xEE : 0xEF);
        OutPortEF(d == 2 ? 0xEC : 0xED);
    }
    EXPECT_EQ(driveRunning, 2);
    EXPECT_EQ(ReadFile(one)[20], 0x11);
}

TEST_F(CartridgeFiles, AThirdDriveEvictsTheLeastRecentlyStartedImage) {
    std::vector<std::string> names;
    for (int n = 1; n <= 3; n++)
        names.push_back(Make(std::to_string(n) + ".mdr", Cartridge()));
    SetupDrives(names);
    SelectDrive(2);
    SelectDrive(1);
    Scribble(0x21);
    SelectDrive(2); // drive 2 is now the most recently started
    Scribble(0x22);
    SelectDrive(3);
    EXPECT_EQ(driveRunning, 3);
    EXPECT_EQ(drives[1].image, nullptr) << "least recently started";
    EXPECT_NE(drives[2].image, nullptr);
    EXPECT_NE(drives[3].image, nullptr);
    EXPECT_EQ(ReadFile(names[0])[20], 0x21);
    EXPECT_EQ(ReadFile(names[1])[20], 0x22) << "the running drive's changes were written first";
    EXPECT_EQ(drives[2].lastUse, 3);
    EXPECT_EQ(drives[3].lastUse, 4);

    // A loaded image needs no new read.
    fs::remove(names[1]);
    SelectDrive(2);
    EXPECT_EQ(driveRunning, 2);
}

TEST_F(CartridgeFiles, AWriteProtectedCartridgeIsNeverWritten) {
    std::string path = Make("wp.mdr", Cartridge(0x10, 1));
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x99);
    SelectDrive(0);
    SelectDrive(1);
    Scribble(0x98);
    flushCartridges();
    EXPECT_EQ(ReadFile(path), Cartridge(0x10, 1));
}

TEST_F(CartridgeFiles, AFailedWriteBackKeepsTheChangesAndTriesAgain) {
    std::string path = Make("gone.mdr", Cartridge());
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x44);
    fs::remove(path);
    std::string err = Stderr([] { SelectDrive(0); });
    EXPECT_TRUE(Has(err, "failed to open cart file " + path + " for write")) << err;
    EXPECT_EQ(drives[1].modified, 1) << "kept in memory";

    // Once the cartridge is back, the next stop writes the pending change.
    WriteFile(path, Cartridge());
    SelectDrive(1);
    SelectDrive(0);
    EXPECT_EQ(ReadFile(path)[20], 0x44);
    EXPECT_EQ(drives[1].modified, 0);
}

TEST_F(CartridgeFiles, PendingChangesAreNotEvicted) {
    std::vector<std::string> names;
    for (int n = 1; n <= 3; n++)
        names.push_back(Make(std::to_string(n) + ".mdr", Cartridge()));
    SetupDrives(names);
    SelectDrive(1);
    Scribble(0x31);
    fs::remove(names[0]);
    Stderr([] { SelectDrive(2); });
    std::string err = Stderr([] { SelectDrive(3); });
    EXPECT_TRUE(Has(err, "failed to open cart file " + names[0] + " for write"))
        << "tried and reported again: " << err;
    EXPECT_EQ(driveRunning, 3);
    EXPECT_NE(drives[1].image, nullptr) << "drive 1 holds unwritten changes";
    EXPECT_EQ(drives[2].image, nullptr);

    // At exit the changes are tried once more, and reported as lost.
    err = Stderr(flushCartridges);
    EXPECT_TRUE(Has(err, "failed to open cart file " + names[0] + " for write")) << err;
    EXPECT_TRUE(Has(err, "changes to cart file " + names[0] + " in drive 1 are lost")) << err;
}

TEST_F(CartridgeFiles, AFailedReplaceLeavesTheOldCartridgeIntact) {
    // The temporary file's name is too long for the file system, while the
    // cartridge itself can be opened: the write fails before any byte of
    // the old file is touched.
    std::string name(250, 'c');
    std::string path = Make(name, Cartridge(3));
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x66);
    std::string err = Stderr([] { SelectDrive(0); });
    EXPECT_TRUE(Has(err, "failed to write cart file " + path)) << err;
    EXPECT_EQ(ReadFile(path), Cartridge(3));
    EXPECT_EQ(drives[1].modified, 1);
}

TEST_F(CartridgeFiles, ExitWritesTheRunningDrive) {
    std::string path = Make("run.mdr", Cartridge());
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x12);
    flushCartridges();
    EXPECT_EQ(ReadFile(path)[20], 0x12);
}

} // namespace

namespace {

TEST(BlankCartridge, IsAWritableCartridgeOfUnformattedSectors) {
    TempDir dir;
    std::string path = dir.file("blank.mdr");
    ASSERT_TRUE(WriteBlankCartridge(path.c_str(), false, false));
    EXPECT_EQ(ReadFile(path), Cartridge(0, 0));
    EXPECT_FALSE(WriteBlankCartridge(path.c_str(), true, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(path), Cartridge(0, 0)) << "kept without force";
    ASSERT_TRUE(WriteBlankCartridge(path.c_str(), true, true));
    EXPECT_EQ(ReadFile(path), Cartridge(0, 1));
    EXPECT_FALSE(WriteBlankCartridge(dir.file("no/such/dir.mdr").c_str(), false, true));
}

} // namespace

namespace {

// A file system of its own for a test: a tiny tmpfs mounted over a folder
// where the test may mount one (as root with the right to), else nothing.
class TinyFileSystem {
  public:
    TinyFileSystem(const std::string& where, const char* size) : mWhere(where) {
        fs::create_directories(where);
        mMounted = mount("qelo-test", where.c_str(), "tmpfs", 0,
                         (std::string("size=") + size).c_str()) == 0;
    }
    ~TinyFileSystem() {
        if (mMounted) umount2(mWhere.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }
    bool MakeReadOnly() {
        return mount(nullptr, mWhere.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool Resize(const char* size) {
        return mount(nullptr, mWhere.c_str(), nullptr, MS_REMOUNT,
                     (std::string("size=") + size).c_str()) == 0;
    }

  private:
    std::string mWhere;
    bool mMounted = false;
};

// Where no file system could be mounted, a full one is a file size limit:
// no file may grow past 100,000 bytes (less than a cartridge) and a write
// past it fails with EFBIG (SIGXFSZ ignored), until Lift or the scope's end.
class FullWithoutMount {
  public:
    explicit FullWithoutMount(const TinyFileSystem& tiny) {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mHandler = signal(SIGXFSZ, SIG_IGN);
        const rlimit small{100000, mSaved.rlim_max};
        if (!tiny.mounted()) {
            EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
    }
    ~FullWithoutMount() { Lift(); }
    void Lift() {
        if (mLifted) return;
        mLifted = true;
        setrlimit(RLIMIT_FSIZE, &mSaved);
        signal(SIGXFSZ, mHandler);
    }

  private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
    bool mLifted = false;
};

// The cartridge's old contents, byte for byte, and the change kept pending.
void ExpectKeptAndPending(const std::string& path, const std::vector<unsigned char>& old) {
    EXPECT_EQ(ReadFile(path), old) << "the old cartridge is intact";
    EXPECT_EQ(drives[1].modified, 1) << "the change stays in memory";
    EXPECT_NE(drives[1].image, nullptr);
}

} // namespace

// A full file system and a read-only one: the write-back fails, is reported
// (and noted, so qelo-run ends with a failure status and the window shows
// an alert), the old cartridge is intact and the change stays in memory; a
// later write-back, once there is room again, succeeds. Without the right
// to mount, the full file system is a file size limit.
TEST_F(CartridgeFiles, AFullOrReadOnlyFileSystemFailsTheWriteBackAndKeepsTheChange) {
    TinyFileSystem tiny(dir.file("tiny"), "160k"); // one cartridge, not two
    const std::string path = tiny.mounted() ? dir.file("tiny/full.mdr") : Make("full.mdr", {});
    const std::vector<unsigned char> old = Cartridge(7);
    WriteFile(path, old);
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x55);
    const int noted = UnusableFileCount();
    FullWithoutMount full(tiny);
    std::string err = Stderr([] { SelectDrive(0); });
    full.Lift();
    EXPECT_TRUE(Has(err, "failed to write cart file " + path)) << err;
    EXPECT_EQ(UnusableFileCount(), noted + 1);
    ExpectKeptAndPending(path, old);

    if (tiny.mounted()) {
        ASSERT_TRUE(tiny.MakeReadOnly());
        SelectDrive(1);
        err = Stderr([] { SelectDrive(0); });
        EXPECT_TRUE(Has(err, "failed to open cart file " + path + " for write")) << err;
        EXPECT_TRUE(Has(err, "Read-only file system")) << err;
        ExpectKeptAndPending(path, old);
        return; // the tmpfs goes with its contents
    }
    SelectDrive(1);
    SelectDrive(0);
    EXPECT_EQ(ReadFile(path)[20], 0x55) << "written once there is room";
    EXPECT_EQ(drives[1].modified, 0);
}

// A drive whose cartridge file could not be replaced now reads as
// write-protected from its start (the ROM then reports "Drive 'write'
// protected" before it writes), with one message; once the file system has
// room again the next start reads it as writable. Without the right to
// mount, the full file system is a file size limit.
TEST_F(CartridgeFiles, ACartridgeTheFileSystemCannotTakeReadsAsWriteProtected) {
    TinyFileSystem tiny(dir.file("tiny"), "160k"); // one cartridge, not two
    const std::string path = tiny.mounted() ? dir.file("tiny/full.mdr") : Make("full.mdr", {});
    WriteFile(path, Cartridge(7));
    SetupDrives({path});
    FullWithoutMount full(tiny);
    std::string err = Stderr([] { SelectDrive(1); });
    EXPECT_EQ(InPortEF() & 0x01, 0) << "write-protected";
    EXPECT_TRUE(
        Has(err, "cart file " + path + " can't be written now, drive 1 reads as write-protected"))
        << err;
    SelectDrive(0);
    err = Stderr([] { SelectDrive(1); });
    EXPECT_EQ(InPortEF() & 0x01, 0);
    EXPECT_EQ(err, "") << "told once";
    SelectDrive(0);

    if (tiny.mounted()) {
        ASSERT_TRUE(tiny.Resize("400k"));
    }
    full.Lift();
    SelectDrive(1);
    EXPECT_EQ(InPortEF() & 0x01, 1) << "writable again";
    EXPECT_EQ(ReadFile(path), Cartridge(7)) << "the check leaves the file alone";
    SelectDrive(0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        files += entry.path().filename().string().rfind("full.mdr", 0) == 0;
    EXPECT_EQ(files, 1u) << "no check file is left beside it";
}

// Changes a failed write-back left pending are written when the drive
// starts again, so the drive is writable at once.
TEST_F(CartridgeFiles, PendingChangesAreWrittenWhenTheDriveStartsAgain) {
    const std::string path = Make("back.mdr", Cartridge());
    SetupDrives({path});
    SelectDrive(1);
    Scribble(0x21);
    fs::remove(path);
    Stderr([] { SelectDrive(0); });
    ASSERT_EQ(drives[1].modified, 1);
    WriteFile(path, Cartridge());
    SelectDrive(1);
    EXPECT_EQ(ReadFile(path)[20], 0x21) << "written at the start";
    EXPECT_EQ(drives[1].modified, 0);
    EXPECT_EQ(InPortEF() & 0x01, 1);
    SelectDrive(0);
}

// What a kill during a write-back leaves (the new file beside the
// cartridge) is removed at the next start, unless its process still runs.
TEST_F(CartridgeFiles, TheNextStartRemovesWhatAKilledWriteBackLeft) {
    const std::string path = Make("left.mdr", Cartridge());
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = path + ".new-" + std::to_string(dead) + "-0";
    const std::string live = path + ".new-" + std::to_string(getppid()) + "-3";
    const std::string other = path + ".new-notes";
    for (const std::string& f : {stale, live, other})
        WriteFile(f, {1, 2, 3});
    testing::internal::CaptureStderr();
    SetupDrives({path});
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Has(messages, "removed 1 unfinished write-back file of cart file " + path))
        << messages;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live)) << "its process still runs";
    EXPECT_TRUE(fs::exists(other)) << "not a name ReplaceFile makes";
    EXPECT_TRUE(drives[1].ready);
}

namespace {

// Fills the file system that holds path: a file of zeros beside it, grown
// until the system takes no more. True when the last write failed for lack
// of room.
bool FillUp(const std::string& path) {
    const Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const std::vector<char> zeros(4096);
    while (fd && write(fd.get(), zeros.data(), zeros.size()) > 0) {
    }
    return errno == ENOSPC;
}

} // namespace

// The disk fills up while the drive runs, after its start found room: the
// write-back at the stop goes into the room the start reserved, so the
// change reaches the file and nothing is reported or left beside it. When
// the disk is full at the next start, it finds no room and the drive reads
// as write-protected. Needs a file system of
// its own (a file size limit applies to rewriting reserved bytes too).
TEST_F(CartridgeFiles, ADiskThatFillsWhileTheDriveRunsStillTakesTheWriteBack) {
    TinyFileSystem tiny(dir.file("tiny"), "400k"); // a cartridge, its room and a little more
    if (!tiny.mounted()) GTEST_SKIP() << "needs the right to mount a tmpfs";
    const std::string path = dir.file("tiny/fills.mdr");
    WriteFile(path, Cartridge(7));
    SetupDrives({path});
    SelectDrive(1);
    ASSERT_EQ(InPortEF() & 0x01, 1) << "writable: the start found room";
    Scribble(0x5a);
    ASSERT_TRUE(FillUp(dir.file("tiny/filler")));
    const int noted = UnusableFileCount();
    std::string err = Stderr([] { SelectDrive(0); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(UnusableFileCount(), noted);
    EXPECT_EQ(ReadFile(path)[20], 0x5a) << "written into the reserved room";
    EXPECT_EQ(drives[1].modified, 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        files += entry.path().filename().string().rfind("fills.mdr", 0) == 0;
    EXPECT_EQ(files, 1u) << "nothing left beside it";

    // The old cartridge's space came free with the rename: take it too.
    ASSERT_TRUE(FillUp(dir.file("tiny/filler2")));
    err = Stderr([] { SelectDrive(1); });
    EXPECT_EQ(InPortEF() & 0x01, 0) << "no room now: write-protected";
    EXPECT_TRUE(Has(err, "drive 1 reads as write-protected")) << err;
    SelectDrive(0);
}
