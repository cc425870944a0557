// The loop's plain body (EmulateFrames, Emulate) against its careful body
// (EmulateStep): the same machine run for the same number of frames either
// way ends in the same state, with the same port accesses and frame work in
// the same order. The plain body defers its EI steps, skips the passes of a
// HALT up to the next event and dispatches from every instruction; this
// shows that none of that changes what the machine does.
#include "tests/unit/loop/LoopHarness.h"

#include "machine/beam.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"

#include <cstring>
#include <string>
#include <vector>

namespace qelo::test::loop {
namespace {

struct State {
    z80::Registers cpu;
    int tstates, frames, delayed, count;
    std::vector<uint8_t> ram;
    std::vector<std::string> calls;
};

State Take() {
    State s;
    s.cpu = Cpu;
    s.tstates = Tstates;
    s.frames = nInterrupts;
    s.delayed = TheCpu.after.ei;
    s.count = TheCpu.after.ldAir;
    for (int slot = 0; slot < 4; ++slot)
        s.ram.insert(s.ram.end(), TheMemory[slot], TheMemory[slot] + kPageSize);
    s.calls = Calls();
    return s;
}

std::string Differences(const State& a, const State& b) {
    std::string d;
    if (std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu) != 0) d += " registers";
    if (a.tstates != b.tstates || a.frames != b.frames) d += " time";
    if (a.delayed != b.delayed || a.count != b.count) d += " EI";
    if (a.ram != b.ram) d += " memory";
    if (a.calls != b.calls) d += " calls";
    return d;
}

class FastBody : public LoopFixture {
  protected:
    void SetUp() override {
        LoopFixture::SetUp();
        cyclesPerLine = 224;
        cyclesPerFrame = 312 * 224;
    }
    // Memory and registers from a seed; the clock at the start of a frame
    // (whose /INT is not held).
    void Prepare(uint64_t seed, const std::vector<uint8_t>& program = {},
                 const std::vector<uint8_t>& handler = {}) {
        uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return x;
        };
        for (int slot = 0; slot < 4; ++slot)
            for (int i = 0; i < kPageSize; ++i)
                TheMemory[slot][i] = static_cast<uint8_t>(next() >> 24);
        ClearState();
        uint16_t* words[] = {&Cpu.AF,  &Cpu.BC,  &Cpu.DE, &Cpu.HL, &Cpu.AF_, &Cpu.BC_,
                             &Cpu.DE_, &Cpu.HL_, &Cpu.IX, &Cpu.IY, &Cpu.SP,  &Cpu.PC};
        for (uint16_t* w : words)
            *w = static_cast<uint16_t>(next());
        Cpu.I = static_cast<uint8_t>(next());
        Cpu.R = static_cast<uint8_t>(next());
        Cpu.IM = static_cast<uint8_t>(next() % 3);
        Cpu.IFF1 = Cpu.IFF2 = static_cast<uint8_t>(next() & 1);
        if (!program.empty()) {
            Load(0x8000, program);
            Load(0x0038, handler);
            Cpu.PC = 0x8000;
            Cpu.SP = 0xF000;
        }
        SetFrameTstate(0);
        nInterrupts = 0;
        // The ports' and the display's state, which the code reads back.
        LastBorderColor = 7;
        LastUlaOut = 0;
        Last0xFFFD = 0;
        std::memset(PSG, 0, sizeof PSG);
        flashPhase = 0;
        BeamForget(7);
    }
    void Compare(uint64_t seed, int frames, const std::vector<uint8_t>& program = {},
                 const std::vector<uint8_t>& handler = {}) {
        Prepare(seed, program, handler);
        EmulateFrames(frames);
        const State plain = Take();
        Prepare(seed, program, handler);
        while (nInterrupts < frames || InterruptHeld())
            EmulateStep();
        const State careful = Take();
        EXPECT_EQ(Differences(plain, careful), "") << "seed " << seed;
    }
};

TEST_F(FastBody, RandomCodeRunsAlike) {
    for (uint64_t seed = 1; seed <= 40; ++seed)
        Compare(seed, 20);
}

// EI; HALT in a loop with IM 1 (the handler at 0x0038 counts at 0x9000 and
// returns with EI): the HALT waits are skipped in the plain body.
TEST_F(FastBody, HaltWaitsRunAlike) {
    const std::vector<uint8_t> program = {0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD}; // IM 1; EI; HALT; JR
    const std::vector<uint8_t> handler = {0xF5, 0x3A, 0x00, 0x90, 0x3C, 0x32,
                                          0x00, 0x90, 0xF1, 0xFB, 0xC9}; // count; EI; RET
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        Prepare(seed, program, handler);
        const uint8_t before = ReadByte(0x9000);
        Compare(seed, 30, program, handler);
        // An interrupt in every frame; the last one's handler has just begun.
        EXPECT_EQ(ReadByte(0x9000), static_cast<uint8_t>(before + 29)) << "seed " << seed;
    }
}

} // namespace
} // namespace qelo::test::loop
