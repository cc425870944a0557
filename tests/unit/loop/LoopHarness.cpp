/*
 * Builds the machine for one test case and logs what the loop asks of its surroundings. SetUp
 * makes the settings and the memory, plugs in the recording host, port hook, traps and disk hook,
 * then runs EmulateSetup; TearDown unplugs them again. The recorders append to the one list behind
 * Calls(), so its order is the order of events across all of them. Step and RunFrom drive
 * EmulateStep and work out the time taken from the global clock.
 */
#include "tests/unit/loop/LoopHarness.h"
#include "tests/unit/z80/RegisterState.h"

#include "machine/beam.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/devices.h"
#include "machine/host.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"

#include <climits>
#include <cstdio>

namespace qelo::test::loop {

using state::Hex;

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
void (*DdCheckAction)() = nullptr;
void (*TrapAction)() = nullptr;

namespace {

// A line is cut at 63 characters. Without arguments the text goes through "%s", so a percent sign
// in it is not read as a conversion.
template <typename... Args> void Record(const char* format, Args... args) {
    char text[64];
    if constexpr (sizeof...(args) == 0)
        std::snprintf(text, sizeof text, "%s", format);
    else
        std::snprintf(text, sizeof text, format, args...);
    Calls().push_back(text);
}

// The machine's host: records what the frame work and the ports ask of it.
class RecordingHost final : public MachineHost {
  public:
    void DrawScreen(const uint8_t*, const FrameRect&, const uint8_t*) override {
        Record("DrawScreen(flash %d)", flashPhase);
    }
    uint8_t ReadJoystick() override {
        Record("ReadJoystick()");
        return 0;
    }
    bool RunCommand() override {
        Record("RunCommand()");
        return false;
    }
};
RecordingHost recordingHost;

void RecordOut(uint16_t port, uint8_t value) {
    Record("OutByte(%04X,%02X)", port, value);
}

// The action runs after the line is logged and may change the machine, for example move Cpu.PC,
// before the loop goes on.
void RecordDdCheck() {
    Calls().push_back("DdCheck()");
    if (DdCheckAction) DdCheckAction();
}
#define QELO_TRAP(symbol, name)                                                                    \
    void symbol() {                                                                                \
        Calls().push_back(name);                                                                   \
        if (TrapAction) TrapAction();                                                              \
    }
QELO_TRAP(RecordLevelLoaderTrap, "LevelLoaderTrap()")
QELO_TRAP(RecordLoader, "Loader()")
QELO_TRAP(RecordSaver, "Saver()")
QELO_TRAP(RecordRS232IpTrap, "RS232IpTrap()")
QELO_TRAP(RecordRS232OpTrap, "RS232OpTrap()")
#undef QELO_TRAP

} // namespace

LoopFixture::LoopFixture(std::vector<std::string> options) : mOptions(std::move(options)) {}

void LoopFixture::SetUp() {
    mSettings = std::make_unique<Settings>(mOptions);
    InitMemory();
    // RAM in every slot, also at 0x0000 (which PageIn allows only on the +3).
    for (int slot = 0; slot < 4; ++slot) {
        TheMemory[slot] = RealMemory[4 + slot];
        RealPageNumbers[slot] = 4 + slot;
    }
    ScreenSelect = 9; // displayed, but in no slot: no store marks it
    flashPhase = 0;
    BeamForget(7);
    SetHost(&recordingHost);
    OutHook = RecordOut;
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

// DdCheckAction and TrapAction are not reset here; a test that sets one puts it back itself.
void LoopFixture::TearDown() {
    SetHost(nullptr);
    OutHook = nullptr;
    machineDevices = {};
}

void LoopFixture::Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast wraps past 0xFFFF to 0x0000. The top two bits pick the slot, the rest the
        // offset: 0x8001 is byte 1 of slot 2.
        const uint16_t a = static_cast<uint16_t>(address + i);
        TheMemory[a >> 14][a & 0x3FFF] = bytes[i];
    }
}

// Memory, the clock and the frame count stay as they are, so a test can call this between cases.
void LoopFixture::ClearState() {
    Cpu = z80::Registers{};
    Cpu.SP = 0xFFF0;
    TheCpu.after = {};
    TheCpu.halted = false;
    Calls().clear();
}

namespace {

uint8_t& Byte(uint16_t a) {
    return TheMemory[a >> 14][a & 0x3FFF];
}

} // namespace

void LoopFixture::Set(const std::string& given) {
    state::Set(Cpu, Byte, given);
}

void LoopFixture::Check(const std::string& expected) {
    state::Check(Cpu, Byte, expected);
}

int LoopFixture::Step() {
    const int before = Tstates, frames = nInterrupts, frameLength = cyclesPerFrame;
    // With frames of 69888, a NOP begun at 69895 leaves Tstates at 11: 11 - 69895 + 69888 = 4.
    EmulateStep();
    // A completed frame took its length off Tstates.
    return Tstates - before + (nInterrupts - frames) * frameLength;
}

int LoopFixture::RunFrom(uint16_t start, int maxPasses) {
    Cpu.PC = start;
    int total = 0;
    for (int n = 0; n < maxPasses; ++n) {
        // Tested before the pass, so the HALT is neither run nor counted. PC stands on a prefix
        // first, so the 0x76 in CB 76 does not stop the run.
        if (ReadByte(Cpu.PC) == 0x76) return total;
        total += Step();
    }
    ADD_FAILURE() << "no HALT reached from " << Hex(start, 4);
    return total;
}

} // namespace qelo::test::loop
