// The three models start from their ROMs to their start-up screens, read back
// from screen memory with the ROM's own character set.
#include "tests/support/Machine.h"

#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

// Frames allowed for a start-up: the 128K and +3 test and clear all their RAM
// first, which takes a few seconds of emulated time.
constexpr int kBootFrames = 600;

// Streamed after an assertion, this runs just when the assertion fails, so it reads the screen as
// it stands at that moment.
std::string Dump() {
    return "\nscreen:\n" + Machine::ScreenText();
}

TEST(Boot, OpenSE48KShowsItsCopyright) {
    Machine m({"--rom48", FreeRom("opense.rom"), "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1981 Nine Tiles Networks Ltd", kBootFrames)) << Dump();
    // The whole row of 32 characters is compared, so the space on either side of the 30-character
    // message counts too.
    EXPECT_EQ(Machine::ScreenRow(23), " © 1981 Nine Tiles Networks Ltd ") << Dump();
}

TEST(Boot, TheFullStartUpBootsTheDefaultRom) {
    Machine m; // spectrum.rom along the default path: the OpenSE link in lib/
    testing::internal::CaptureStderr();
    // The result is kept and checked after the capture has ended, so a failed start neither leaves
    // stderr captured nor loses its message.
    const bool started = m.StartFull();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << err;
    ASSERT_TRUE(m.RunUntilText("© 1981 Nine Tiles Networks Ltd", kBootFrames)) << Dump();
}

TEST(Boot, Original48KShowsItsCopyright) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    Machine m({"--rom48", rom, "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", kBootFrames)) << Dump();
    EXPECT_EQ(Machine::ScreenRow(23), "© 1982 Sinclair Research Ltd    ") << Dump();
    for (int row = 0; row < 23; ++row)
        EXPECT_EQ(Machine::ScreenRow(row), std::string(32, ' ')) << "row " << row << Dump();
}

TEST(Boot, Original48KRunsACommandTypedOnTheKeyboard) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    Machine m({"--rom48", rom, "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", kBootFrames)) << Dump();
    ASSERT_TRUE(m.Type("p2+2\n")); // P is PRINT in keyword mode
    // The report is printed when the command has finished, so row 0 already holds its output by
    // then.
    ASSERT_TRUE(m.RunUntilText("0 OK, 0:1", 100)) << Dump();
    EXPECT_EQ(Machine::ScreenRow(0), "4" + std::string(31, ' ')) << Dump();
}

TEST(Boot, Original48KWithInterface1StillStarts) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    QELO_REQUIRE_ROM(if1, "if1.rom");
    Machine m({"--rom48", rom, "--if1", "on", "--if1Rom", if1});
    ASSERT_TRUE(m.Start());
    // A failed load of the Interface 1 image clears this setting, so its still being on shows that
    // the image was loaded.
    EXPECT_TRUE(m.conf().if1);
    ASSERT_TRUE(m.RunUntilText("© 1982 Sinclair Research Ltd", kBootFrames)) << Dump();
}

TEST(Boot, Original128KShowsItsMenu) {
    QELO_REQUIRE_ROM(rom, "128-0.rom");
    Machine m({"--machine", "128", "-L", OriginalRomDir(), "--if1", "off"});
    ASSERT_TRUE(m.Start());
    // Tape Tester is the menu's last entry, so once it shows, the entries above it can be checked
    // without running further frames.
    ASSERT_TRUE(m.RunUntilText("Tape Tester", kBootFrames)) << Dump();
    for (const char* item : {"Tape Loader", "128 BASIC", "Calculator", "48 BASIC"})
        EXPECT_TRUE(Machine::ScreenContains(item)) << item << Dump();
    EXPECT_TRUE(Machine::ScreenContains("© 1986 Sinclair Research Ltd")) << Dump();
}

TEST(Boot, Original128KEntersBasicFromTheMenu) {
    QELO_REQUIRE_ROM(rom, "128-0.rom");
    Machine m({"--machine", "128", "-L", OriginalRomDir(), "--if1", "off"});
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilText("Tape Tester", kBootFrames)) << Dump();
    ASSERT_TRUE(m.Tap({Key::CapsShift, Key::N6})); // cursor down to "128 BASIC"
    ASSERT_TRUE(m.Tap({Key::Enter}));
    // About a second of emulated time for the editor to appear, since no text is awaited before
    // the typing starts.
    ASSERT_TRUE(m.RunFrames(50));
    ASSERT_TRUE(m.Type("print 2+2\n")); // the 128K editor takes keywords spelt out
    ASSERT_TRUE(m.RunUntilText("0 OK, 0:1", 200)) << Dump();
    // The 128K editor leaves the typed line on the screen, so the result lands on row 1, where the
    // 48K test finds it on row 0.
    EXPECT_EQ(Machine::ScreenRow(0), "print 2+2" + std::string(23, ' ')) << Dump();
    EXPECT_EQ(Machine::ScreenRow(1), "4" + std::string(31, ' ')) << Dump();
}

TEST(Boot, OriginalPlus3ShowsItsMenu) {
    QELO_REQUIRE_ROM(rom, "pl3-0.rom");
    Machine m({"--machine", "3", "-L", OriginalRomDir()});
    ASSERT_TRUE(m.Start());
    // The last entry of this menu, awaited for the same reason as on the 128K.
    ASSERT_TRUE(m.RunUntilText("48 BASIC", kBootFrames)) << Dump();
    for (const char* item : {"Loader", "+3 BASIC", "Calculator"})
        EXPECT_TRUE(Machine::ScreenContains(item)) << item << Dump();
    EXPECT_TRUE(Machine::ScreenContains("©1982, 1986, 1987 Amstrad Plc.")) << Dump();
}

TEST(Boot, MissingRomImageStopsTheStart) {
    TempDir dir;
    // Nothing creates this file, so opening it fails with the system's own error text, which the
    // expected second line quotes.
    const std::string name = dir.file("absent.rom");
    Machine m({"--rom48", name});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.StartFull());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qelo: error: can't open ROM image <" + name +
                       ">\n  -> reason: No such file or directory\n"),
              std::string::npos)
        << err;
}

TEST(Boot, MissingInterface1ImageDisablesItAndStarts) {
    TempDir dir;
    const std::string name = dir.file("absent-if1.rom");
    Machine m({"--rom48", FreeRom("opense.rom"), "--if1", "on", "--if1Rom", name});
    testing::internal::CaptureStderr();
    // An EXPECT lets the test go on after a failure, so the capture is still ended below; an
    // ASSERT would return with stderr captured.
    EXPECT_TRUE(m.Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qelo: error: can't open ROM image <" + name + ">\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("qelo: warning: IF1 emulation disabled\n"), std::string::npos) << err;
    // The setting was given as on, so finding it off shows that the failed load changed it; unlike
    // a missing main ROM, this does not stop the start.
    EXPECT_FALSE(m.conf().if1);
    ASSERT_TRUE(m.RunUntilText("© 1981 Nine Tiles Networks Ltd", kBootFrames)) << Dump();
}

} // namespace
} // namespace qelo::test
