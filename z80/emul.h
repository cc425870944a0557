// The Z80 processor: the register record, the six live flag variables, the
// whole-processor operations and the execution loop with its scan-line
// timing, frame work, interrupts and fixed-address hooks.
//
// Threads: everything here belongs to the emulation thread. The frame
// work's wait for real time is core/pacing.h.
#pragma once

#include "core/os/os.h"

#include <cstddef>
#include <cstdint>

// The register record. The byte registers of each set form little-endian
// pairs over the same storage (F is the low byte of AF, C of BC, ...), so
// the record is also twelve words AF, BC, DE, HL, AF', BC', DE', HL', IX,
// IY, SP, PC. The F byte is current only after Z80_StoreFlags.
struct Z80Registers {
    union {
        struct {
            uint8_t F, A, C, B, E, D, L, H;
            uint8_t F_, A_, C_, B_, E_, D_, L_, H_; // the alternate set
            uint8_t IXL, IXH, IYL, IYH;
        };
        struct {
            uint16_t AF, BC, DE, HL;
            uint16_t AF_, BC_, DE_, HL_;
            uint16_t IX, IY, SP, PC;
        };
    };
    uint8_t R; // bits 0..6 count opcode fetches; bit 7 only via LD R,A
    uint8_t I;
    uint8_t IM;   // 0, 1 or 2
    uint8_t IFF1; // 0 or 1
    uint8_t IFF2; // 0 or 1
};
static_assert(offsetof(Z80Registers, PC) == 22 && offsetof(Z80Registers, R) == 24,
              "register record layout");

extern Z80Registers Cpu;

// The live flags, each exactly 0 or 1. Bits 5 and 3 of F are not modelled.
extern int SignFlag, ZeroFlag, HalfCarryFlag, ParityOverflowFlag, AddSubFlag, CarryFlag;

// Loop timing.
extern int Tstates;         // T-states elapsed in the current scan line
extern int Vline;           // current scan line, 0..311
extern int cyclesPerLine;   // `cycles` / 312
extern int nInterrupts;     // frames completed since the loop started
extern int delayedEI;       // 1 while an EI waits to take effect
extern int EIcount;         // instructions before a pending EI takes effect
extern int refreshInterval; // the screen is refreshed every refreshInterval frames

int Z80_Init(); // always 0
void Z80_Reset();
void Z80_NMI();
void Z80_StoreFlags();
void Z80_RetrieveFlags();
void z80_Quit();

// Runs the machine; never returns.
int Emulate();

// Runs exactly one pass of the loop (one instruction, with the line
// accounting, hooks and frame work it brings). For tests and tools that
// drive the processor step by step; Emulate must have set up the loop
// state first, or EmulateSetup below.
int EmulateSetup(); // Emulate's start (loop state, pacing), without entering the loop; 0
void EmulateStep();
// Runs the loop at full speed (the same passes as Emulate) until the frame
// work has run `frames` more times, and returns after that frame's work, at
// an instruction boundary. For tools and batch runs; EmulateSetup first.
void EmulateFrames(int frames);

// Unpaced mode for benchmarks and batch runs: the frame wait for real time
// (WaitForFrame, core/pacing.h) is skipped;
// every other step of the frame work runs. Off in the normal program.
extern bool Unpaced;

// Called once per frame, after the command events, when set (batch runner).
extern void (*FrameHook)();
// When 0..0xFFFF, StopAtPcHook is called when PC reaches this address at an
// instruction boundary (batch runner). -1 disables the test.
extern int StopAtPc;
extern void (*StopAtPcHook)();
