// The execution loop: the processor run up to the earliest event of the
// schedule (machine/schedule.h), which then happens: the frame work at the
// frame end (the beam's frame end, events, flashing, showing the frame, the
// wait for the frame timer), /INT
// held from the frame start; and the Spectrum's bus: the hooks around
// opcode fetches, the ports and the traps.
//
// The processor has two bodies: a plain one for speed, and a careful one
// that also looks at StopAtPc and the +3's slot 0 before every fetch, and
// takes a pending EI's steps. Each run to an event is in the body it needs;
// while /INT is held the loop steps one instruction at a time, looking at
// the interrupt at every boundary.
#include "core/util.h"
#include "machine/bus.h"
#include "machine/devices.h"
#include "machine/host.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/schedule.h"
#include "machine/screen.h"

#include <cassert>

SpectrumBus TheBus;
SpectrumCpu TheCpu{TheBus};
z80::Registers& Cpu = TheCpu.regs;
int& Tstates = TheCpu.t;

int linesPerFrame = 312, cyclesPerLine, cyclesPerFrame, refreshInterval, nInterrupts;
bool Unpaced = false;
void (*FrameHook)() = nullptr;
void (*FrameEndTap)(uint32_t) = nullptr;
int StopAtPc = -1;
void (*StopAtPcHook)() = nullptr;
int WatchPc = -1;
void (*WatchPcHook)() = nullptr;
MachineDevices machineDevices;

// --- the bus ----------------------------------------------------------------

void SpectrumBus::Remap() {
    for (int slot = 0; slot < 4; ++slot) {
        const uintptr_t memory = reinterpret_cast<uintptr_t>(TheMemory[slot]);
        // Pages come from calloc: their low bits are free for the flags.
        assert((memory & kFlags) == 0);
        mBase[slot] = memory - static_cast<uintptr_t>(slot) * 0x4000;
        const int page = RealPageNumbers[slot];
        const uint32_t start = static_cast<uint32_t>(slot) * 0x4000;
        mPlainFrom[slot] = page < 4 ? 0x10000 : page == ScreenSelect ? start + 0x1B00 : start;
        // The pages the ULA shares: bank 5 on the 48K, the odd banks on the
        // 128K, banks 4 to 7 on the +3 (pages 4..11 are banks 0..7); the +3
        // delays memory requests only.
        const int bank = page - 4;
        const bool shared = bank < 0          ? false
                            : mMachine == 48  ? bank == 5
                            : mMachine == 128 ? (bank & 1) != 0
                                              : bank >= 4;
        if (shared) mBase[slot] |= mMachine == 3 ? kContended : kContended | kInternalContended;
    }
}

// The ports see the T-state of the cycle after its waits (Tstates), for the
// sound's clock and the floating bus.
uint8_t SpectrumBus::In(uint16_t port, int& t) {
    t += IoDelay(port, t);
    Tstates = t;
    const uint8_t value = InByte(port);
    Remap(); // the Multiface ports page
    return value;
}

void SpectrumBus::Out(uint16_t port, uint8_t value, int& t) {
    t += IoDelay(port, t);
    Tstates = t;
    OutByte(port, value);
    Remap();
}

// The hooks before the fetch, on Cpu.PC: StopAtPc, the +3 disk hook (which
// may move PC), the Interface 1 and Multiface ROMs paging in.
void SpectrumBus::BeforeFetch(uint16_t pc) {
    if (pc == WatchPc && WatchPcHook) WatchPcHook();
    if (pc == StopAtPc && StopAtPcHook) {
        StopAtPcHook();
        pc = Cpu.PC;
    }
    const ZXConfig& conf = *ZXConfig::smpConf;
    if (conf.machine == 3) {
        if (RealPageNumbers[0] == 2) RunDeviceHook(machineDevices.diskHook);
    } else if (RealPageNumbers[0] == BasicRom) {
        if ((pc == 0x0008 || pc == 0x1708) && conf.if1)
            PageIn(0, 2);
        else if (pc == 0x0066 && conf.mf128)
            PageIn(0, 3);
    }
    Remap();
}

// The opcode at 0x0700 of the Interface 1 ROM still executes; then BASIC
// comes back.
void SpectrumBus::AfterFetch(uint16_t pc) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    if (pc == 0x0700 && conf.machine != 3 && RealPageNumbers[0] == 2 && conf.if1) {
        PageIn(0, BasicRom);
        Remap();
    }
}

void SpectrumBus::Trap(uint8_t op, int) {
    if (op >= 0xFB) RunDeviceHook(machineDevices.trap[op - 0xFB]);
    Remap();
}

// --- the processor's life -----------------------------------------------------

int Z80_Init() {
    Cpu.F = 0;
    Z80_Reset();
    return 0;
}

void Z80_Reset() {
    // The other registers, the flags and the loop's counters survive a reset.
    TheCpu.Reset();
    RunDeviceHook(machineDevices.reset);
    InitPages();
    Last0x7FFD = 0;
    Last0x1FFD = 0;
    Last0xFFFD = 0;
    if (ScreenSelect != 9) {
        ScreenSelect = 9;
        ForceScreenRefresh();
    }
    if (ZXConfig::smpConf->machine != 48) {
        for (int reg = 0; reg < 16; ++reg) {
            OutByte(0xFFFD, static_cast<uint8_t>(reg));
            OutByte(0xBFFD, 0);
        }
    }
}

bool EiPending() {
    return TheCpu.after.ei;
}

bool CpuHalted() {
    return TheCpu.halted;
}

void SetInterruptState(bool eiPending, bool halted) {
    TheCpu.after = {};
    TheCpu.after.ei = eiPending;
    TheCpu.halted = halted;
}

void Z80_NMI() {
    TheBus.Remap();
    TheCpu.Nmi();
}

// --- the loop -------------------------------------------------------------------

namespace {

// The maskable interrupt: /INT is held from the start of the frame (the end
// of the frame work, frame T-state 0) for intLength T-states, and the
// processor takes it at any instruction boundary in that time where it
// accepts one (so a handler that enables interrupts early is entered again).
int intLength = 32;
bool intHeld = false;
// The frame T-state at which the loop started (EmulateSetup), for TstatesRun.
int loopStart = 0;
// The model whose frame the loop runs.
int loopModel = 0;

// The frame, the interrupt, the contention and the pacing of the model.
void ApplyModelTiming() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    loopModel = conf.machine;
    BasicRom = conf.machine == 48 ? 0 : conf.machine == 128 ? 1 : 3;
    // `cycles` 0: the model's own frame.
    linesPerFrame = ModelLinesPerFrame(conf.machine);
    cyclesPerLine = (conf.cycles ? conf.cycles : ModelFrameTstates(conf.machine)) / linesPerFrame;
    cyclesPerFrame = linesPerFrame * cyclesPerLine;
    intLength = conf.machine == 128 ? 36 : 32;
    TheBus.SetTiming(conf.machine);
    TheBus.Remap();
    if (machineDevices.startPacing)
        machineDevices.startPacing(conf.machine, cyclesPerFrame, conf.ms);
}

__attribute__((noinline, cold)) void FrameWork() {
    ++nInterrupts;
    // The beam ends the frame before anything of the next one changes the screen.
    FrameEnd();
    RunDeviceHook(machineDevices.checkSignals);
    // A snapshot, reset or NMI from the events moves PC off the HALT.
    const uint16_t pcBefore = Cpu.PC;
    CheckEvents();
    // A model switch (a command, a snapshot) brings that model's frame.
    if (ZXConfig::smpConf->machine != loopModel) ApplyModelTiming();
    if (FrameEndTap) FrameEndTap(uint32_t(cyclesPerFrame));
    if (FrameHook) FrameHook();
    // The ULA changes the FLASH phase every 16 frames.
    if (nInterrupts % 16 == 0) DoFlashing();
    if (nInterrupts % refreshInterval == 0) ShowFrame();
    // The tape deck's frame: with a loader listening to it, no wait.
    const bool fastLoading = machineDevices.tapeFrame && machineDevices.tapeFrame();
    if (!Unpaced && !fastLoading) RunDeviceHook(machineDevices.waitForFrame);
    if (Cpu.PC != pcBefore || ReadByte(Cpu.PC) != 0x76) TheCpu.halted = false;
}

// The frame's own events, from its start.
void PostFrameEvents() {
    TheSchedule.Post(0, Event::InterruptStart);
    TheSchedule.Post(intLength, Event::InterruptEnd);
    TheSchedule.Post(cyclesPerFrame, Event::FrameEnd);
}

// Makes the earliest event happen (it is due); true when it ended the
// frame's /INT, which ends a pass of RunFrame.
bool Happen() {
    const Schedule::Entry entry = TheSchedule.Take();
    switch (entry.event) {
    case Event::FrameEnd:
        // The new frame starts where the old one ended.
        Tstates -= cyclesPerFrame;
        TheSchedule.StartFrame(cyclesPerFrame);
        FrameWork();
        PostFrameEvents();
        break;
    case Event::InterruptStart: intHeld = true; break;
    case Event::InterruptEnd: intHeld = false; return true;
    }
    TheBus.Remap();
    return false;
}

bool Careful() {
    return (StopAtPc >= 0 && StopAtPcHook) || (WatchPc >= 0 && WatchPcHook) ||
           ZXConfig::smpConf->machine == 3;
}

// One instruction, or the interrupt and the handler's first instruction.
void StepOne() {
    if (intHeld && TheCpu.AcceptsInterrupt()) TheCpu.Interrupt(TheCpu.halted);
    TheCpu.Run<true>(TheSchedule.Next(), true);
}

// Up to the frame end, its work and the instructions while /INT is held.
// The processor runs to the earliest event itself, or returns earlier after
// a trap.
void RunFrame() {
    TheBus.Remap();
    for (;;) {
        while (Tstates >= TheSchedule.Next())
            if (Happen()) return;
        if (intHeld)
            StepOne();
        else if (Careful())
            TheCpu.Run<true>(TheSchedule.Next());
        else
            TheCpu.Run<false>(TheSchedule.Next());
    }
}

} // namespace

void SetFrameTstate(int t) {
    Tstates = t;
    intHeld = false;
    TheSchedule.Clear();
    TheSchedule.Post(cyclesPerFrame, Event::FrameEnd);
}

int64_t TstatesRun() {
    return int64_t{nInterrupts} * cyclesPerFrame + Tstates - loopStart;
}

int EmulateSetup() {
    ApplyModelTiming();
    // The modulo of the frame work needs at least 1.
    refreshInterval = ZXConfig::smpConf->refresh < 1 ? 1 : ZXConfig::smpConf->refresh;
    loopStart = cyclesPerFrame - cyclesPerLine;
    SetFrameTstate(loopStart);
    return 0;
}

void EmulateStep() {
    while (Tstates >= TheSchedule.Next())
        Happen();
    TheBus.Remap();
    StepOne();
}

bool InterruptHeld() {
    return intHeld && Tstates < intLength;
}

void EmulateFrames(int frames) {
    for (int n = 0; n < frames; ++n)
        RunFrame();
}

int Emulate() {
    const int status = EmulateSetup();
    if (status < 0) return status;
    for (;;)
        RunFrame();
}
