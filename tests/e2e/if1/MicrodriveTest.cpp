// Microdrives from BASIC with the original ROMs: FORMAT a blank cartridge
// made by WriteBlankCartridge, SAVE, CAT, NEW, LOAD, ERASE and a file written
// with OPEN #/PRINT # and read back, on the 48K and the 128K (48 BASIC) with
// both Interface 1 editions; the cartridge written at exit is read by the
// next run.
#include "If1Machine.h"

#include "core/util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qelo::test {
namespace {

// Boots an emulated machine on a scratch cartridge image, types BASIC commands and compares the
// ROM's report with the text expected, then checks the screen, the image file or the table of
// drives. The image has to exist before the machine is built, because its path travels in the
// options, and a blank one has to be formatted before it can take a file. Tests that need two
// runs, or that change limits of the process, fork through InChild, so what reaches the parent is
// the cartridge file and an exit status.
const If1Setup kSetups[] = {
    {48, "if1.rom", "48K_edition2"},
    {48, "if1-ed1.rom", "48K_edition1"},
    {128, "if1.rom", "128K_edition2"},
    {128, "if1-ed1.rom", "128K_edition1"},
};

// 128 BASIC passes FORMAT on to the Interface 1 (SAVE, LOAD and CAT it
// takes for its own RAM disk: the other tests use 48 BASIC on the 128K).
TEST(Microdrive128Basic, Format) {
    TempDir dir;
    std::string cart = dir.file("work.mdr");
    ASSERT_TRUE(WriteBlankCartridge(cart.c_str(), false, false));
    const If1Setup setup{128, "if1.rom", "128K_128BASIC", true};
    const std::vector<std::string> extra{"--m1", cart};
    QELO_REQUIRE_IF1_ROMS(args, setup, extra);
    If1Machine m(setup, args);
    ASSERT_TRUE(m.Boot());
    EXPECT_EQ(m.Command("{FORMAT}\"m\";1;\"in128\""), "0 OK, 0:1");
    std::vector<unsigned char> image = ReadFile(cart);
    // Bytes 4 to 13, as the end is exclusive: ten characters, so the five letters of in128 come
    // with five spaces of padding.
    std::string name(image.begin() + 4, image.begin() + 14); // the first header's name
    EXPECT_EQ(name, "in128     ");
}

class Microdrive : public ::testing::TestWithParam<If1Setup> {
  protected:
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this function
    // has to return the path.
    std::string BlankCartridge() {
        std::string path = dir.file("work.mdr");
        EXPECT_TRUE(WriteBlankCartridge(path.c_str(), false, false));
        return path;
    }
    // As a member it outlives the machine in the test body. A forked child ends with _exit and
    // never destroys it, so a second run still finds the cartridge.
    TempDir dir;
};

TEST_P(Microdrive, FormatSaveCatNewLoadErase) {
    std::string cart = BlankCartridge();
    const std::vector<std::string> extra{"--m1", cart};
    QELO_REQUIRE_IF1_ROMS(args, GetParam(), extra);
    If1Machine m(GetParam(), args);
    ASSERT_TRUE(m.Boot());
    EXPECT_EQ(m.Command("{FORMAT}\"m\";1;\"test\""), "0 OK, 0:1");
    // A blank unprotected image is all zeros, so any difference shows that FORMAT reached the file
    // while the machine was still running.
    EXPECT_NE(ReadFile(cart), std::vector<unsigned char>(kMdrFileSize, 0)) << "written back";

    m.Line("10{PRINT}\"stored on tape\"");
    EXPECT_EQ(m.Command("{SAVE}*\"m\";1;\"prog\""), "0 OK, 0:1");
    EXPECT_EQ(m.Command("{CAT}1"), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("test")) << Machine::ScreenText();
    EXPECT_TRUE(Machine::ScreenContains("prog")) << Machine::ScreenText();
    // Without NEW the program would still be in memory and RUN would pass even if LOAD had brought
    // nothing.
    m.New();
    EXPECT_EQ(m.Command("{LOAD}*\"m\";1;\"prog\""), "0 OK, 0:1");
    EXPECT_EQ(m.Command("{RUN}"), "0 OK, 10:1");
    EXPECT_TRUE(Machine::ScreenContains("stored on tape")) << Machine::ScreenText();

    EXPECT_EQ(m.Command("{ERASE}\"m\";1;\"prog\""), "0 OK, 0:1");
    EXPECT_EQ(m.Command("{CAT}1"), "0 OK, 0:1");
    EXPECT_FALSE(Machine::ScreenContains("prog")) << Machine::ScreenText();
}

TEST_P(Microdrive, PrintToACartridgeFileAndReadItBack) {
    std::string cart = BlankCartridge();
    const std::vector<std::string> extra{"--m1", cart};
    QELO_REQUIRE_IF1_ROMS(args, GetParam(), extra);
    If1Machine m(GetParam(), args);
    ASSERT_TRUE(m.Boot());
    ASSERT_EQ(m.Command("{FORMAT}\"m\";1;\"data\""), "0 OK, 0:1");
    // A name not yet on the cartridge opens for writing, and CLOSE # writes out what is still
    // buffered. Three statements on a direct line end in 0:3.
    EXPECT_EQ(m.Command("{OPEN#}4;\"m\";1;\"notes\":{PRINT}#4;\"first line\":{CLOSE#}4"),
              "0 OK, 0:3");
    // The name now exists, so the same OPEN # gives a file to read. The fourth statement prints a$
    // on the screen, hence 0:4.
    EXPECT_EQ(m.Command("{OPEN#}4;\"m\";1;\"notes\":{INPUT}#4;a$:{CLOSE#}4:{PRINT}a$"),
              "0 OK, 0:4");
    EXPECT_TRUE(Machine::ScreenContains("first line")) << Machine::ScreenText();
}

TEST_P(Microdrive, TheCartridgeWrittenAtExitLoadsInTheNextRun) {
    std::string cart = BlankCartridge();
    const std::vector<std::string> extra{"--m1", cart};
    // The ROM check stays ahead of the fork: a skip inside the child is no failure, so it would
    // end with status 0 and look like a pass.
    QELO_REQUIRE_IF1_ROMS(args, GetParam(), extra);
    const If1Setup setup = GetParam();
    int first = InChild([&] {
        If1Machine m(setup, args);
        ASSERT_TRUE(m.Boot());
        ASSERT_EQ(m.Command("{FORMAT}\"m\";1;\"keep\""), "0 OK, 0:1");
        m.Line("10{PRINT}\"from the first run\"");
        EXPECT_EQ(m.Command("{SAVE}*\"m\";1;\"prog\""), "0 OK, 0:1");
        // Called by hand because InChild leaves through _exit, which runs no atexit handlers.
        RunQuitHooks(); // the exit hooks of a quit
    });
    ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << "first run: " << first;
    int second = InChild([&] {
        If1Machine m(setup, args);
        ASSERT_TRUE(m.Boot());
        EXPECT_EQ(m.Command("{LOAD}*\"m\";1;\"prog\""), "0 OK, 0:1");
        EXPECT_EQ(m.Command("{RUN}"), "0 OK, 10:1");
        EXPECT_TRUE(Machine::ScreenContains("from the first run")) << Machine::ScreenText();
    });
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << "second run: " << second;
}

TEST_P(Microdrive, AWriteProtectedCartridgeIsNeverWritten) {
    std::string cart = BlankCartridge();
    const std::vector<std::string> extra{"--m1", cart};
    QELO_REQUIRE_IF1_ROMS(args, GetParam(), extra);
    const If1Setup setup = GetParam();
    int first = InChild([&] {
        If1Machine m(setup, args);
        ASSERT_TRUE(m.Boot());
        ASSERT_EQ(m.Command("{FORMAT}\"m\";1;\"ro\""), "0 OK, 0:1");
    });
    ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << "first run: " << first;
    // The image is changed between the two runs, after FORMAT, which needs a writable cartridge.
    // The same copy, tab included, is what the file must still equal after the second run.
    std::vector<unsigned char> image = ReadFile(cart);
    image.back() = 1; // the protect tab
    WriteFile(cart, image);
    int second = InChild([&] {
        If1Machine m(setup, args);
        ASSERT_TRUE(m.Boot());
        m.Line("10{PRINT}1");
        std::string report = m.Command("{SAVE}*\"m\";1;\"prog\"");
        EXPECT_NE(report.find("protected"), std::string::npos) << report;
        RunQuitHooks();
    });
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << "second run: " << second;
    EXPECT_EQ(ReadFile(cart), image);
}

TEST_P(Microdrive, AThirdDriveEvictsTheLeastRecentlyStartedCartridge) {
    std::vector<std::string> carts;
    std::vector<std::string> extra;
    for (int n = 1; n <= 3; n++) {
        carts.push_back(dir.file("c" + std::to_string(n) + ".mdr"));
        ASSERT_TRUE(WriteBlankCartridge(carts.back().c_str(), false, false));
        extra.insert(extra.end(), {"--m" + std::to_string(n), carts.back()});
    }
    QELO_REQUIRE_IF1_ROMS(args, GetParam(), extra);
    If1Machine m(GetParam(), args);
    ASSERT_TRUE(m.Boot());
    ASSERT_EQ(m.Command("{FORMAT}\"m\";1;\"one\""), "0 OK, 0:1");
    ASSERT_EQ(m.Command("{FORMAT}\"m\";2;\"two\""), "0 OK, 0:1");
    m.Line("10{PRINT}\"on two\"");
    ASSERT_EQ(m.Command("{SAVE}*\"m\";2;\"prog\""), "0 OK, 0:1");
    // The table is indexed by drive number, and a null image means that the cartridge is not held
    // in memory.
    EXPECT_NE(mdr::drives[1].image, nullptr);
    EXPECT_NE(mdr::drives[2].image, nullptr);
    // Drives were started in the order 1, 2, 2, so starting 3 drops 1 and keeps 2.
    ASSERT_EQ(m.Command("{FORMAT}\"m\";3;\"three\""), "0 OK, 0:1");
    EXPECT_EQ(mdr::drives[1].image, nullptr) << "least recently started";
    EXPECT_NE(mdr::drives[2].image, nullptr);
    EXPECT_NE(mdr::drives[3].image, nullptr);
    // Drive 1 is read in again from its file, which holds the format.
    EXPECT_EQ(m.Command("{CAT}1"), "0 OK, 0:1");
    EXPECT_TRUE(Machine::ScreenContains("one")) << Machine::ScreenText();
    // The order had become 2, 3 before CAT started drive 1, so drive 2 was the one to go. The LOAD
    // below therefore has to fetch prog from its file.
    EXPECT_EQ(mdr::drives[2].image, nullptr);
    m.New();
    EXPECT_EQ(m.Command("{LOAD}*\"m\";2;\"prog\""), "0 OK, 0:1");
    EXPECT_EQ(m.Command("{RUN}"), "0 OK, 10:1");
    EXPECT_TRUE(Machine::ScreenContains("on two")) << Machine::ScreenText();
}

// A cartridge whose file cannot be written now (here: more than a file size
// limit, as on a full disk) reads as write-protected, so the ROM's SAVE stops
// with its "Drive 'write' protected" report rather than "OK", the file keeps
// what it had, and the same SAVE succeeds once the file can be written.
TEST(MicrodriveHost, ASaveTheFileCannotTakeIsReportedAsWriteProtected) {
    TempDir dir;
    const std::string cart = dir.file("full.mdr");
    ASSERT_TRUE(WriteBlankCartridge(cart.c_str(), false, false));
    const If1Setup setup = kSetups[0];
    const std::vector<std::string> extra{"--m1", cart};
    QELO_REQUIRE_IF1_ROMS(args, setup, extra);
    std::vector<unsigned char> formatted;
    // The file size limit and the ignored signal belong to the process, so a child keeps them away
    // from the other tests.
    const int run = InChild([&] {
        If1Machine m(setup, args);
        ASSERT_TRUE(m.Boot());
        ASSERT_EQ(m.Command("{FORMAT}\"m\";1;\"full\""), "0 OK, 0:1");
        formatted = ReadFile(cart);
        // By default SIGXFSZ ends the process; once ignored, a write beyond the limit fails with
        // an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit drops, to less than a whole image. With the hard limit kept, the
        // process may raise it again without privileges.
        const rlimit small{100000, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        m.Line("10{PRINT}\"kept\"");
        const std::string report = m.Command("{SAVE}*\"m\";1;\"prog\"");
        EXPECT_NE(report.find("protected"), std::string::npos) << report;
        EXPECT_EQ(ReadFile(cart), formatted) << "the file keeps what it had";

        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(m.Command("{SAVE}*\"m\";1;\"prog\""), "0 OK, 0:1");
        m.New();
        EXPECT_EQ(m.Command("{LOAD}*\"m\";1;\"prog\""), "0 OK, 0:1");
        EXPECT_EQ(m.Command("{RUN}"), "0 OK, 10:1");
        EXPECT_TRUE(Machine::ScreenContains("kept")) << Machine::ScreenText();
    });
    EXPECT_TRUE(WIFEXITED(run) && WEXITSTATUS(run) == 0) << "status " << run;
}

// The setup's name becomes the test's suffix, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Setups, Microdrive, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qelo::test
