// The +3 with the original ROMs working its disk drives through the hooks:
// files saved, listed, loaded and erased from +3 BASIC on images made by
// qelo-mkdsk and by another writer of the format, in both drives, disks
// formatted, and a boot disk started from the menu's Loader.
#include "peripherals/fdc.h"
#include "peripherals/fdc_blank.h"
#include "tests/support/Machine.h"
#include "tests/unit/fdc/DskImage.h"

#include "host/ZXDisplay.h"
#include "host/ZXView.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qelo::test {
namespace {

// Skips the test unless every original +3 ROM is there; dir is their folder.
#define REQUIRE_PLUS3_ROMS(dir)                                                                    \
    QELO_SKIP_MISSING_ROM(                                                                         \
        MissingOriginalRom({"pl3-0.rom", "pl3-1.rom", "pl3-2.rom", "pl3-3.rom"}));                 \
    const std::string dir = OriginalRomDir()

class DiskMachineTest : public ::testing::Test {
  protected:
    // A +3 with the images in its drives, at the +3 BASIC prompt (basic
    // true) or at the start-up menu.
    ::testing::AssertionResult Boot(const std::string& romDir, const std::string& diskA,
                                    const std::string& diskB, bool basic = true) {
        mMachine = std::make_unique<Machine>(std::vector<std::string>{
            "--machine", "3", "-L", romDir, "--fda", diskA, "--fdb", diskB});
        if (!mMachine->Start()) return ::testing::AssertionFailure() << "the +3 does not start";
        if (!mMachine->RunUntilText("+3 BASIC", 400))
            return ::testing::AssertionFailure() << "no menu:\n" << Machine::ScreenText();
        if (!basic) return ::testing::AssertionSuccess();
        // The menu's second line, then ENTER.
        mMachine->Tap({Key::CapsShift, Key::N6});
        mMachine->Tap({Key::Enter});
        mMachine->RunFrames(50);
        return ::testing::AssertionSuccess();
    }

    // Types a command line and runs until the ROM's report shows; the
    // report's text, or the whole screen when none came.
    std::string Command(const std::string& line, int maxFrames = 1500) {
        ClearReport();
        mMachine->Type(line + "\n");
        for (int frame = 0; frame < maxFrames; frame += 10) {
            mMachine->RunFrames(10);
            if (const std::string report = Report(); !report.empty()) return report;
        }
        return "no report:\n" + Machine::ScreenText();
    }

    // Enters a program line.
    void Line(const std::string& line) {
        ClearReport();
        mMachine->Type(line + "\n");
        mMachine->RunFrames(20);
    }

    // The report line ("0 OK, 0:1"), or "" when none shows.
    static std::string Report() {
        static const std::regex kReport(".*, [0-9]+:[0-9]+ *");
        for (const std::string& row : Machine::ScreenRows())
            if (std::regex_match(row, kReport)) return Trim(row);
        return "";
    }

    // The editor takes the keys after a report only once the report has
    // gone: it goes at the first key, and the editor comes back a little
    // later. Spaces do that without typing anything.
    void ClearReport() {
        for (int i = 0; i < 5 && !Report().empty(); i++)
            mMachine->Tap({Key::Space});
        mMachine->RunFrames(20);
    }

    static std::string Trim(std::string text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    // Enters a program that prints 42 and saves it as "prog" on the drive.
    ::testing::AssertionResult SaveProgram(char drive) {
        Line("10 print 7*6");
        const std::string report = Command(std::string("save \"") + drive + ":prog\"");
        if (report == "0 OK, 0:1") return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "save on " << drive << ": " << report;
    }

    std::string Blank(const std::string& name, BlankFormat format = BlankFormat::Plus3) {
        const std::string path = mDir.file(name);
        EXPECT_TRUE(WriteBlankDisk(path.c_str(), format, true));
        return path;
    }

    // The emulator view, so that its command events reach the machine.
    ZXView& View() {
        if (!mView) {
            mView = std::make_unique<ZXView>(BRect(0, 0, 315, 251), "view");
            InitScreen(*mView);
        }
        return *mView;
    }

    // A function key's command as the view sends it, with the answer the
    // file panel will give.
    void Command(uint32_t code, const std::string& answer) {
        kit::headless::QueueFileAnswer(answer);
        write_port(View().EventPort(), static_cast<int32>(code), nullptr, 0);
        mMachine->RunFrames(2);
    }

    TempDir mDir;
    std::unique_ptr<Machine> mMachine;
    std::unique_ptr<ZXView> mView;
};

// A program saved, listed, loaded, run and erased on one drive: the free
// space the catalogue shows before and after, and the name it lists.
struct DriveCase {
    const char* name;
    char drive;
    BlankFormat format;
    const char* file;    // as saved
    const char* listing; // as the catalogue shows it
    const char* freeBlank;
    const char* freeWithFile;
};
void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.name;
}

class DriveTest : public DiskMachineTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveTest, SaveCatLoadAndErase) {
    REQUIRE_PLUS3_ROMS(roms);
    const DriveCase& c = GetParam();
    const std::string image = Blank("image.dsk", c.format);
    const std::string other = Blank("other.dsk");
    const std::vector<uint8_t> blank = ReadFile(image);
    ASSERT_TRUE(c.drive == 'a' ? Boot(roms, image, other) : Boot(roms, other, image));
    const std::string d = std::string(1, c.drive) + ":";
    EXPECT_EQ(Command("cat \"" + d + "\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains(c.freeBlank)) << Machine::ScreenText();

    Line("10 print 7*6");
    EXPECT_EQ(Command("save \"" + d + c.file + "\""), "0 OK, 0:1");
    EXPECT_NE(ReadFile(image), blank) << "the image holds the file";
    EXPECT_EQ(Command("cat \"" + d + "\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains(c.listing)) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains(c.freeWithFile)) << Machine::ScreenText();

    Line("10 print 99"); // NEW would go back to the menu
    EXPECT_EQ(Command("load \"" + d + c.file + "\""), "0 OK, 0:1");
    EXPECT_EQ(Command("run"), "0 OK, 10:1");
    EXPECT_EQ(Machine::ScreenRow(0).substr(0, 3), "42 ") << Machine::ScreenText();

    EXPECT_EQ(Command("erase \"" + d + c.file + "\""), "0 OK, 0:1");
    EXPECT_EQ(Command("cat \"" + d + "\""), "0 OK, 0:1");
    EXPECT_FALSE(Machine::ScreenContains(c.listing)) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains(c.freeBlank)) << Machine::ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DriveTest,
    ::testing::Values(DriveCase{"APlus3Disk", 'a', BlankFormat::Plus3, "prog", "PROG    .",
                                "173K free", "172K free"},
                      DriveCase{"BDataDisk", 'b', BlankFormat::Data, "answer.bas", "ANSWER  .BAS",
                                "178K free", "177K free"}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

TEST_F(DiskMachineTest, ABlankPlus3DiskShowsItsFreeSpace) {
    REQUIRE_PLUS3_ROMS(roms);
    ASSERT_TRUE(Boot(roms, Blank("a.dsk"), Blank("b.dsk")));
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("173K free")) << Machine::ScreenText();
}

// An image as another writer of the format lays it out: the +3 geometry
// with an interleaved sector list, another creator, its own data bytes.
std::vector<uint8_t> ForeignImage() {
    DskLayout layout;
    layout.ids = {1, 6, 2, 7, 3, 8, 4, 9, 5};
    std::vector<uint8_t> image = MakeDsk(layout);
    memcpy(image.data() + 34, "OtherTool 1.0", 13);
    for (int t = 0; t < layout.tracks; t++)
        for (int s = 0; s < 9; s++)
            memset(image.data() + layout.sectorOffset(t, s), 0xE5, 512);
    return image;
}

TEST_F(DiskMachineTest, ImagesOfAnotherWriterWork) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = mDir.file("foreign.dsk");
    WriteFile(a, ForeignImage());
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk")));
    Line("10 print 7*6");
    EXPECT_EQ(Command("save \"prog\""), "0 OK, 0:1") << "drive A is the default";
    Line("10 print 99"); // NEW would go back to the menu
    EXPECT_EQ(Command("load \"a:prog\""), "0 OK, 0:1");
    EXPECT_EQ(Command("run"), "0 OK, 10:1");
    EXPECT_EQ(Machine::ScreenRow(0).substr(0, 3), "42 ") << Machine::ScreenText();
}

// An extended image whose tracks differ in size (and whose last track is not
// formatted) is saved to, catalogued and loaded from like a standard one.
TEST_F(DiskMachineTest, AnExtendedImageWithUnequalTracksWorks) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = mDir.file("extended.dsk");
    const std::vector<uint8_t> blank = ToExtended(BlankDiskImage(BlankFormat::Plus3), 512, true);
    WriteFile(a, blank);
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk")));
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("173K free")) << Machine::ScreenText();
    Line("10 print 7*6");
    EXPECT_EQ(Command("save \"a:prog\""), "0 OK, 0:1");
    const std::vector<uint8_t> saved = ReadFile(a);
    EXPECT_EQ(saved.size(), blank.size());
    EXPECT_NE(saved, blank) << "the image holds the file";
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("PROG    .")) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains("172K free")) << Machine::ScreenText();
    Line("10 print 99");
    EXPECT_EQ(Command("load \"a:prog\""), "0 OK, 0:1");
    EXPECT_EQ(Command("run"), "0 OK, 10:1");
    EXPECT_EQ(Machine::ScreenRow(0).substr(0, 3), "42 ") << Machine::ScreenText();
}

TEST_F(DiskMachineTest, AMissingImageGivesTheRomsDiskError) {
    REQUIRE_PLUS3_ROMS(roms);
    ASSERT_TRUE(Boot(roms, mDir.file("none.dsk"), Blank("b.dsk")));
    const std::string report = Command("cat \"a:\"");
    EXPECT_NE(report, "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("not ready")) << Machine::ScreenText();
}

// A +3 boot sector: the disk specification, code at 0xFE10 that sets the
// border red and leaves a mark at the start of bank 3, and a fiddle byte
// at 15 that brings the sum of the 512 bytes to the wanted low byte.
std::vector<uint8_t> BootImage(uint8_t sumLowByte) {
    std::vector<uint8_t> image = BlankDiskImage(BlankFormat::Plus3);
    uint8_t* sector = image.data() + 512;
    const uint8_t code[] = {
        0x3E, 0x02,       // ld a,2
        0xD3, 0xFE,       // out (0xFE),a
        0x3E, 0x42,       // ld a,0x42
        0x32, 0x00, 0xC0, // ld (0xC000),a
        0x18, 0xFE,       // jr $
    };
    memcpy(sector + 0x10, code, sizeof code);
    sector[15] = 0;
    unsigned sum = 0;
    for (int j = 0; j < 512; j++)
        sum += sector[j];
    sector[15] = static_cast<uint8_t>(sumLowByte - sum);
    return image;
}

TEST_F(DiskMachineTest, ABootDiskStartsFromTheLoader) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = mDir.file("boot.dsk");
    WriteFile(a, BootImage(3));
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk"), false));
    mMachine->Tap({Key::Enter}); // Loader
    mMachine->RunFrames(50);
    EXPECT_EQ(Cpu.PC, 0xFE19) << "in the boot code's loop";
    EXPECT_EQ(LastBorderColor, 2);
    EXPECT_EQ(RealMemory[4 + 3][0], 0x42);
}

TEST_F(DiskMachineTest, ADiskWithTheWrongChecksumDoesNotBoot) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = mDir.file("noboot.dsk");
    WriteFile(a, BootImage(4));
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk"), false));
    mMachine->Tap({Key::Enter});
    // The ROM sums the sector itself before it reaches the boot hook, and
    // goes on to the tape loader.
    mMachine->RunFrames(50);
    EXPECT_NE(LastBorderColor, 2);
    EXPECT_NE(RealMemory[4 + 3][0], 0x42);
    EXPECT_TRUE(Machine::ScreenContains("Loader")) << Machine::ScreenText();
}

TEST_F(DiskMachineTest, AnImageReplacedOnTheHostIsSeen) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = Blank("a.dsk");
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk")));
    EXPECT_TRUE(SaveProgram('a'));
    const std::vector<uint8_t> withProg = ReadFile(a);
    // Another disk in its place, as a copy on the host would put it.
    WriteBlankDisk((a + ".new").c_str(), BlankFormat::Plus3, true);
    std::filesystem::rename(a + ".new", a);
    EXPECT_EQ(Command("load \"a:prog\""), "File not found, 0:1");
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("173K free")) << Machine::ScreenText();
    WriteFile(a + ".old", withProg);
    std::filesystem::rename(a + ".old", a);
    EXPECT_EQ(Command("load \"a:prog\""), "0 OK, 0:1");
}

TEST_F(DiskMachineTest, F7AndF8ChangeTheDisks) {
    REQUIRE_PLUS3_ROMS(roms);
    ASSERT_TRUE(Boot(roms, Blank("a.dsk"), Blank("b.dsk")));
    EXPECT_TRUE(SaveProgram('b'));
    const std::string data = Blank("data.dsk", BlankFormat::Data);
    Command(kCmdDiskA, data); // F7
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("178K free")) << Machine::ScreenText();
    Command(kCmdDiskB, Blank("other.dsk")); // F8
    EXPECT_EQ(Command("load \"b:prog\""), "File not found, 0:1");
    Command(kCmdDiskB, mDir.file("b.dsk"));
    EXPECT_EQ(Command("load \"b:prog\""), "0 OK, 0:1");
    EXPECT_EQ(kit::headless::PendingFileAnswers(), 0u);
}

// What libdsk's own tools make of an image: dskid's report, and the disk's
// sectors in order as dsktrans writes them to a raw file.
struct LibdskView {
    int status = -1;
    std::string report;
    std::vector<uint8_t> raw;
};
LibdskView ViewWithLibdsk(const TempDir& dir, const std::string& image) {
    LibdskView view;
    const std::string log = dir.file("libdsk.log"), raw = dir.file("disk.raw");
    const std::string command = "dskid '" + image + "' >'" + log +
                                "' 2>&1 && dsktrans -otype raw '" + image + "' '" + raw +
                                "' >/dev/null 2>&1";
    view.status = std::system(command.c_str());
    const std::vector<uint8_t> text = ReadFile(log);
    view.report.assign(text.begin(), text.end());
    view.raw = ReadFile(raw);
    return view;
}

// FORMAT "a:" from +3 BASIC on images of each kind: the disk is empty
// afterwards, takes a file, and libdsk reads it as a +3 disk.
struct FormatCase {
    const char* name;
    std::vector<uint8_t> (*image)();
    bool hasFile; // a file is saved on it first
    bool asks;    // the ROM asks before it formats
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTest : public DiskMachineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, FormatLeavesAnEmptyDiskThatTakesFiles) {
    REQUIRE_PLUS3_ROMS(roms);
    if (std::system("which dskid dsktrans >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dskid and dsktrans (libdsk-utils) are not installed";
    const FormatCase& c = GetParam();
    const std::string a = mDir.file("a.dsk");
    WriteFile(a, c.image());
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk")));
    if (c.hasFile) {
        EXPECT_TRUE(SaveProgram('a'));
    }
    ClearReport();
    mMachine->Type("format \"a:\"\n");
    ASSERT_TRUE(mMachine->RunFrames(100));
    EXPECT_EQ(Machine::ScreenContains("Disk is already formatted."), c.asks)
        << Machine::ScreenText();
    if (c.asks) mMachine->Type("y");
    for (int frame = 0; frame < 2000 && Report().empty(); frame += 10)
        mMachine->RunFrames(10);
    EXPECT_EQ(Report(), "0 OK, 0:1") << Machine::ScreenText();
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("No files found")) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains("173K free")) << Machine::ScreenText();
    const std::vector<uint8_t> formatted = ReadFile(a);
    EXPECT_EQ(DiskImageProblem(formatted.data(), formatted.size()), "");

    EXPECT_TRUE(SaveProgram('a'));
    EXPECT_EQ(Command("cat \"a:\""), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("PROG    .")) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains("172K free")) << Machine::ScreenText();
    Line("10 print 99");
    EXPECT_EQ(Command("load \"a:prog\""), "0 OK, 0:1");
    EXPECT_EQ(Command("run"), "0 OK, 10:1");
    EXPECT_EQ(Machine::ScreenRow(0).substr(0, 3), "42 ") << Machine::ScreenText();

    // libdsk: 40 tracks of 9 sectors of 512 bytes from ID 1, and the file
    // (its +3DOS header first) among the sectors.
    const LibdskView view = ViewWithLibdsk(mDir, a);
    ASSERT_EQ(view.status, 0) << view.report;
    static const std::regex kGeometry("Cylinders: +40[^]*Sectors: +9[^]*First sector: +1[^]*"
                                      "Sector size: +512");
    EXPECT_TRUE(std::regex_search(view.report, kGeometry)) << view.report;
    ASSERT_EQ(view.raw.size(), 40u * 9 * 512);
    const std::string raw(view.raw.begin(), view.raw.end());
    EXPECT_NE(raw.find("PLUS3DOS"), std::string::npos);
    EXPECT_NE(raw.find("PROG    "), std::string::npos) << "the directory entry";
}

INSTANTIATE_TEST_SUITE_P(
    Images, FormatTest,
    ::testing::Values(
        FormatCase{"AStandardImage", [] { return BlankDiskImage(BlankFormat::Plus3); }, true, true},
        FormatCase{"AnExtendedImageWithUnequalTracks",
                   [] { return ToExtended(BlankDiskImage(BlankFormat::Plus3), 512, true); }, true,
                   true},
        // The ROM asks only about a disk in its own format.
        FormatCase{"ACpcDataDisk", [] { return BlankDiskImage(BlankFormat::Data); }, true, false},
        FormatCase{"AnUnformattedExtendedImage",
                   [] { return BlankDiskImage(BlankFormat::Unformatted); }, false, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(DiskMachineTest, FormatOnAWriteProtectedImageLeavesIt) {
    REQUIRE_PLUS3_ROMS(roms);
    const std::string a = Blank("a.dsk");
    ASSERT_TRUE(Boot(roms, a, Blank("b.dsk")));
    EXPECT_TRUE(SaveProgram('a'));
    const std::vector<uint8_t> withProg = ReadFile(a);
    chmod(a.c_str(), 0444);
    const auto format = [&] {
        ClearReport();
        mMachine->Type("format \"a:\"\n");
        mMachine->RunFrames(100);
        mMachine->Type("y");
        mMachine->RunFrames(200);
        return Machine::ScreenContains("write protected");
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(format()) << Machine::ScreenText();
    } else {
        // Root writes whatever the mode says: the machine goes on as nobody.
        chmod(mDir.path().c_str(), 0755);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            _exit(format() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(ReadFile(a), withProg);
}

} // namespace
} // namespace qelo::test
