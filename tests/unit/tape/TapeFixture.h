// A small machine for the tape traps: twelve pages of our own mapped as a
// 48K (ROM page 0, banks 5, 2, 0), a settings record in a scratch
// directory that is also the working directory, and file questions
// answered from a queue. Each test sets up a request the way the ROM does
// (A, carry, IX, DE, a return address on the stack) and calls the trap.
#pragma once

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/loadsave.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/TapeQuestions.h"
#include "tests/support/TestSupport.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tape_test {

using qelo::test::Bytes;
using qelo::test::Cat;
using qelo::test::HeaderBytes;
using qelo::test::TapBlock;

constexpr uint16_t kReturn = 0x1234;    // the trapped routine's caller
constexpr uint16_t kStack = 0xFF00;     // SP on entry
constexpr uint16_t kAfterTrap = 0x0558; // PC as the trap opcode leaves it

// The file questions: answered from TapeQuestions' queue.
inline auto& answers = qelo::test::TapeQuestions::answers;
inline auto& prompts = qelo::test::TapeQuestions::prompts;
inline auto& promptSave = qelo::test::TapeQuestions::saves;

// Whether a message text contains a piece (messages carry a program name
// and a level prefix in front).
inline ::testing::AssertionResult Mentions(const std::string& messages, const std::string& text) {
    if (messages.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" not in \"" << messages << "\"";
}

inline Bytes Pattern(size_t n, unsigned seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<unsigned char>((i * 7 + seed * 13) & 0xFF);
    return b;
}

class TapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", dir.path().c_str(), 1);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        args = {"qelo", "-L", dir.path()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        config = std::make_unique<ZXConfig>(argc, argv.data(), dir.path().c_str());
        ZXConfig::smpConf = config.get();
        config->machine = 48;
        config->mf128 = false;
        config->tapFormat = false;
        for (int p = 0; p < kNumPages; p++) {
            pages[p].assign(kPageSize, 0);
            RealMemory[p] = pages[p].data();
        }
        Map({0, 9, 6, 4});
        ScreenSelect = 9;
        qelo::test::TapeQuestions::Install();
        TapeSaveName.clear();
        SaveFolderName.clear();
    }

    void TearDown() override {
        LoadingFile.reset();
        PendingSave = {};
        TapeSaveName.clear();
        SaveFolderName.clear();
        ZXConfig::smpConf = nullptr;
        config.reset();
        ASSERT_EQ(chdir("/"), 0);
    }

    void Map(std::initializer_list<int> slots) {
        int s = 0;
        for (int page : slots) {
            TheMemory[s] = RealMemory[page];
            RealPageNumbers[s] = page;
            s++;
        }
    }

    // The ROM's request: flag byte in A, LOAD (carry 1) or VERIFY (carry 0),
    // first address in IX, count in DE.
    void Request(uint8_t a, bool load, uint16_t ix, uint16_t de) {
        Cpu.A = a;
        Cpu.SetCarry(load ? 1 : 0);
        Cpu.IX = ix;
        Cpu.DE = de;
        Cpu.SP = kStack;
        Poke(kStack, {kReturn & 0xFF, kReturn >> 8});
        Cpu.PC = kAfterTrap;
    }

    // True when the trap returned to its caller (PC popped).
    bool Returned() const { return Cpu.PC == kReturn && Cpu.SP == kStack + 2; }
    // True when the trap took the "tape loading error" exit.
    bool ErrorExit() const { return Cpu.PC == 0x0806 && Cpu.SP == kStack; }

    void Poke(uint16_t address, const Bytes& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) {
            const uint16_t a = static_cast<uint16_t>(address + i);
            TheMemory[a >> 14][a & 0x3FFF] = bytes[i];
        }
    }
    Bytes Peek(uint16_t address, size_t n) const {
        Bytes b(n);
        for (size_t i = 0; i < n; i++)
            b[i] = ReadByte(static_cast<uint16_t>(address + i));
        return b;
    }
    void SetStkend(uint16_t value) {
        Poke(0x5C65,
             {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)});
    }

    std::string File(const std::string& name) const { return dir.file(name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        qelo::test::WriteFile(dir.file(name), bytes);
    }
    Bytes Read(const std::string& name) const { return qelo::test::ReadFile(dir.file(name)); }

    qelo::test::TempDir dir;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::unique_ptr<ZXConfig> config;
    Bytes pages[kNumPages];
};

} // namespace tape_test
