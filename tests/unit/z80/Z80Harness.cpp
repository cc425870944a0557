/*
 * Loads assembled test programs into the bus memory, maps each case name to its address, and runs
 * a case by stepping until the byte at PC is a HALT. LoadProgram must come before RunCase and
 * RunOne, which look names up in that map. RunOne resets registers, T-states and recordings, but
 * bytes a case wrote to memory stay for the next one.
 */
#include "tests/unit/z80/Z80Harness.h"

#include "tests/support/TestSupport.h"
#include "tests/unit/z80/RegisterState.h"

#include <climits>
#include <stdexcept>

namespace qelo::test::z80 {

using state::Hex;

Z80Test::Z80Test() {
    ClearState();
}

void Z80Test::Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    // The cast wraps the address, so bytes past 0xFFFF continue at 0x0000.
    for (size_t i = 0; i < bytes.size(); ++i)
        bus.memory[static_cast<uint16_t>(address + i)] = bytes[i];
}

void Z80Test::LoadProgram(const std::string& group) {
    const std::vector<unsigned char> bin = ReadAsmBinary("z80_" + group);
    Load(0x8000, std::vector<uint8_t>(bin.begin(), bin.end()));
    mCases.clear();
    size_t at = 0;
    for (;;) {
        if (at + 2 > bin.size())
            throw std::runtime_error("directory of z80_" + group + " not ended by dw 0");
        // Low byte first: 34 80 in the directory gives 0x8034.
        const uint16_t address = static_cast<uint16_t>(bin[at] | bin[at + 1] << 8);
        at += 2;
        if (address == 0) break;
        std::string name;
        while (at < bin.size() && bin[at] != 0)
            name += static_cast<char>(bin[at++]);
        // Steps over the name's closing 0. If the name ran off the end instead, the size check
        // above throws on the next pass.
        ++at;
        mCases[name] = address;
    }
}

uint16_t Z80Test::CaseAddress(const std::string& name) const {
    const auto it = mCases.find(name);
    if (it == mCases.end()) throw std::runtime_error("no case " + name + " in the program");
    return it->second;
}

void Z80Test::ClearState() {
    Cpu = ::z80::Registers{};
    Cpu.SP = 0xFFF0;
    cpu.after = {};
    cpu.halted = false;
    cpu.t = 0;
    bus.accesses.clear();
    bus.calls.clear();
}

std::string Z80Test::Joined() const {
    std::string s;
    for (const std::string& call : bus.calls)
        s += (s.empty() ? "" : " ") + call;
    return s;
}

void Z80Test::RunOne(const Case& c) {
    SCOPED_TRACE(std::string(c.name) + " given \"" + c.given + "\"");
    ClearState();
    Set(c.given);
    EXPECT_EQ(RunCase(c.name), c.tstates) << "T-states";
    Check(c.expected);
    if (c.calls) {
        EXPECT_EQ(Joined(), c.calls);
    }
}

void Z80Test::Set(const std::string& given) {
    state::Set(
        Cpu, [this](uint16_t a) -> uint8_t& { return bus.memory[a]; }, given);
}

void Z80Test::Check(const std::string& expected) {
    state::Check(
        Cpu, [this](uint16_t a) { return bus.memory[a]; }, expected);
}

int Z80Test::Step() {
    // cpu.t keeps counting across steps, so one instruction's time is a difference.
    const int before = cpu.t;
    cpu.Run<true>(INT_MAX, true);
    return cpu.t - before;
}

int Z80Test::RunFrom(uint16_t start, int maxSteps) {
    Cpu.PC = start;
    int total = 0;
    for (int n = 0; n < maxSteps; ++n) {
        // Tested before stepping, so the HALT's own T-states are not in the total.
        if (bus.memory[Cpu.PC] == 0x76) return total;
        total += Step();
    }
    ADD_FAILURE() << "no HALT reached from " << Hex(start, 4);
    return total;
}

int Z80Test::RunCase(const std::string& name) {
    return RunFrom(CaseAddress(name));
}

} // namespace qelo::test::z80
