// A harness for the execution loop's unit tests: the machine's processor
// driven pass by pass over a plain 64 KB RAM map (pages 4..7 in the four
// slots), with the loop's calls into other areas recorded instead of
// performed (see extra.cmake): port accesses, the frame work, screen marking, the +3 disk
// hook and the traps each append a line to Calls(), e.g.
//   "InByte(FEFE)"  "OutByte(00FE,07)"  "CheckEvents()"  "Loader()"
// InByte answers from PortAnswer (0xFF for ports not listed).
//
// State strings set and check registers, flags and memory, one token each:
//   "A=7F BC=1234 IX=8000 F'=00 R=05 IM=2 IFF1=1"  registers (hex values)
//   "f=SZHVNC"  the six flags of F: the letters given are 1, the others 0
//   "(9000)=12" a memory byte
// Check() compares only what the string names.
//
// Test programs are tests/asm/z80_<group>.asm, assembled by pasmo at build
// time and loaded at 0x8000. They begin with a directory of their cases:
//   dw case_label / db "name", 0 ... dw 0
// and each case ends with a HALT; RunCase runs one from its first byte until
// the next instruction to execute is a HALT and returns the T-states taken.
#pragma once

#include "tests/support/Settings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelo::test::loop {

std::vector<std::string>& Calls();
extern std::map<uint16_t, uint8_t> PortAnswer;
// Called by the recorded DdCheck and trap functions when set.
extern void (*DdCheckAction)();
extern void (*TrapAction)();

class Z80Test : public ::testing::Test {
  protected:
    // The settings options (e.g. {"--machine", "128"}) before SetUp runs.
    explicit Z80Test(std::vector<std::string> options = {"--machine", "48"});
    void SetUp() override;
    // Replaces the options; for the constructors of derived fixtures.
    void SetOptions(std::vector<std::string> options) { mOptions = std::move(options); }

    ZXConfig& conf() { return mSettings->conf(); }

    void Load(uint16_t address, const std::vector<uint8_t>& bytes);
    // Loads tests/asm/z80_<group>.asm at 0x8000 and reads its directory.
    void LoadProgram(const std::string& group);
    uint16_t CaseAddress(const std::string& name) const;

    // Zero registers, flags and R; SP = 0xFFF0; interrupts off; no calls.
    void ClearState();
    void Set(const std::string& state);
    void Check(const std::string& state);

    // One pass of the loop; the T-states it took (no frame ends unless the
    // test set a frame: cyclesPerFrame and SetFrameTstate).
    int Step();
    // Passes from PC = start until the next instruction is a HALT.
    int RunCase(const std::string& name);
    int RunFrom(uint16_t start, int maxPasses = 1000000);

    // One case of an instruction table: a case of the loaded program, the
    // state before, the state expected after, the T-states, and (when not
    // null) the recorded calls, joined by spaces.
    struct Case {
        const char* name;
        const char* given;
        const char* expected;
        int tstates;
        const char* calls = nullptr;
    };
    template <size_t N> void RunTable(const Case (&cases)[N]) {
        for (const Case& c : cases)
            RunOne(c);
    }
    void RunOne(const Case& c);

  private:
    std::vector<std::string> mOptions;
    std::unique_ptr<Settings> mSettings;
    std::map<std::string, uint16_t> mCases;
};

} // namespace qelo::test::loop
