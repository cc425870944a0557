#include "tests/unit/loop/LoopHarness.h"
#include "tests/unit/z80/RegisterState.h"

#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/devices.h"
#include "machine/mem.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

namespace qelo::test::loop {

using state::Hex;

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
std::map<uint16_t, uint8_t> PortAnswer;
void (*DdCheckAction)() = nullptr;
void (*TrapAction)() = nullptr;

} // namespace qelo::test::loop

using qelo::test::loop::Calls;

// The recorders that replace the real functions in this test program.
extern "C" {
uint8_t __wrap__Z6InBytet(uint16_t port) {
    char text[32];
    std::snprintf(text, sizeof text, "InByte(%04X)", port);
    Calls().push_back(text);
    const auto it = qelo::test::loop::PortAnswer.find(port);
    return it == qelo::test::loop::PortAnswer.end() ? 0xFF : it->second;
}
void __wrap__Z7OutByteth(uint16_t port, uint8_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "OutByte(%04X,%02X)", port, value);
    Calls().push_back(text);
}
void __wrap__Z11CheckEventsv() {
    Calls().push_back("CheckEvents()");
}
void __wrap__Z10DoFlashingv() {
    Calls().push_back("DoFlashing()");
}
void __wrap__Z13ScreenRefreshv() {
    Calls().push_back("ScreenRefresh()");
}
void __wrap__Z18ForceScreenRefreshv() {
    Calls().push_back("ForceScreenRefresh()");
}
void __wrap__Z11ScreenWriteth(uint16_t, uint8_t) {}
void __wrap__Z9AttrWriteth(uint16_t, uint8_t) {}
void RecordDdCheck() {
    Calls().push_back("DdCheck()");
    if (qelo::test::loop::DdCheckAction) qelo::test::loop::DdCheckAction();
}
#define QELO_TRAP(symbol, name)                                                                    \
    void symbol() {                                                                                \
        Calls().push_back(name);                                                                   \
        if (qelo::test::loop::TrapAction) qelo::test::loop::TrapAction();                          \
    }
QELO_TRAP(RecordLevelLoaderTrap, "LevelLoaderTrap()")
QELO_TRAP(RecordLoader, "Loader()")
QELO_TRAP(RecordSaver, "Saver()")
QELO_TRAP(RecordRS232IpTrap, "RS232IpTrap()")
QELO_TRAP(RecordRS232OpTrap, "RS232OpTrap()")
#undef QELO_TRAP
}

namespace qelo::test::loop {

Z80Test::Z80Test(std::vector<std::string> options) : mOptions(std::move(options)) {}

void Z80Test::SetUp() {
    mSettings = std::make_unique<Settings>(mOptions);
    InitMemory();
    // RAM in every slot, also at 0x0000 (which PageIn allows only on the +3).
    for (int slot = 0; slot < 4; ++slot) {
        TheMemory[slot] = RealMemory[4 + slot];
        RealPageNumbers[slot] = 4 + slot;
    }
    ScreenSelect = -1; // no page is displayed
    machineDevices = {};
    machineDevices.trap[0] = RecordLevelLoaderTrap;
    machineDevices.trap[1] = RecordLoader;
    machineDevices.trap[2] = RecordSaver;
    machineDevices.trap[3] = RecordRS232IpTrap;
    machineDevices.trap[4] = RecordRS232OpTrap;
    machineDevices.diskHook = RecordDdCheck;
    ASSERT_EQ(EmulateSetup(), 0);
    Unpaced = true;
    // No frame ends during a case.
    cyclesPerFrame = INT_MAX / 2;
    SetFrameTstate(0);
    ClearState();
}

void Z80Test::Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint16_t a = static_cast<uint16_t>(address + i);
        TheMemory[a >> 14][a & 0x3FFF] = bytes[i];
    }
}

void Z80Test::LoadProgram(const std::string& group) {
    const std::vector<unsigned char> bin = ReadAsmBinary("z80_" + group);
    Load(0x8000, std::vector<uint8_t>(bin.begin(), bin.end()));
    mCases.clear();
    size_t at = 0;
    for (;;) {
        if (at + 2 > bin.size())
            throw std::runtime_error("directory of z80_" + group + " not ended by dw 0");
        const uint16_t address = static_cast<uint16_t>(bin[at] | bin[at + 1] << 8);
        at += 2;
        if (address == 0) break;
        std::string name;
        while (at < bin.size() && bin[at] != 0)
            name += static_cast<char>(bin[at++]);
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
    Cpu = z80::Registers{};
    Cpu.SP = 0xFFF0;
    TheCpu.after = {};
    TheCpu.halted = false;
    Calls().clear();
}

void Z80Test::RunOne(const Case& c) {
    SCOPED_TRACE(std::string(c.name) + " given \"" + c.given + "\"");
    ClearState();
    Set(c.given);
    EXPECT_EQ(RunCase(c.name), c.tstates) << "T-states";
    Check(c.expected);
    if (c.calls) {
        std::string calls;
        for (const std::string& call : Calls())
            calls += (calls.empty() ? "" : " ") + call;
        EXPECT_EQ(calls, c.calls);
    }
}

namespace {

uint8_t& Byte(uint16_t a) {
    return TheMemory[a >> 14][a & 0x3FFF];
}

} // namespace

void Z80Test::Set(const std::string& given) {
    state::Set(Cpu, Byte, given);
}

void Z80Test::Check(const std::string& expected) {
    state::Check(Cpu, Byte, expected);
}

int Z80Test::Step() {
    const int before = Tstates, frames = nInterrupts, frameLength = cyclesPerFrame;
    EmulateStep();
    // A completed frame took its length off Tstates.
    return Tstates - before + (nInterrupts - frames) * frameLength;
}

int Z80Test::RunFrom(uint16_t start, int maxPasses) {
    Cpu.PC = start;
    int total = 0;
    for (int n = 0; n < maxPasses; ++n) {
        if (ReadByte(Cpu.PC) == 0x76) return total;
        total += Step();
    }
    ADD_FAILURE() << "no HALT reached from " << Hex(start, 4);
    return total;
}

int Z80Test::RunCase(const std::string& name) {
    return RunFrom(CaseAddress(name));
}

} // namespace qelo::test::loop
