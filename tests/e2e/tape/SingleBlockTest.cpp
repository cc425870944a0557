// SAVE, LOAD and VERIFY with single-block files, plain files, an SNA file
// and headerless blocks, with the original 48K ROM.
#include "TapeMachine.h"

#include <ostream>

#include "machine/cpu.h"

#include <cstring>
#include <filesystem>

using namespace tape_e2e;

// The folder already holds a "test", so the SAVE has to move those three bytes to test.bak before
// it writes the new file. No question may be asked, because the name in the command names the
// file.
TEST_F(TapeMachine, SaveWritesASingleBlockFileKeepingTheOlderOne) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    WriteSaved("test", {'o', 'l', 'd'});
    // The 48K editor takes a whole keyword from one key, so p after the line number is PRINT. In
    // the same way s is SAVE, j LOAD, k LIST and a NEW.
    ASSERT_TRUE(machine->Type("10p1\n")); // 10 PRINT 1
    ASSERT_TRUE(Command("s\"test\"\n", "Start tape"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    EXPECT_TRUE(prompts.empty());

    EXPECT_EQ(Saved("test.bak"), (Bytes{'o', 'l', 'd'}));
    const Bytes file = Saved("test");
    // 21 is the 4-byte signature plus the 17-byte tape header. This must be an ASSERT, since the
    // reads below index into those bytes.
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'Z', 'X', 'F', '1'}));
    EXPECT_EQ(file[4], 0) << "program";
    EXPECT_EQ(std::string(file.begin() + 5, file.begin() + 15), "test      ");
    // The header starts at offset 4 and keeps its data length, low byte first, after one type byte
    // and ten name bytes: 4 + 11 = 15.
    const size_t length = file[15] | file[16] << 8;
    EXPECT_EQ(file.size(), 21u + length) << "ZXF1, header, data";
    // The program line: 0 10, length, PRINT 1 ENTER (the number's hidden form inside).
    ASSERT_GE(length, 4u);
    EXPECT_EQ(file[21], 0);
    EXPECT_EQ(file[22], 10);
    EXPECT_EQ(file[25], 0xF5) << "PRINT";
}

// VERIFY runs while the program is still in memory. NEW then wipes it, so the line that LIST shows
// can only have come from the file.
TEST_F(TapeMachine, SavedProgramLoadsBackByNameAndVerifies) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    ASSERT_TRUE(machine->Type("10p1\n"));
    ASSERT_TRUE(Command("s\"test\"\n", "Start tape"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));

    ASSERT_TRUE(Extended(Key::R, true)); // VERIFY
    ASSERT_TRUE(Command("\"test\"\n", "0 OK"));
    machine->Tap({Key::Enter});

    ASSERT_TRUE(Command("a\n", "1982 Sinclair")); // NEW
    ASSERT_TRUE(machine->RunFrames(20));
    ASSERT_TRUE(Command("j\"test\"\n", "0 OK"));
    EXPECT_TRUE(machine->ScreenContains("Program: test"));
    ASSERT_TRUE(Command("k\n", "10 PRINT 1")); // LIST
    EXPECT_TRUE(prompts.empty()) << "loaded by name without asking";

    // A changed file no longer verifies.
    Bytes file = Saved("test");
    // Only one data byte changes. The header and the length still match, so VERIFY has to find the
    // difference by comparing contents.
    file[25] = 0xEF; // PRINT -> LOAD
    WriteSaved("test", file);
    machine->Tap({Key::Enter});
    ASSERT_TRUE(Extended(Key::R, true));
    ASSERT_TRUE(Command("\"test\"\n", "R Tape loading error"));
}

// The slash becomes an underscore, so "../x" ends up as the plain file ".._x" and cannot climb out
// of the folder.
TEST_F(TapeMachine, SaveNameWithSlashStaysInTheSaveFolder) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    ASSERT_TRUE(machine->Type("10p1\n"));
    ASSERT_TRUE(Command("s\"../x\"\n", "Start tape"));
    ASSERT_TRUE(StartTape());
    ASSERT_TRUE(Await("0 OK"));
    EXPECT_TRUE(std::filesystem::is_regular_file(saves.file(".._x")));
    EXPECT_FALSE(std::filesystem::exists(saves.path() + "/../x"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "nothing in the working directory";
}

// One way of loading a file that has no header of its own, and where its bytes should land.
struct PlainLoad {
    const char* rule;
    Key keyword; // extended mode: SCREEN$ (with symbol shift) or CODE
    bool symbol;
    const char* address; // typed after the keyword
    // Where the test looks for the first byte. With CODE and no address typed, a plain file lands
    // at 0x8000.
    uint16_t at;
};

// Names the case in test output.
inline void PrintTo(const PlainLoad& c, std::ostream* os) {
    *os << c.rule;
}

class PlainLoadTest : public TapeMachine, public testing::WithParamInterface<PlainLoad> {};

TEST_P(PlainLoadTest, SixKilobyteScreenFileLoads) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    const PlainLoad& c = GetParam();
    Boot(roms, 48, false);
    // The ROM's character set at 0x3D00 draws the text. Row 5 is in the top third, clear of the
    // rows that messages overwrite.
    const Bytes screen = ScreenWithText(RealMemory[0] + 0x3D00, 5, "PLAIN SCREEN FILE");
    Write("picture", screen);
    answers = {File("picture")};
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(c.keyword, c.symbol));
    ASSERT_TRUE(Command(std::string(c.address) + "\n", "0 OK"));
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter file name for load"});
    // On the screen the ROM's messages have since written over the lower
    // third (rows 16 to 23).
    const size_t intact = c.at == 0x4000 ? 4096 : screen.size();
    Bytes loaded(intact);
    for (size_t i = 0; i < loaded.size(); i++)
        loaded[i] = Peek(static_cast<uint16_t>(c.at + i));
    EXPECT_TRUE(loaded == Bytes(screen.begin(), screen.begin() + static_cast<long>(intact)));
    if (c.at == 0x4000) {
        EXPECT_TRUE(machine->ScreenContains("PLAIN SCREEN FILE")) << machine->ScreenText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tape, PlainLoadTest,
    testing::Values(PlainLoad{"Screen", Key::K, true, "", 0x4000},
                    PlainLoad{"CodeAt16384", Key::I, false, "16384", 0x4000},
                    PlainLoad{"CodeAtItsOwnAddress", Key::I, false, "", 0x8000}),
    [](const testing::TestParamInfo<PlainLoad>& info) { return std::string(info.param.rule); });

TEST_F(TapeMachine, SnaSizedFileReplacesTheMachineState) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    // A 48K snapshot: registers, then RAM from 0x4000. The program at 0x8000
    // loops on itself; its screen says so; PC is on the stack at SP.
    Bytes sna(27 + 49152, 0);
    sna[0] = 0x3F;  // I
    sna[13] = 0x34; // BC
    sna[14] = 0x12;
    sna[15] = 0x3A; // IY
    sna[16] = 0x5C;
    sna[23] = 0x00; // SP 0xFF00
    sna[24] = 0xFF;
    sna[25] = 1; // IM 1
    sna[26] = 2; // border red
    const Bytes screen = ScreenWithText(RealMemory[0] + 0x3D00, 3, "SNAPSHOT RUNNING");
    std::memcpy(&sna[27], screen.data(), screen.size());
    // RAM in the file starts at 0x4000, after 27 bytes of registers, so address 0x8000 is at 27 +
    // 0x4000. The offset 0xFE is -2, which jumps back to the JR itself.
    sna[27 + 0x4000] = 0x18; // 0x8000: JR 0x8000
    sna[27 + 0x4001] = 0xFE;
    sna[27 + 0xBF00] = 0x00; // (0xFF00) = 0x8000
    sna[27 + 0xBF01] = 0x80;
    ASSERT_EQ(sna.size(), 49179u);
    Write("snap", sna);
    answers = {File("snap")};
    // The snapshot takes over the machine, so LOAD never reports "0 OK"; the text on its screen is
    // the sign to wait for.
    ASSERT_TRUE(Command("j\"\"\n", "SNAPSHOT RUNNING"));
    ASSERT_TRUE(machine->RunFrames(5));
    EXPECT_EQ(Cpu.PC, 0x8000);
    // Taking PC off the stack moves SP up by two, from 0xFF00.
    EXPECT_EQ(Cpu.SP, 0xFF02);
    EXPECT_EQ(Cpu.BC, 0x1234);
    // Byte 19, the interrupt flag, was left at zero. With interrupts off nothing can take PC away
    // from the one-instruction loop.
    EXPECT_EQ(Cpu.IFF1, 0);
}

TEST_F(TapeMachine, HeaderlessSaveAndLoadFromMachineCode) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    Poke(32768, qelo::test::ReadAsmBinary("tape_headerless"));
    const Bytes saved = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const Bytes toLoad = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
    Poke(40000, saved);
    Write("in.raw", toLoad);
    // Answers are used in order, so the save's file must come first, as the machine code saves
    // before it loads.
    answers = {File("out.raw"), File("in.raw")};
    ASSERT_TRUE(machine->Type("t"));      // RANDOMIZE
    ASSERT_TRUE(Extended(Key::L, false)); // USR
    ASSERT_TRUE(Command("32768\n", "0 OK"));
    EXPECT_EQ(prompts, (std::vector<std::string>{"Enter file name for headerless save",
                                                 "Enter file name for headerless load"}));
    EXPECT_EQ(Read("out.raw"), saved);
    Bytes loaded;
    for (uint16_t a = 41000; a < 41010; a++)
        loaded.push_back(Peek(a));
    EXPECT_EQ(loaded, toLoad);
    EXPECT_EQ(Peek(42000), 1) << "the save returned";
    EXPECT_EQ(Peek(42001), 1) << "the load succeeded";
}

class CancelTest : public TapeMachine, public testing::WithParamInterface<bool> {};

// With no answers queued, the question counts as cancelled. The parameter is the tape format
// switch given to Boot, so both modes must end in the same error.
TEST_P(CancelTest, CancelledQuestionGivesTheLoadingError) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, GetParam());
    ASSERT_TRUE(Command("j\"\"\n", "R Tape loading error"));
    EXPECT_EQ(prompts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tape, CancelTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TapMode" : "SingleBlockMode");
                         });

TEST_F(TapeMachine, OversizedPlainFileIsRefused) {
    TAPE_REQUIRE_ROMS(roms, "spectrum.rom");
    Boot(roms, 48, false);
    // 50000 bytes are more than the 49152 of RAM and do not match the 49179 of a 48K snapshot.
    Write("big", Bytes(50000, 0xAA));
    answers = {File("big")};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine->Type("j\"\""));
    ASSERT_TRUE(Extended(Key::I, false));
    // The result is kept and asserted later, so that the capture of stderr is closed first and its
    // text is at hand.
    const bool failed = Command("\n", "R Tape loading error");
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_NE(messages.find("has length 50000!"), std::string::npos) << messages;
    // The next LOAD asks afresh: nothing stale was left open.
    ASSERT_TRUE(Command("j\"\"\n", "R Tape loading error"));
    // The first question took "big" and the second found no answer left. Both LOADs show the same
    // error, so the count is what proves that the second one asked.
    EXPECT_EQ(prompts.size(), 2u);
}
