// The Spectrum's side of the processor's bus: the page table (reads straight
// from the slot's page, stores through the memory write rule), the ports
// (machine/io), the fixed-address hooks of the Interface 1, Multiface and
// +3 ROMs around opcode fetches, and the trap opcodes of the media and
// peripherals. No memory or I/O contention: every cycle takes its
// processor length.
//
// Included by the execution loop (machine/loop.cpp) and by tests that drive
// the machine's processor; the rest of the program sees only machine/cpu.h.
//
// Threads: emulation thread only.
#pragma once

#include "machine/cpu.h"
#include "machine/mem.h"
#include "z80/z80.h"

#include <cstdint>

class SpectrumBus {
  public:
    // The slots' pointers and write bounds from TheMemory, RealPageNumbers
    // and ScreenSelect; after anything that may page.
    void Remap();

    Z80_INLINE uint8_t Read(uint16_t address, int&) const { return Peek(address); }
    Z80_INLINE uint8_t Fetch(uint16_t address, int&) const { return Peek(address); }
    Z80_INLINE uint8_t Peek(uint16_t address) const {
        const uint64_t a = address; // at full width the slot number needs no masking
        return *reinterpret_cast<const uint8_t*>(mBase[a >> 14] + a);
    }
    Z80_INLINE void Write(uint16_t address, uint8_t value, int&) const {
        const uint64_t a = address;
        if (Z80_LIKELY(a >= mPlainFrom[a >> 14]))
            *reinterpret_cast<uint8_t*>(mBase[a >> 14] + a) = value;
        else
            WriteByte(address, value);
    }
    Z80_INLINE void Internal(uint16_t, int, int&) const {}
    uint8_t In(uint16_t port, int& t);
    void Out(uint16_t port, uint8_t value, int& t);
    // The data bus during an acknowledge: nothing drives it.
    Z80_INLINE uint8_t Acknowledge(int&) const { return 0xFF; }

    // The hook addresses (0x0008, 0x0066, 0x0700, 0x1708) all have the bits
    // of kHookMask clear, so most fetches pass the test with one AND; the
    // careful body also looks at every fetch while page 2 is at 0x0000 (the
    // +3 disk hook) and at StopAtPc and WatchPc.
    static constexpr unsigned kHookMask = 0xE891;
    static constexpr bool IsHookAddress(unsigned pc) {
        return pc == 0x0008 || pc == 0x0066 || pc == 0x0700 || pc == 0x1708;
    }
    Z80_INLINE bool Hooked(unsigned pc, bool careful) const {
        return ((pc & kHookMask) == 0 && IsHookAddress(pc)) ||
               (careful && (RealPageNumbers[0] == 2 || static_cast<int>(pc) == StopAtPc ||
                            static_cast<int>(pc) == WatchPc));
    }
    void BeforeFetch(uint16_t pc);
    void AfterFetch(uint16_t pc);
    // The machine's one processor and its bus (TheCpu, TheBus), so that the
    // processor's loop addresses them as fixed places (z80/z80.h, Run).
    static z80::Processor<SpectrumBus>& Wired();
    static SpectrumBus& One();
    void Trap(uint8_t op, int t);
    // The processor has reached the limit it was given, the earliest event
    // of the schedule (machine/schedule.h): the loop makes it happen.
    Z80_INLINE int Deadline(int&) const { return z80::kStop; }

  private:
    // For each slot, TheMemory[slot] - slot * 0x4000 as an integer: byte a
    // is at mBase[a >> 14] + a.
    uintptr_t mBase[4] = {};
    // For each slot, the address from which on a store is the write rule's
    // plain case, where the byte simply takes the value: the slot's start
    // for RAM, the end of the attributes for the displayed RAM page, none
    // (0x10000) for ROM. Such stores are done here; all others go through
    // WriteByte.
    uint32_t mPlainFrom[4] = {0x10000, 0x10000, 0x10000, 0x10000};
};

using SpectrumCpu = z80::Processor<SpectrumBus>;
extern SpectrumBus TheBus;
extern SpectrumCpu TheCpu;

inline SpectrumCpu& SpectrumBus::Wired() {
    return TheCpu;
}
inline SpectrumBus& SpectrumBus::One() {
    return TheBus;
}
