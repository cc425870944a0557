// The Spectrum's processor and its execution loop: the one Z80 of the
// machine (its registers as Cpu, its clock as Tstates), frames of
// cyclesPerFrame T-states (linesPerFrame scan lines of cyclesPerLine), the
// events of the frame by T-state (machine/schedule.h): the frame work at the
// frame end (command events, FLASH, refresh, the wait for the frame timer),
// /INT held at the frame start; reset and NMI.
//
// What the machine models, area by area (each header says more, and what
// it does not model): the pages and paging of the 48K, 128K and +3
// (mem.h); the ports, the floating bus and the joystick interfaces (io.h,
// joystick.h); each model's frame and the ULA's memory and I/O contention
// at the T-state of every access (ulatiming.h, bus.h); /INT held at the
// frame start (loop.cpp); the border and picture as the beam draws them
// (beam.h, screen.h). The processor is z80/'s (z80/z80.h).
//
// Threads: everything here belongs to the emulation thread. The frame
// work's wait for real time is session/pacing.h.
#pragma once

#include "core/os/os.h"
#include "z80/registers.h"

#include <cstdint>

// The registers of the machine's processor.
extern z80::Registers& Cpu;

// Loop timing. Tstates counts from the frame start, the T-state at which
// /INT goes low; the frame work runs when it reaches cyclesPerFrame and
// takes the frame's length off it (what ran past the end is carried).
extern int& Tstates;        // T-states since the start of the current frame
extern int linesPerFrame;   // 312 on the 48K, 311 on the 128K and +3
extern int cyclesPerLine;   // `cycles` (or the model's frame) / linesPerFrame
extern int cyclesPerFrame;  // linesPerFrame * cyclesPerLine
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

// Puts the clock at frame T-state t of a frame with its events ahead: the
// frame end at cyclesPerFrame; /INT not held. EmulateSetup starts the loop
// one line before a frame ends (so the first frame work comes after one
// line, as it always has); tests start where they need.
void SetFrameTstate(int t);
// T-states run since EmulateSetup started the loop (with nInterrupts 0).
int64_t TstatesRun();

// Runs exactly one pass of the loop (the events that are due, such as the
// frame work, then one instruction, or the maskable interrupt and the
// handler's first instruction while /INT is held). For tests and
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
