// A 48K (or 128K, +3) with its original ROMs for the tape traps: started in
// a scratch working directory with the file questions answered from
// TapeQuestions, and the 48K's keyword entry (K mode keys, extended mode)
// spelled out for the commands the tests type.
#pragma once

#include "machine/mem.h"
#include "tests/support/Machine.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/TapeQuestions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tape_e2e {

using qelo::test::Bytes;
using qelo::test::Cat;
using qelo::test::HeaderBytes;
using qelo::test::Key;
using qelo::test::Machine;
using qelo::test::TapBlock;

inline auto& answers = qelo::test::TapeQuestions::answers;
inline auto& prompts = qelo::test::TapeQuestions::prompts;

// Where the tests' CODE blocks go.
constexpr uint16_t kCodeStart = 40000;

// Bytes that show any slip of a bit: every value, then a pattern.
inline Bytes TestData(size_t n) {
    Bytes data(n);
    for (size_t i = 0; i < n; i++)
        data[i] = static_cast<unsigned char>(i < 256 ? i : (i * 37 + 11) & 0xFF);
    return data;
}

// Frames allowed for a command to finish (loads and saves are instant; the
// ROM pauses a second between header and data when saving).
constexpr int kCommandFrames = 400;

class TapeMachine : public ::testing::Test {
  protected:
    void TearDown() override {
        machine.reset();
        if (chdir("/") != 0) ADD_FAILURE() << "chdir";
    }

    // Boots a model with `tapFormat` as given and waits for its first screen.
    // The ROMs are the originals in romDir, which leads the library search
    // path before the working directory (as in the default path); settings
    // go to their own folder. Single-block saves go to `saves` (--currentDir).
    void Boot(const std::string& romDir, int model, bool tap, std::vector<std::string> extra = {}) {
        ASSERT_EQ(chdir(work.path().c_str()), 0);
        std::vector<std::string> args = {
            "-L",    romDir + ":.", "--machine",   std::to_string(model),
            "--if1", "false",       "--tapFormat", tap ? "true" : "false"};
        if (!tap) args.insert(args.end(), {"--currentDir", saves.path()});
        args.insert(args.end(), extra.begin(), extra.end());
        machine = std::make_unique<Machine>(args);
        testing::internal::CaptureStderr();
        const bool started = machine->Start();
        startMessages = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started) << startMessages;
        qelo::test::TapeQuestions::Install();
        const char* banner = model == 48    ? "1982 Sinclair Research Ltd"
                             : model == 128 ? "128 BASIC"
                                            : "+3 BASIC";
        ASSERT_TRUE(machine->RunUntilText(banner, 300)) << machine->ScreenText();
        ASSERT_TRUE(machine->RunFrames(20));
    }

    // Leaves the 128K or +3 menu for its BASIC (the second item).
    void EnterBasicFromMenu() {
        ASSERT_TRUE(machine->Tap({Key::CapsShift, Key::N6})); // cursor down
        ASSERT_TRUE(machine->Tap({Key::Enter}));
        ASSERT_TRUE(machine->RunFrames(50));
    }

    // Types text and waits until the screen shows what the command ends with.
    ::testing::AssertionResult Command(const std::string& text, const std::string& until) {
        if (!machine->Type(text)) return ::testing::AssertionFailure() << "typing " << text;
        return Await(until);
    }
    ::testing::AssertionResult Await(const std::string& until) {
        if (machine->RunUntilText(until, kCommandFrames)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << until << "\" on\n"
                                             << machine->ScreenText();
    }
    // Extended mode (CAPS SHIFT with SYMBOL SHIFT), then the keyword's key.
    bool Extended(Key key, bool symbol) {
        if (!machine->Tap({Key::CapsShift, Key::SymbolShift})) return false;
        return symbol ? machine->Tap({Key::SymbolShift, key}) : machine->Tap({key});
    }
    // After SAVE the ROM asks for a key before it starts ("Start tape, then
    // press any key." or, on the +3, "Press REC & PLAY, then any key.").
    ::testing::AssertionResult StartTape() {
        if (!machine->RunUntilText("any key", kCommandFrames))
            return ::testing::AssertionFailure() << machine->ScreenText();
        machine->Tap({Key::Enter});
        return ::testing::AssertionSuccess();
    }

    // LOAD "" CODE on the 48K, given `frames` to end in 0 OK.
    ::testing::AssertionResult LoadCode(int frames) {
        if (!machine->Type("j\"\"")) return ::testing::AssertionFailure() << "typing";
        if (!Extended(Key::I, false)) return ::testing::AssertionFailure() << "CODE";
        if (!machine->Type("\n")) return ::testing::AssertionFailure() << "ENTER";
        if (machine->RunUntilText("0 OK", frames)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << machine->ScreenText();
    }
    // RANDOMIZE USR 32768 on the 48K, given `frames` to end in 0 OK.
    ::testing::AssertionResult Usr32768(int frames) {
        if (!machine->Type("t")) return ::testing::AssertionFailure() << "RANDOMIZE";
        if (!Extended(Key::L, false)) return ::testing::AssertionFailure() << "USR";
        if (!machine->Type("32768\n")) return ::testing::AssertionFailure() << "typing";
        if (machine->RunUntilText("0 OK", frames)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << machine->ScreenText();
    }
    // tests/asm/tape_edge_loader.asm run for `length` bytes to `dest`.
    ::testing::AssertionResult RunEdgeLoader(uint16_t dest, uint16_t length, int frames) {
        Poke(32768, qelo::test::ReadAsmBinary("tape_edge_loader"));
        Poke(32771, {static_cast<uint8_t>(dest), static_cast<uint8_t>(dest >> 8),
                     static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
        return Usr32768(frames);
    }
    Bytes Memory(uint16_t address, size_t n) const {
        Bytes bytes(n);
        for (size_t i = 0; i < n; i++)
            bytes[i] = Peek(static_cast<uint16_t>(address + i));
        return bytes;
    }

    uint8_t Peek(uint16_t address) const { return ReadByte(address); }
    void Poke(uint16_t address, const Bytes& bytes) {
        for (size_t i = 0; i < bytes.size(); i++)
            WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
    }

    std::string File(const std::string& name) const { return work.file(name); }
    Bytes Read(const std::string& name) const { return qelo::test::ReadFile(work.file(name)); }
    void Write(const std::string& name, const Bytes& bytes) const {
        qelo::test::WriteFile(work.file(name), bytes);
    }

    // A file in the folder single-block saves go to.
    Bytes Saved(const std::string& name) const { return qelo::test::ReadFile(saves.file(name)); }
    void WriteSaved(const std::string& name, const Bytes& bytes) const {
        qelo::test::WriteFile(saves.file(name), bytes);
    }

    qelo::test::TempDir work;  // the working directory
    qelo::test::TempDir saves; // the folder --currentDir names
    std::unique_ptr<Machine> machine;
    std::string startMessages;
};

// Text drawn into a 6912-byte screen image with the 48K character set at a
// character row, black ink on white paper everywhere.
inline Bytes ScreenWithText(const uint8_t* font, int row, const std::string& text) {
    Bytes screen(6912, 0);
    for (size_t col = 0; col < text.size(); col++) {
        const uint8_t* glyph = font + (text[col] - 0x20) * 8;
        for (int line = 0; line < 8; line++)
            screen[((row & 0x18) << 8) | ((row & 7) << 5) | static_cast<int>(col) | (line << 8)] =
                glyph[line];
    }
    for (int i = 6144; i < 6912; i++)
        screen[i] = 0x38;
    return screen;
}

} // namespace tape_e2e

// Skips the test when the model's original ROMs are missing.
#define TAPE_REQUIRE_ROMS(dir, image)                                                              \
    QELO_REQUIRE_ROM(dir##Image, image);                                                           \
    const std::string dir = qelo::test::OriginalRomDir()
