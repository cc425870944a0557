// The execution loop: frames and their events, the frame work in its order,
// interrupts in IM 0/1/2 while /INT is held, EI, HALT, NMI, reset,
// the fixed-address hooks and StopAtPc.
#include "tests/unit/loop/LoopHarness.h"

#include "core/util.h"
#include "machine/beam.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"

#include <string>

namespace qelo::test::loop {
namespace {

std::string Joined() {
    std::string s;
    for (const std::string& call : Calls())
        s += (s.empty() ? "" : " ") + call;
    return s;
}

uint16_t Stacked() {
    return static_cast<uint16_t>(ReadByte(Cpu.SP) | ReadByte(Cpu.SP + 1) << 8);
}

// The 48K's frame, the clock one line before it ends (where the loop starts).
constexpr int kFrame = 312 * 224;

class Loop : public LoopFixture {
  protected:
    void SetUp() override {
        LoopFixture::SetUp();
        cyclesPerLine = 224;
        cyclesPerFrame = kFrame;
        SetFrameTstate(kFrame - 224);
        nInterrupts = 0;
    }
    // Passes until the frame work has run n more times; the T-states taken.
    long RunFrames(int n) {
        const int target = nInterrupts + n;
        long total = 0;
        for (int passes = 0; nInterrupts < target && passes < 10000000; ++passes)
            total += Step();
        EXPECT_EQ(nInterrupts, target);
        return total;
    }
};

TEST_F(Loop, LineLengthIsCyclesOver312) {
    for (const int cycles : {69888, 70000}) {
        conf().cycles = cycles;
        ASSERT_EQ(EmulateSetup(), 0);
        EXPECT_EQ(cyclesPerLine, 224) << cycles;
    }
}

// `cycles` 0 (the default) is the model's own frame; a set `cycles` is
// divided among the model's lines.
TEST_F(Loop, FrameGeometryIsTheModels) {
    struct Case {
        int machine, cycles, lines, perLine;
    } cases[] = {
        {48, 0, 312, 224},      {128, 0, 311, 228},     {3, 0, 311, 228},
        {128, 70908, 311, 228}, {128, 69888, 311, 224}, {48, 70908, 312, 227},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machine << " " << c.cycles);
        conf().machine = c.machine;
        conf().cycles = c.cycles;
        ASSERT_EQ(EmulateSetup(), 0);
        EXPECT_EQ(linesPerFrame, c.lines);
        EXPECT_EQ(cyclesPerLine, c.perLine);
        EXPECT_EQ(cyclesPerFrame, c.lines * c.perLine);
    }
    conf().machine = 48;
    conf().cycles = 0;
    ASSERT_EQ(EmulateSetup(), 0);
}

TEST_F(Loop, RefreshBelowOneCountsAsOne) {
    conf().refresh = 0;
    ASSERT_EQ(EmulateSetup(), 0);
    EXPECT_EQ(refreshInterval, 1);
}

TEST_F(Loop, FrameWorkRunsAtTheFrameEndThenEveryFrame) {
    Load(0x8000, {0x18, 0xFE}); // JR $ (12 T-states)
    Cpu.PC = 0x8000;
    // 19 passes make 228 T-states; the 20th pass ends the frame.
    for (int n = 0; n < 19; ++n)
        Step();
    EXPECT_EQ(nInterrupts, 0);
    Step();
    EXPECT_EQ(nInterrupts, 1);
    EXPECT_EQ(Tstates, 4 + 12);
    const long taken = RunFrames(1);
    EXPECT_EQ(nInterrupts, 2);
    // Frames are counted off exactly; the rest of the last pass is carried.
    EXPECT_EQ(228 + 12 + taken - Tstates, 313 * 224);
}

TEST_F(Loop, ExcessTStatesCarryIntoTheNextFrame) {
    Load(0x8000, {0x09, 0x00}); // ADD HL,BC (11), NOP
    Cpu.PC = 0x8000;
    SetFrameTstate(kFrame - 4);
    Step();
    EXPECT_EQ(Tstates, kFrame + 7);
    EXPECT_EQ(nInterrupts, 0);
    Step();
    EXPECT_EQ(Tstates, 7 + 4);
    EXPECT_EQ(nInterrupts, 1);
}

// A pass makes every event that is due happen first: a clock put two
// frames past the frame end does both frames' work, then the instruction.
TEST_F(Loop, APassMakesEveryDueEventHappen) {
    Load(0x8000, {0x00});
    Cpu.PC = 0x8000;
    SetFrameTstate(2 * kFrame + 1000);
    Step();
    EXPECT_EQ(nInterrupts, 2);
    EXPECT_EQ(Tstates, 1004);
    EXPECT_FALSE(InterruptHeld());
}

// The loop starts one line before a frame ends; TstatesRun counts from there.
TEST_F(Loop, TstatesRunCountsFromTheLoopStart) {
    struct Case {
        int cycles, frames, tstates;
        long long expected;
    } cases[] = {
        {0, 0, kFrame - 224, 0},
        {0, 0, kFrame - 124, 100},
        {0, 1, 3, 224 + 3}, // the first frame is one line
        {0, 1, kFrame - 224, 312 * 224LL},
        {0, 2, 5, 313 * 224LL + 5},
        {0, 300, 3, (1 + 299 * 312LL) * 224 + 3},
        {70908, 10, 4 * 227 + 7, (1 + 9 * 312LL + 4) * 227 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " " << c.tstates);
        conf().cycles = c.cycles;
        ASSERT_EQ(EmulateSetup(), 0);
        nInterrupts = c.frames;
        Tstates = c.tstates;
        EXPECT_EQ(TstatesRun(), c.expected);
    }
    conf().cycles = 0;
}

// The frame hook marks the whole screen, so that every refresh reaches the
// host, and shows in which frames the FLASH phase changed.
void (*const kRecordFrameHook)() = [] {
    Calls().push_back("FrameHook()");
    ForceScreenRefresh();
};

TEST_F(Loop, FrameWorkInItsOrder) {
    FrameHook = kRecordFrameHook;
    Load(0x8000, {0x76}); // HALT with interrupts off
    Cpu.PC = 0x8000;
    RunFrames(50);
    FrameHook = nullptr;
    // The commands, the frame hook, FLASH every 16 frames, the refresh every
    // `refresh` (2) frames.
    std::string expected;
    for (int frame = 1; frame <= 50; ++frame) {
        expected += std::string(expected.empty() ? "" : " ") + "RunCommand() FrameHook()";
        const int flash = (frame / 16) % 2;
        if (frame % 2 == 0) expected += " DrawScreen(flash " + std::to_string(flash) + ")";
    }
    EXPECT_EQ(Joined(), expected);
    EXPECT_EQ(Cpu.PC, 0x8000); // DI; HALT stays halted
}

TEST_F(Loop, HaltWithInterruptsOffKeepsCounting) {
    Load(0x8000, {0x76});
    Cpu.PC = 0x8000;
    Cpu.R = 0x80;
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Step(), 4);
    EXPECT_EQ(Cpu.PC, 0x8000);
    EXPECT_EQ(Cpu.R, 0x8A);
}

// EI; HALT at 0x8000 and a HALT where the interrupt lands; runs until the
// pass of the frame work and returns Tstates before that pass.
struct Accepted {
    int tstatesBefore;
};

class Interrupts : public Loop {
  protected:
    Accepted EiHaltUntilInterrupt() {
        Load(0x8000, {0xFB, 0x76});
        Cpu.PC = 0x8000;
        int before = 0;
        while (nInterrupts == 0) {
            before = Tstates;
            Step();
        }
        return {before};
    }
};

TEST_F(Interrupts, Im1AfterEiHaltReturnsPastTheHalt) {
    Cpu.IM = 1;
    Load(0x0038, {0x76});
    const Accepted a = EiHaltUntilInterrupt();
    EXPECT_EQ(Cpu.PC, 0x0038);
    EXPECT_EQ(Stacked(), 0x8002);
    EXPECT_EQ(Cpu.SP, 0xFFEE);
    EXPECT_EQ(Cpu.IFF1, 0);
    EXPECT_EQ(Cpu.IFF2, 0); // accepting clears both
    EXPECT_EQ(Tstates, a.tstatesBefore - kFrame + 13 + 4);
}

TEST_F(Interrupts, Im0ActsAsIm1) {
    Cpu.IM = 0;
    Load(0x0038, {0x76});
    const Accepted a = EiHaltUntilInterrupt();
    EXPECT_EQ(Cpu.PC, 0x0038);
    EXPECT_EQ(Tstates, a.tstatesBefore - kFrame + 13 + 4);
}

TEST_F(Interrupts, Im2TakesTheVectorAtIx256Plus255) {
    Cpu.IM = 2;
    Cpu.I = 0x3B;
    Load(0x3BFF, {0x34, 0x12});
    Load(0x1234, {0x76});
    const Accepted a = EiHaltUntilInterrupt();
    EXPECT_EQ(Cpu.PC, 0x1234);
    EXPECT_EQ(Stacked(), 0x8002);
    EXPECT_EQ(Tstates, a.tstatesBefore - kFrame + 19 + 4);
}

TEST_F(Interrupts, LostWhileDisabled) {
    Load(0x8000, {0xFB, 0xF3, 0x76}); // EI; DI; HALT
    Cpu.PC = 0x8000;
    RunFrames(3);
    EXPECT_EQ(Cpu.PC, 0x8002);
    EXPECT_EQ(Cpu.SP, 0xFFF0);
    EXPECT_EQ(Cpu.IFF1, 0);
}

TEST_F(Interrupts, NoneBetweenEiAndTheNextInstruction) {
    Cpu.IM = 1;
    Load(0x8000, {0xFB, 0x00, 0x76}); // EI ends the frame; NOP; HALT
    Cpu.PC = 0x8000;
    SetFrameTstate(kFrame - 4);
    Step();
    EXPECT_EQ(Cpu.IFF1, 1); // EI sets both at once
    Step();                 // frame work, nothing accepted straight after EI, then the NOP
    EXPECT_EQ(nInterrupts, 1);
    EXPECT_EQ(Cpu.PC, 0x8002);
    EXPECT_EQ(Cpu.SP, 0xFFF0);
    EXPECT_EQ(Cpu.IFF1, 1);
    EXPECT_EQ(Cpu.IFF2, 1);
    Step(); // /INT is still held: now it is accepted
    EXPECT_EQ(Stacked(), 0x8002);
    EXPECT_EQ(Cpu.SP, 0xFFEE);
}

TEST_F(Interrupts, EachEiHoldsTheInterruptOffForOneInstruction) {
    Load(0x8000, {0xFB, 0xFB, 0x00});
    Cpu.PC = 0x8000;
    Step();
    EXPECT_EQ(Cpu.IFF1, 1);
    EXPECT_TRUE(TheCpu.after.ei);
    Step();
    EXPECT_TRUE(TheCpu.after.ei);
    Step();
    EXPECT_FALSE(TheCpu.after.ei);
}

// /INT held for 32 T-states from the frame start (36 on the 128K): a
// handler that enables interrupts again early is entered again. The frame
// work runs at the frame end and the interrupt is accepted at T-state 0
// of the frame: acknowledge 13, INC A 4, NOP 4, EI 4, RET 10: the next
// boundary is at T-state 35.
struct Held {
    const char* machine;
    int entries;
};
class InterruptLength : public Loop, public ::testing::WithParamInterface<Held> {
  protected:
    InterruptLength() { SetOptions({"--machine", GetParam().machine}); }
};

TEST_P(InterruptLength, AnEarlyEiInTheHandlerIsEnteredAgainWhileHeld) {
    Cpu.IM = 1;
    Cpu.IFF1 = Cpu.IFF2 = 1;
    Load(0x8000, {0x18, 0xFE});             // JR $
    Load(0x0038, {0x3C, 0x00, 0xFB, 0xC9}); // INC A; NOP; EI; RET
    Cpu.PC = 0x8000;
    SetFrameTstate(kFrame);
    for (int n = 0; n < 5; ++n)
        Step();
    EXPECT_EQ(nInterrupts, 1);
    EXPECT_EQ(Cpu.A, GetParam().entries);
}

// LD A,I copies IFF2 into P/V; an interrupt accepted straight after it
// leaves P/V reset (the NMOS chip reads IFF2 in the same cycle).
TEST_F(Interrupts, LdAiStraightBeforeTheInterruptReadsPvZero) {
    for (const bool interrupted : {true, false}) {
        ClearState();
        Cpu.IM = 1;
        Cpu.IFF1 = Cpu.IFF2 = 1;
        Load(0x8000, {0xED, 0x57, 0x00}); // LD A,I; NOP
        Load(0x0038, {0x76});
        Cpu.PC = 0x8000;
        SetFrameTstate(interrupted ? kFrame - 9 : 5 * 224 + 100); // else /INT long gone
        Step(); // LD A,I, ending the frame when interrupted
        EXPECT_EQ(Cpu.F & 0x04, 0x04);
        Step(); // the frame work and the interrupt, or the NOP
        EXPECT_EQ(Cpu.PC, interrupted ? 0x0038 : 0x8003) << interrupted;
        EXPECT_EQ(Cpu.F & 0x04, interrupted ? 0 : 0x04) << interrupted;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, InterruptLength,
                         ::testing::Values(Held{"48", 1}, Held{"128", 2}, Held{"3", 1}));

TEST_F(Interrupts, ReturnAddressMovesOnlyAfterTheUnprefixedHalt) {
    struct Row {
        std::vector<uint8_t> code;
        int tstates;
        uint16_t pushed;
    };
    const Row rows[] = {
        {{0xCB, 0x76}, 8, 0x8002}, // BIT 6,(HL)
        {{0xED, 0x76}, 8, 0x8002}, // IM 1
        {{0x76}, 4, 0x8001},       // HALT
    };
    for (const Row& row : rows) {
        ClearState();
        Cpu.IM = 1;
        Cpu.IFF1 = Cpu.IFF2 = 1;
        Load(0x8000, row.code);
        Cpu.PC = 0x8000;
        SetFrameTstate(kFrame - row.tstates);
        Load(0x0038, {0x76});
        Step(); // ends the frame
        Step(); // the frame work accepts the interrupt
        EXPECT_EQ(Cpu.PC, 0x0038);
        EXPECT_EQ(Stacked(), row.pushed) << int(row.code[0]);
    }
}

TEST_F(Interrupts, NmiOnAHaltReturnsPastIt) {
    Load(0x8000, {0x76});
    Cpu.PC = 0x8000;
    Cpu.IFF1 = Cpu.IFF2 = 1;
    Tstates = 100;
    Z80_NMI();
    EXPECT_EQ(Cpu.PC, 0x0066);
    EXPECT_EQ(Stacked(), 0x8001);
    EXPECT_EQ(Cpu.IFF1, 0);
    EXPECT_EQ(Cpu.IFF2, 1); // so that RETN enables them again
    EXPECT_EQ(Tstates, 111);
}

TEST_F(Interrupts, NmiElsewherePushesPc) {
    Load(0x8000, {0x00});
    Cpu.PC = 0x8000;
    Z80_NMI();
    EXPECT_EQ(Stacked(), 0x8000);
    EXPECT_EQ(Cpu.PC, 0x0066);
}

TEST_F(Loop, StopAtPcHookRunsWhenPcArrives) {
    static int calls;
    static uint16_t seenAt;
    calls = 0;
    StopAtPc = 0x8002;
    StopAtPcHook = [] {
        ++calls;
        seenAt = Cpu.PC;
    };
    Load(0x8000, {0x00, 0x00, 0x00, 0x00});
    Cpu.PC = 0x8000;
    for (int n = 0; n < 4; ++n)
        Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenAt, 0x8002);
    StopAtPc = -1;
    StopAtPcHook = nullptr;
}

// The flags are bits of F; the accessors the trap routines use change one
// bit each.
TEST_F(Loop, FlagAccessorsChangeOneBitOfF) {
    const struct {
        void (z80::Registers::*set)(bool);
        bool (z80::Registers::*get)() const;
        uint8_t bit;
    } rows[] = {{&z80::Registers::SetSign, &z80::Registers::Sign, 0x80},
                {&z80::Registers::SetZero, &z80::Registers::Zero, 0x40},
                {&z80::Registers::SetHalfCarry, &z80::Registers::HalfCarry, 0x10},
                {&z80::Registers::SetParityOverflow, &z80::Registers::ParityOverflow, 0x04},
                {&z80::Registers::SetSubtract, &z80::Registers::Subtract, 0x02},
                {&z80::Registers::SetCarry, &z80::Registers::Carry, 0x01}};
    for (const auto& row : rows) {
        Cpu.F = 0x28;
        (Cpu.*row.set)(true);
        EXPECT_EQ(Cpu.F, 0x28 | row.bit);
        EXPECT_TRUE((Cpu.*row.get)());
        Cpu.F = 0xFF;
        (Cpu.*row.set)(false);
        EXPECT_EQ(Cpu.F, 0xFF & ~row.bit);
        EXPECT_FALSE((Cpu.*row.get)());
    }
}

TEST_F(Loop, InitClearsTheFlagsAndResets) {
    Cpu.F = 0x81;
    Cpu.PC = 0x1234;
    EXPECT_EQ(Z80_Init(), 0);
    Check("f= PC=0000");
}

TEST_F(Loop, ResetKeepsTheRegistersAndTouchesNoSoundPortOn48K) {
    Set("SP=8000 HL=1234 PC=9000 I=3B R=55 IM=2 IFF1=1 IFF2=1 f=SC");
    ScreenSelect = 9;
    Z80_Reset();
    Check("SP=8000 HL=1234 PC=0000 I=00 R=00 IM=0 IFF1=0 IFF2=0 f=SC");
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(RealPageNumbers[0], 0);
    EXPECT_EQ(ScreenSelect, 9);
}

TEST_F(Loop, StoresIntoRomAreDroppedButTakeTheirTime) {
    // RES 7,(HL) on the ROM page in slot 0.
    TheMemory[0] = RealMemory[0];
    RealPageNumbers[0] = 0;
    RealMemory[0][0x0100] = 0x80;
    Load(0x8000, {0xCB, 0xBE, 0x76});
    Cpu.HL = 0x0100;
    SetFrameTstate(0);
    EXPECT_EQ(RunFrom(0x8000), 15);
    EXPECT_EQ(RealMemory[0][0x0100], 0x80);
}

class Loop128 : public Loop {
  protected:
    Loop128() { SetOptions({"--machine", "128"}); }
};

TEST_F(Loop128, ResetShowsPage9AndClearsTheSoundRegisters) {
    ScreenSelect = 11;
    Last0x7FFD = 0x18;
    PSG[7] = 0x3F;
    Z80_Reset();
    EXPECT_EQ(ScreenSelect, 9);
    EXPECT_EQ(Last0x7FFD, 0);
    EXPECT_EQ(PSG[7], 0);
    // The whole of page 9 is to be drawn at the next refresh.
    EXPECT_EQ(BeamPending(), 6144);
    std::string expected;
    for (int reg = 0; reg < 16; ++reg) {
        char text[64];
        std::snprintf(text, sizeof text, "%sOutByte(FFFD,%02X) OutByte(BFFD,00)", reg ? " " : "",
                      reg);
        expected += text;
    }
    EXPECT_EQ(Joined(), expected);
}

// The fixed-address hooks, with the BASIC ROM page in slot 0.
class Hooks : public Loop {
  protected:
    void SetUp() override {
        Loop::SetUp();
        MapRom(BasicRom);
    }
    static void MapRom(int page) {
        TheMemory[0] = RealMemory[page];
        RealPageNumbers[0] = page;
    }
};

TEST_F(Hooks, Interface1PagesInAt0008And1708) {
    for (const uint16_t address : {0x0008, 0x1708}) {
        for (const bool if1 : {true, false}) {
            ClearState();
            MapRom(0);
            conf().if1 = if1;
            RealMemory[0][address] = 0x00; // NOP in the BASIC ROM
            RealMemory[2][address] = 0x3C; // INC A in the Interface 1 ROM
            Cpu.PC = address;
            Step();
            EXPECT_EQ(RealPageNumbers[0], if1 ? 2 : 0) << address;
            EXPECT_EQ(Cpu.A, if1 ? 1 : 0) << address;
        }
    }
}

TEST_F(Hooks, Interface1PagesOutAfterTheOpcodeAt0700) {
    conf().if1 = true;
    MapRom(2);
    RealMemory[2][0x0700] = 0x3C; // INC A, still from the Interface 1 ROM
    Cpu.PC = 0x0700;
    Step();
    EXPECT_EQ(Cpu.A, 1);
    EXPECT_EQ(RealPageNumbers[0], 0);
}

TEST_F(Hooks, MultifacePagesInAt0066) {
    conf().mf128 = true;
    RealMemory[3][0x0066] = 0x3C;
    Cpu.PC = 0x0066;
    Step();
    EXPECT_EQ(RealPageNumbers[0], 3);
    EXPECT_EQ(Cpu.A, 1);
}

TEST_F(Hooks, NoPagingAwayFromTheHookAddresses) {
    conf().if1 = conf().mf128 = true;
    for (const uint16_t address : {0x0000, 0x0007, 0x0009, 0x0065, 0x0067, 0x0700, 0x1707}) {
        MapRom(0);
        RealMemory[0][address] = 0x00;
        Cpu.PC = address;
        Step();
        EXPECT_EQ(RealPageNumbers[0], 0) << address;
    }
}

class Hooks128 : public Hooks {
  protected:
    Hooks128() { SetOptions({"--machine", "128"}); }
};

TEST_F(Hooks128, MultifaceStaysOutUnderTheEditorRom) {
    conf().mf128 = true;
    MapRom(0); // the 128K editor ROM; BASIC is page 1
    Cpu.PC = 0x0066;
    Step();
    EXPECT_EQ(RealPageNumbers[0], 0);
}

class HooksPlus3 : public Hooks {
  protected:
    HooksPlus3() { SetOptions({"--machine", "3"}); }
};

TEST_F(HooksPlus3, DdCheckRunsBeforeEveryInstructionWithRom2) {
    MapRom(2);
    RealMemory[2][0x1000] = 0x00;
    RealMemory[2][0x1001] = 0x00;
    Cpu.PC = 0x1000;
    Step();
    Step();
    MapRom(3);
    Cpu.PC = 0x1000;
    Step();
    EXPECT_EQ(Joined(), "DdCheck() DdCheck()");
}

TEST_F(HooksPlus3, TheInstructionRunsWhereDdCheckLeavesPc) {
    MapRom(2);
    DdCheckAction = [] { Cpu.PC = 0x9000; };
    Load(0x9000, {0x3C});
    Cpu.PC = 0x1000;
    Step();
    DdCheckAction = nullptr;
    EXPECT_EQ(Cpu.A, 1);
    EXPECT_EQ(Cpu.PC, 0x9001);
}

TEST_F(HooksPlus3, Interface1AndMultifaceHooksStayQuiet) {
    conf().if1 = conf().mf128 = true;
    for (const uint16_t address : {0x0008, 0x0066, 0x1708}) {
        MapRom(3);
        Cpu.PC = address;
        Step();
        EXPECT_EQ(RealPageNumbers[0], 3) << address;
    }
    MapRom(2);
    Cpu.PC = 0x0700;
    Step();
    EXPECT_EQ(RealPageNumbers[0], 2);
}

} // namespace
} // namespace qelo::test::loop
