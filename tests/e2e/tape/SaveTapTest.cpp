// SAVE with the original 48K ROM: by default every block goes to one .TAP
// file chosen at the first SAVE, which LOAD reads back and libspectrum's
// tzxlist lists; LOAD knows a .TAP and a single-block file by their contents.
#include "TapeMachine.h"
#include "core/util.h"

#include <cstdio>

using namespace tape_e2e;

namespace {

// The standard output of a command.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            text.append(chunk, got);
        pclose(pipe);
    }
    return text;
}

} // namespace

TEST_F(TapeMachine, TwoSavesMakeOneTapeThatLoadsBackAndTzxlistLists) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    answers = {File("session.tap")};
    Poke(0x8000, {1, 2, 3, 4, 5});
    Poke(0x9000, {6, 7, 8});
    // SAVE "one" CODE 32768,5 and SAVE "two" CODE 36864,3
    ASSERT_TRUE(machine->Type("s\"one\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(machine->Type("32768,5\n"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    ASSERT_TRUE(machine->Type("s\"two\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(machine->Type("36864,3\n"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter .TAP file name for save"}) << "asked once";
    EXPECT_EQ(
        Read("session.tap"),
        Cat({TapBlock(0, HeaderBytes(3, "one", 5, 32768, 32768)), TapBlock(0xFF, {1, 2, 3, 4, 5}),
             TapBlock(0, HeaderBytes(3, "two", 3, 36864, 32768)), TapBlock(0xFF, {6, 7, 8})}));

    if (std::system("tzxlist --version >/dev/null 2>&1") == 0) {
        const std::string listing = Output("tzxlist '" + File("session.tap") + "' 2>&1");
        EXPECT_NE(listing.find("Bytes: \"one       \" CODE  32768, 5"), std::string::npos)
            << listing;
        EXPECT_NE(listing.find("Bytes: \"two       \" CODE  36864, 3"), std::string::npos)
            << listing;
        EXPECT_NE(listing.find("--= Block #3 =--"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;
    }

    // Both load back from the same tape: LOAD "one" CODE, then "two".
    Poke(0x8000, {0, 0, 0, 0, 0});
    Poke(0x9000, {0, 0, 0});
    answers = {File("session.tap")};
    ASSERT_TRUE(machine->Type("j\"one\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(Command("\n", "0 OK"));
    ASSERT_TRUE(machine->Type("j\"two\""));
    ASSERT_TRUE(Extended(Key::I, false));
    ASSERT_TRUE(Command("\n", "0 OK"));
    EXPECT_EQ(Peek(0x8004), 5);
    EXPECT_EQ(Peek(0x9002), 8);
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(TapeMachine, ATapeAndASingleBlockFileBothLoadInOneRun) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    for (bool tapFormat : {true, false}) {
        SCOPED_TRACE(tapFormat);
        Boot(roms, 48, tapFormat);
        Write("first.tap",
              Cat({TapBlock(0, HeaderBytes(3, "first", 2, 40000, 32768)), TapBlock(0xFF, {9, 8})}));
        Write("second",
              Cat({{'Z', 'X', 'F', '1'}, HeaderBytes(3, "second", 3, 41000, 32768), {5, 6, 7}}));
        answers = {File("first.tap"), File("second")};
        ASSERT_TRUE(machine->Type("j\"\""));
        ASSERT_TRUE(Extended(Key::I, false));
        ASSERT_TRUE(Command("\n", "0 OK"));
        EXPECT_EQ(Peek(40000), 9);
        EXPECT_EQ(Peek(40001), 8);
        // The tape is at its end: the next LOAD asks, and takes the other kind.
        ASSERT_TRUE(machine->Type("j\"\""));
        ASSERT_TRUE(Extended(Key::I, false));
        ASSERT_TRUE(Command("\n", "0 OK"));
        EXPECT_EQ(Peek(41000), 5);
        EXPECT_EQ(Peek(41002), 7);
        EXPECT_EQ(prompts.size(), 2u);
        machine.reset();
    }
}

// LOAD "" CODE from a tape whose data block ends early: the ROM's loading
// error, and the window's hook told which tape failed and why.
static std::vector<std::string> gUnusable;
TEST_F(TapeMachine, ATapeCutInsideItsDataIsShownWithItsNameAndReason) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, true);
    gUnusable.clear();
    UnusableFileHook = [](const std::string& text) { gUnusable.push_back(text); };
    Bytes tape =
        Cat({TapBlock(0, HeaderBytes(3, "cut", 100, 40000, 32768)), TapBlock(0xFF, TestData(100))});
    tape.resize(tape.size() - 40);
    Write("cut.tap", tape);
    answers = {File("cut.tap")};
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(Key::I, false));
    testing::internal::CaptureStderr();
    const bool reported = Command("\n", "R Tape loading error");
    testing::internal::GetCapturedStderr();
    UnusableFileHook = nullptr;
    EXPECT_TRUE(reported) << machine->ScreenText();
    ASSERT_EQ(gUnusable.size(), 1u);
    EXPECT_EQ(gUnusable[0], "Can't use tape <" + File("cut.tap") + ">:\ntape <" + File("cut.tap") +
                                "> failed to load: it ends inside a block: 62 of its 102 bytes "
                                "are there");
    EXPECT_EQ(Peek(40001), 1) << "the bytes that were there are in memory";
}
