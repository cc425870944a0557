// The Spectrum's processor and its execution loop: the one Z80 of the
// machine (its registers as Cpu, its T-state counter as Tstates), the scan
// lines of cyclesPerLine T-states, the frame work when line 0 completes
// (command events, FLASH, refresh, the wait for the frame timer, the
// maskable interrupt), reset and NMI.
//
// Threads: everything here belongs to the emulation thread. The frame
// work's wait for real time is core/pacing.h.
#pragma once

#include "core/os/os.h"
#include "z80/registers.h"

#include <cstdint>

// The registers of the machine's processor.
extern z80::Registers& Cpu;

// Loop timing.
extern int& Tstates;        // T-states elapsed in the current scan line
extern int Vline;           // current scan line, 0..linesPerFrame - 1
extern int linesPerFrame;   // 312 on the 48K, 311 on the 128K and +3
extern int cyclesPerLine;   // `cycles` (or the model's frame) / linesPerFrame
extern int nInterrupts;     // frames completed since the loop started
extern int refreshInterval; // the screen is refreshed every refreshInterval frames

// The real machines' frames: 48K 312 lines of 224 T-states (69888), 128K
// and +3 311 lines of 228 (70908).
constexpr int ModelLinesPerFrame(int machine) {
    return machine == 48 ? 312 : 311;
}
constexpr int ModelFrameTstates(int machine) {
    return machine == 48 ? 69888 : 70908;
}

int Z80_Init(); // always 0
void Z80_Reset();
void Z80_NMI();
// Whether an EI waits to take effect (it does after the next instruction),
// and whether the processor sits on a HALT (PC on its opcode until an
// interrupt); both set as a snapshot records them.
bool EiPending();
bool CpuHalted();
void SetInterruptState(bool eiPending, bool halted);

// Runs the machine; never returns.
int Emulate();

// Runs exactly one pass of the loop (the line accounting when a line is
// complete, the frame work it brings, then one instruction, or the maskable
// interrupt and the handler's first instruction while /INT is held). For tests and
// tools that drive the processor step by step; Emulate must have set up the
// loop state first, or EmulateSetup below.
int EmulateSetup(); // Emulate's start (loop state, pacing), without entering the loop; 0
void EmulateStep();
// Whether /INT is held at this instruction boundary: for the first 32
// T-states of a frame (36 on the 128K) after the frame work.
bool InterruptHeld();
// Runs the loop at full speed (the same passes as Emulate) until the frame
// work has run `frames` more times, and returns after that frame's work and
// the instructions while /INT is held. For tools and batch runs; EmulateSetup first.
void EmulateFrames(int frames);

// Unpaced mode for benchmarks and batch runs: the frame wait for real time
// (WaitForFrame, core/pacing.h) is skipped; every other step of the frame
// work runs. Off in the normal program.
extern bool Unpaced;

// Called once per frame, after the command events, when set (batch runner).
extern void (*FrameHook)();
// Called once per frame before FrameHook, when set, with the frame's length
// in T-states: the sound devices end their frame (sound/sound.h).
extern void (*FrameEndTap)(uint32_t frameLength);
// When 0..0xFFFF, StopAtPcHook is called when PC reaches this address at an
// instruction boundary (batch runner). -1 disables the test.
extern int StopAtPc;
extern void (*StopAtPcHook)();
// A second address watched the same way, for a hook that lets the program
// go on (the batch runner's capture of what the ROM prints). -1: none.
extern int WatchPc;
extern void (*WatchPcHook)();
