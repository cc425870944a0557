// The execution loop: one instruction per pass, scan lines of cyclesPerLine
// T-states, the frame work when line 0 completes (events, flashing, refresh,
// the wait for the frame timer, the maskable interrupt), delayed EI, and the
// fixed-address hooks tested before each instruction fetch.
//
// The decoders are included here so that the whole instruction path is one
// unit: a pass is the line-length test, the hook test, a direct page-table
// fetch, one switch, and the EI test. The hook addresses (0x0008, 0x0066,
// 0x0700, 0x1708) all have the bits of kHookMask clear, so most instructions
// pass the hook test with one AND; those that do not, and every instruction
// while page 2 is at 0x0000, take the full test out of line.
//
// The loop body is compiled twice: a plain one, and a careful one that also
// tests StopAtPc and can stop after a single pass (EmulateStep). Emulate
// chooses between them at every frame boundary.
#include "z80/emul.h"
#include "core/main.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "peripherals/fdc.h"
#include "z80/decode_main.h"
#include "z80/ops.h"

#include <climits>

int Tstates, Vline, cyclesPerLine, refreshInterval, nInterrupts;
int delayedEI, EIcount = 1;
sem_id interruptSem = -1;
int32_t interrupted;
bool Unpaced = false;
void (*FrameHook)() = nullptr;
int StopAtPc = -1;
void (*StopAtPcHook)() = nullptr;

namespace {

using namespace z80;

constexpr unsigned kHookMask = 0xE891;
static_assert((0x0008 & kHookMask) == 0 && (0x0066 & kHookMask) == 0 && (0x0700 & kHookMask) == 0 &&
                  (0x1708 & kHookMask) == 0,
              "every hook address must reach the full hook test");

constexpr int kLinesPerFrame = 312;

// The opcode byte of the last pass, kept between calls of EmulateStep and
// between frames of Emulate: 0x76 means the unprefixed HALT.
int lastOp = 0;

struct LoopState {
    int cpl;         // line length; INT_MIN once the frame work ran
    int lastOp;      // the first byte of the instruction executed last
    bool frameDone;  // the frame work ran: leave at the next pass
    bool singlePass; // leave after one pass (careful body only)
};

// Accepts the maskable interrupt at the end of the frame work.
void AcceptInterrupt(bool afterHalt) {
    if (afterHalt) Cpu.PC = static_cast<uint16_t>(Cpu.PC + 1);
    Cpu.IFF2 = Cpu.IFF1;
    Cpu.IFF1 = 0;
    Push(Cpu.PC);
    if (Cpu.IM == 2) {
        // The data bus is taken to hold 0xFF.
        Tstates += 19;
        Cpu.PC = Read16(static_cast<uint16_t>(Cpu.I << 8 | 0xFF));
    } else {
        Tstates += 13;
        Cpu.PC = 0x0038;
    }
}

__attribute__((noinline, cold)) void FrameWork(const LoopState& st) {
    FlushRefresh();
    ++nInterrupts;
    CheckSignals();
    // A snapshot, reset or NMI from the events moves PC off the HALT.
    const uint16_t pcBefore = Cpu.PC;
    CheckEvents();
    if (FrameHook) FrameHook();
    if (nInterrupts % 25 == 0) DoFlashing();
    if (nInterrupts % refreshInterval == 0) ScreenRefresh();
    if (!Unpaced) {
        while (acquire_sem(interruptSem) == B_INTERRUPTED) {
        }
    }
    __atomic_store_n(&interrupted, 0, __ATOMIC_RELAXED);
    if (Cpu.IFF1)
        AcceptInterrupt(st.lastOp == 0x76 && Cpu.PC == pcBefore && ReadByte(Cpu.PC) == 0x76);
}

__attribute__((noinline)) void LineDone(LoopState& st) {
    Tstates -= st.cpl;
    if (Vline == 0) {
        FrameWork(st);
        st.frameDone = true;
        st.cpl = INT_MIN;
    }
    Vline = (Vline + 1) % kLinesPerFrame;
}

// The hooks before the fetch, the fetch, and the hook after it.
__attribute__((noinline)) uint8_t FetchWithHooks(uint16_t pc) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    const bool plus3 = conf.machine == 3;
    if (plus3) {
        if (RealPageNumbers[0] == 2) {
            FlushRefresh();
            DdCheck();
            pc = Cpu.PC;
        }
    } else if (RealPageNumbers[0] == BasicRom) {
        if ((pc == 0x0008 || pc == 0x1708) && conf.if1)
            PageIn(0, 2);
        else if (pc == 0x0066 && conf.mf128)
            PageIn(0, 3);
    }
    const uint8_t op = ReadByte(pc);
    Cpu.PC = static_cast<uint16_t>(pc + 1);
    CountFetch();
    // The opcode at 0x0700 of the Interface 1 ROM still executes.
    if (pc == 0x0700 && !plus3 && RealPageNumbers[0] == 2 && conf.if1) PageIn(0, BasicRom);
    return op;
}

Z80_INLINE void EIStep() {
    if (EIcount-- == 0) {
        Cpu.IFF1 = Cpu.IFF2 = 1;
        delayedEI = 0;
        EIcount = 1;
    }
}

// Runs passes until the one after the next frame work (or one pass).
template <bool kCareful> __attribute__((noinline)) void Run(LoopState& st) {
    for (;;) {
        if (Z80_UNLIKELY(Tstates >= st.cpl)) {
            if (st.frameDone) return;
            LineDone(st);
        }
        if constexpr (kCareful) {
            if (Cpu.PC == StopAtPc && StopAtPcHook) {
                FlushRefresh();
                StopAtPcHook();
            }
        }
        const uint16_t pc = Cpu.PC;
        uint8_t op;
        if (Z80_UNLIKELY((pc & kHookMask) == 0 || RealPageNumbers[0] == 2)) {
            op = FetchWithHooks(pc);
        } else {
            op = ReadByte(pc);
            Cpu.PC = static_cast<uint16_t>(pc + 1);
            CountFetch();
        }
        st.lastOp = op;
        z80_DecodeMain(op);
        if (Z80_UNLIKELY(delayedEI)) EIStep();
        if constexpr (kCareful) {
            if (st.singlePass) return;
        }
    }
}

} // namespace

int EmulateSetup() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    BasicRom = conf.machine == 48 ? 0 : conf.machine == 128 ? 1 : 3;
    cyclesPerLine = conf.cycles / kLinesPerFrame;
    // The modulo of the frame work needs at least 1.
    refreshInterval = conf.refresh < 1 ? 1 : conf.refresh;
    interruptSem = create_sem(0, "Frame interrupt");
    if (interruptSem < 0) return interruptSem;
    IntFrequency(conf.ms * 1000, frameInterrupt);
    return 0;
}

void EmulateStep() {
    LoopState st{cyclesPerLine, lastOp, false, true};
    Run<true>(st);
    lastOp = st.lastOp;
    FlushRefresh();
}

namespace {

// Up to the first pass after the next frame work, in the body chosen for it.
void RunFrame() {
    LoopState st{cyclesPerLine, lastOp, false, false};
    if (StopAtPc >= 0 && StopAtPcHook)
        Run<true>(st);
    else
        Run<false>(st);
    lastOp = st.lastOp;
}

} // namespace

void EmulateFrames(int frames) {
    for (int n = 0; n < frames; ++n)
        RunFrame();
    FlushRefresh();
}

int Emulate() {
    const int status = EmulateSetup();
    if (status < 0) return status;
    for (;;)
        RunFrame();
}

void frameInterrupt() {
    if (atomic_add(&interrupted, 1) == 0) release_sem(interruptSem);
}
