// The Spectrum's side of the processor's bus: the page table (reads straight
// from the slot's page, stores through the memory write rule), the ports
// (machine/io), the fixed-address hooks of the Interface 1, Multiface and
// +3 ROMs around opcode fetches, and the trap opcodes of the media and
// peripherals, and the ULA's contention: a memory access, or an internal
// cycle with an address on the bus, in a slot the ULA shares (48K
// 0x4000-0x7FFF; 128K bank 5 and an odd bank at 0xC000; +3 banks 4-7, memory
// requests only) waits the model's delay for the frame T-state it starts
// at (machine/ulatiming.h), and on the 48K and 128K so does I/O to the ULA
// port or with a contended high byte. The delays come from a table by frame
// T-state; a slot the ULA leaves alone costs one bit test per access.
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
#include <vector>

class SpectrumBus {
  public:
    // The slots' pointers and write bounds from TheMemory, RealPageNumbers
    // and ScreenSelect; after anything that may page.
    // Also which slots are contended.
    void Remap();
    // The model's contention (48, 128 or 3) for frames of linesPerFrame
    // lines of cyclesPerLine T-states; before the first Remap.
    void SetTiming(int machine);

    // A contended slot's base carries the flags kContended (memory
    // requests) and kInternalContended (cycles without one) in its low bits,
    // which a page's address leaves clear: one load and one test tell an
    // access in a plain slot.
    Z80_INLINE uint8_t Read(uint16_t address, int& t) {
        const uint64_t a = address; // at full width the slot number needs no masking
        const uintptr_t base = mBase[a >> 14];
        if (Z80_UNLIKELY(base & kContended)) return ContendedRead(base, a, t);
        return *reinterpret_cast<const uint8_t*>(base + a);
    }
    Z80_INLINE uint8_t Fetch(uint16_t address, int& t) { return Read(address, t); }
    Z80_INLINE uint8_t Peek(uint16_t address) const {
        const uint64_t a = address;
        return *reinterpret_cast<const uint8_t*>((mBase[a >> 14] & ~kFlags) + a);
    }
    Z80_INLINE void Write(uint16_t address, uint8_t value, int& t) {
        const uint64_t a = address;
        uintptr_t base = mBase[a >> 14];
        if (Z80_UNLIKELY(base & kContended)) {
            t += DelayAt(t);
            mLastContended = value;
            base &= ~kFlags;
        }
        if (Z80_LIKELY(a >= mPlainFrom[a >> 14])) {
            *reinterpret_cast<uint8_t*>(base + a) = value;
        } else {
            // The display takes the store's T-state from the processor's
            // counter, which the processor writes back only before ports
            // and traps; setting it here changes nothing else.
            Tstates = t;
            WriteByte(address, value);
        }
    }
    // Each of the n T-states waits on its own.
    Z80_INLINE void Internal(uint16_t address, int n, int& t) const {
        if (Z80_UNLIKELY(mBase[address >> 14] & kInternalContended)) {
            for (int i = 0; i < n; ++i)
                t += DelayAt(t) + 1;
            t -= n;
        }
    }
    // The passes of a processor sitting on a HALT from t, at least one,
    // until t reaches limit: opcode fetches of the byte after the HALT
    // (next), 4 T-states each, which wait in a contended slot; how many.
    Z80_INLINE unsigned HaltPasses(uint16_t next, int limit, int& t) {
        if (Z80_UNLIKELY(mBase[next >> 14] & kContended)) {
            const HaltRun run = ContendedHaltPasses(next, limit, t);
            t = run.t;
            return run.passes;
        }
        const int passes = limit > t ? (limit - t + 3) / 4 : 1;
        t += 4 * passes;
        return static_cast<unsigned>(passes);
    }
    uint8_t In(uint16_t port, int& t);
    void Out(uint16_t port, uint8_t value, int& t);
    // The data bus during an acknowledge: nothing drives it.
    Z80_INLINE uint8_t Acknowledge(int&) const { return 0xFF; }

    // The hook addresses (0x0008, 0x0066, 0x0700, 0x1708) all have the bits
    // of kHookMask clear, so most fetches pass the test with one AND; the
    // careful body also looks at every fetch while page 2 is at 0x0000 (the
    // +3 disk hook) and at StopAtPc and WatchPc.
    static constexpr unsigned kHookMask = 0xE891;
    Z80_INLINE static constexpr bool IsHookAddress(unsigned pc) {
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

    // The wait states of a contended cycle starting at frame T-state t.
    Z80_INLINE int DelayAt(int t) const {
        const unsigned at = static_cast<unsigned>(t);
        return at < mDelayCount ? mDelay[at] : 0;
    }
    Z80_INLINE bool Contended(uint16_t address) const { return mBase[address >> 14] & kContended; }
    // The wait states of an I/O cycle at port starting at frame T-state t
    // (none on the +3).
    int IoDelay(uint16_t port, int t) const;
    // The byte the processor last read or wrote in contended memory.
    uint8_t LastContended() const { return mLastContended; }

  private:
    static constexpr uintptr_t kContended = 1, kInternalContended = 2, kFlags = 3;
    // The T-state after the passes and how many. (t goes in and out by
    // value: a reference into a call would make the processor's loop keep
    // its T-state counter in memory.)
    struct HaltRun {
        int t;
        unsigned passes;
    };
    HaltRun ContendedHaltPasses(uint16_t next, int limit, int t);
    Z80_INLINE uint8_t ContendedRead(uintptr_t base, uint64_t a, int& t) {
        t += DelayAt(t);
        return mLastContended = *reinterpret_cast<const uint8_t*>((base & ~kFlags) + a);
    }

    // For each slot, TheMemory[slot] - slot * 0x4000 as an integer, and the
    // slot's contention flags: byte a is at (mBase[a >> 14] & ~kFlags) + a.
    uintptr_t mBase[4] = {};
    // For each slot, the address from which on a store is the write rule's
    // plain case, where the byte simply takes the value: the slot's start
    // for RAM, the end of the attributes for the displayed RAM page, none
    // (0x10000) for ROM. Such stores are done here; all others go through
    // WriteByte.
    uint32_t mPlainFrom[4] = {0x10000, 0x10000, 0x10000, 0x10000};
    int mMachine = 48;
    bool mIoContended = true;
    // Wait states by frame T-state, a frame and some T-states past its end
    // (an instruction overrunning the last line) long.
    std::vector<uint8_t> mDelays;
    const uint8_t* mDelay = nullptr; // mDelays' bytes and count
    unsigned mDelayCount = 0;
    uint8_t mLastContended = 0xFF;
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
