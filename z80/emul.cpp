// STUB: replaced by the processor implementation.
#include "z80/emul.h"
Z80Registers Cpu;
int SignFlag, ZeroFlag, HalfCarryFlag, ParityOverflowFlag, AddSubFlag, CarryFlag;
int Tstates, Vline, cyclesPerLine, nInterrupts, delayedEI, EIcount = 1;
bool Unpaced = false;
void (*FrameHook)() = nullptr;
int StopAtPc = -1;
void (*StopAtPcHook)() = nullptr;
int Z80_Init() { return 0; }
void Z80_Reset() {}
void Z80_NMI() {}
void Z80_StoreFlags() {}
void Z80_RetrieveFlags() {}
void z80_Quit() {}
int Emulate() { return -1; }
void frameInterrupt() {}
int EmulateSetup() { return -1; }
void EmulateStep() {}
