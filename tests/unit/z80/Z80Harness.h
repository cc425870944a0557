// A harness for the processor's unit tests: a processor on the test bus
// (TestBus.h), run instruction by instruction.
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

#include "tests/unit/z80/TestBus.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace qelo::test::z80 {

class Z80Test : public ::testing::Test {
  protected:
    Z80Test();

    TestBus bus;
    TestCpu cpu{bus};
    ::z80::Registers& Cpu = cpu.regs;

    void Load(uint16_t address, const std::vector<uint8_t>& bytes);
    // Loads tests/asm/z80_<group>.asm at 0x8000 and reads its directory.
    void LoadProgram(const std::string& group);
    uint16_t CaseAddress(const std::string& name) const;

    // Zero registers, flags and R; SP = 0xFFF0; interrupts off; nothing
    // recorded.
    void ClearState();
    void Set(const std::string& state);
    void Check(const std::string& state);

    // One instruction; the T-states it took.
    int Step();
    // Instructions from PC = start until the next instruction is a HALT.
    int RunCase(const std::string& name);
    int RunFrom(uint16_t start, int maxSteps = 1000000);
    // The calls the bus recorded, joined by spaces.
    std::string Joined() const;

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
    std::map<std::string, uint16_t> mCases;
};

} // namespace qelo::test::z80
