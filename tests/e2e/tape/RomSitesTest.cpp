// The trap sites of the other models' BASIC ROMs, and ROMs without them.
#include "TapeMachine.h"

#include <ostream>

#include <filesystem>

using namespace tape_e2e;

namespace {

bool Mentions(const std::string& messages, const std::string& text) {
    return messages.find(text) != std::string::npos;
}

} // namespace

// SAVE, VERIFY and LOAD by name in 128 BASIC and +3 BASIC, which take
// keywords spelled out letter by letter.
struct OtherModel {
    int model;
    const char* image;
    const char* device; // the +3 goes to disk unless told "t:"
};

// Names the case in test output.
inline void PrintTo(const OtherModel& c, std::ostream* os) {
    *os << c.image;
}

class OtherModelTest : public TapeMachine, public testing::WithParamInterface<OtherModel> {
  protected:
    // The editor of these models takes the first key after a report to put
    // its screen back and drops what comes while it does.
    ::testing::AssertionResult DismissReport() {
        if (machine->Tap({Key::Enter}) && machine->RunFrames(20))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "stuck";
    }
};

// The +3 keeps the device prefix in the name it saves and loads.
TEST_P(OtherModelTest, SaveVerifyLoad) {
    const OtherModel& c = GetParam();
    TAPE_REQUIRE_ROMS(roms, c.image);
    Boot(roms, c.model, false);
    EXPECT_FALSE(Mentions(startMessages, "modified ROM")) << startMessages;
    EnterBasicFromMenu();
    const std::string name = std::string(c.device) + "test";
    // The editor takes more than 20 frames to put the line in, with the
    // screen's memory contended.
    ASSERT_TRUE(machine->Type("10 print 1\n"));
    ASSERT_TRUE(machine->RunFrames(30));
    ASSERT_TRUE(machine->Type("save \"" + name + "\"\n"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    ASSERT_TRUE(DismissReport());
    const Bytes file = Saved(name);
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZXF1");
    EXPECT_EQ(std::string(file.begin() + 5, file.begin() + 15),
              name + std::string(10 - name.size(), ' '));

    ASSERT_TRUE(Command("verify \"" + name + "\"\n", "0 OK"));
    ASSERT_TRUE(DismissReport());
    ASSERT_TRUE(machine->Type("10 print 2\n"));
    ASSERT_TRUE(machine->RunFrames(30));
    ASSERT_TRUE(Command("load \"" + name + "\"\n", "0 OK"));
    EXPECT_TRUE(prompts.empty());
    ASSERT_TRUE(DismissReport());
    ASSERT_TRUE(Command("list\n", "10 PRINT 1"));
}

INSTANTIATE_TEST_SUITE_P(Tape, OtherModelTest,
                         testing::Values(OtherModel{128, "128-1.rom", ""},
                                         OtherModel{3, "pl3-3.rom", "t:"}),
                         [](const testing::TestParamInfo<OtherModel>& info) {
                             return std::string(info.param.model == 3 ? "Plus3" : "Spectrum128");
                         });

TEST_F(TapeMachine, RomWithoutEitherSiteGivesBothWarnings) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    // The original ROM with different bytes at both sites.
    Bytes image = qelo::test::ReadFile(romsImage);
    image[0x0556] = 0x00;
    image[0x04C2] = 0xC9;
    const qelo::test::TempDir romDir;
    qelo::test::WriteFile(romDir.file("spectrum.rom"), image);
    Boot(romDir.path(), 48, false);
    EXPECT_TRUE(Mentions(startMessages, "modified ROM, LOAD disabled (got 000h)")) << startMessages;
    EXPECT_TRUE(Mentions(startMessages, "modified ROM, SAVE disabled (got 0c9h)")) << startMessages;
    EXPECT_EQ(RealMemory[0][0x0556], 0x00);
    EXPECT_EQ(RealMemory[0][0x04C2], 0xC9);
}

// Debian's OpenSE BASIC begins its load routine at 0x0556 with DI (the INC D
// follows), so LOAD keeps the ROM's own tape routine (it waits for a tape signal and asks
// nothing); its save routine sits where the trap goes, so SAVE writes files.
// It spells keywords out and words its messages its own way.
TEST_F(TapeMachine, OpenSeBasicSavesThroughTheTrapAndLoadsFromItsOwnRoutine) {
    const qelo::test::TempDir romDir;
    std::filesystem::copy_file(qelo::test::FreeRom("opense.rom"), romDir.file("spectrum.rom"));
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    machine = std::make_unique<Machine>(
        std::vector<std::string>{"-L", romDir.path(), "--machine", "48", "--if1", "false",
                                 "--tapFormat", "false", "--currentDir", saves.path()});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine->Start());
    startMessages = testing::internal::GetCapturedStderr();
    qelo::test::TapeQuestions::Install();
    EXPECT_TRUE(Mentions(startMessages, "modified ROM, LOAD disabled (got 0f3h)")) << startMessages;
    EXPECT_FALSE(Mentions(startMessages, "SAVE disabled")) << startMessages;
    ASSERT_TRUE(machine->RunUntilText("Nine Tiles Networks", 300));

    ASSERT_TRUE(machine->Type("10 print 1\n"));
    ASSERT_TRUE(Command("save \"test\"\n", "Start tape and then press a key"));
    ASSERT_TRUE(machine->Tap({Key::Enter}));
    ASSERT_TRUE(Await("OK, 0:1"));
    const Bytes file = Saved("test");
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZXF1");
    EXPECT_EQ(std::string(file.begin() + 5, file.begin() + 15), "test      ");

    ASSERT_TRUE(machine->Type("load \"test\"\n"));
    ASSERT_TRUE(machine->RunFrames(300));
    EXPECT_TRUE(prompts.empty()) << "LOAD does not reach the trap";
    EXPECT_FALSE(machine->ScreenContains("OK")) << machine->ScreenText();
    ASSERT_TRUE(machine->Tap({Key::CapsShift, Key::Space})); // BREAK
    EXPECT_TRUE(Await("BREAK"));
}
