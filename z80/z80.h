// The Z80 processor, as a template over the bus it is wired to.
//
// What is modelled: every documented and undocumented opcode (the DD/FD
// forms on IXH, IXL, IYH, IYL, SLL, the DD CB / FD CB forms that also load a
// register, ED holes as 8 T-state no-ops, IN (C) and OUT (C),0); all eight
// bits of F as the NMOS Z80 sets them, bits 5 and 3 included (BIT n,(HL)
// showing MEMPTR, BIT n,(IX+d) the address, SCF and CCF the Q register, the
// block instructions and the steps of their repeats, INI/IND/OUTI/OUTD and
// their repeats with the real H, P/V and C); MEMPTR (WZ) and Q; the
// T-states of every instruction, split into the bus cycles of the real chip
// (opcode fetch 4, memory 3, I/O 4 and the internal cycles with the address
// the chip puts on the bus), each bus call told the T-state at which its
// cycle starts; R counting every opcode fetch, prefixes and interrupt
// acknowledges included (7 bits, bit 7 only written by LD R,A); a DD or FD
// prefix before an opcode without an index form, or before another prefix,
// as a 4 T-state no-op with no interrupt before the opcode; HALT; EI setting
// both IFFs with no interrupt accepted before the next instruction; an
// accepted interrupt clearing both IFFs (and P/V when it follows LD A,I or
// LD A,R); IM 0 (running the RST the bus answers with), IM 1, IM 2; NMI.
//
// What is not: IM 0 with anything but an RST on the bus (taken as RST 38);
// the bus timing inside a cycle (the bus is told where each cycle starts).
// Validated by the per-instruction vectors, ZEXDOC and ZEXALL (67/67 each)
// and a comparison with libz80ex, in tests/unit/z80, zex and z80ref.
//
// The bus: a class with these members, all inlined into the loop (a bus for
// tests records every call with its T-state; the Spectrum's is in machine/):
//   uint8_t Fetch(uint16_t address, int& t);              // M1, 4 T-states
//   uint8_t Read(uint16_t address, int& t);               // 3
//   void Write(uint16_t address, uint8_t value, int& t);  // 3
//   uint8_t In(uint16_t port, int& t);                    // 4
//   void Out(uint16_t port, uint8_t value, int& t);       // 4
//   void Internal(uint16_t address, int n, int& t);       // n, address on the bus
//   uint8_t Acknowledge(int& t);                          // interrupt acknowledge (7)
//   uint8_t Peek(uint16_t address);                       // no cycle (HALT skip, NMI)
//   unsigned HaltPasses(uint16_t next, int limit, int& t); // optional: a HALT's
//                                                    // passes (fetches of next) up to limit
//   bool Hooked(unsigned pc, bool careful);               // the fetch at pc needs a look
//   void BeforeFetch(uint16_t pc);                        // ...before it (may change PC)
//   void AfterFetch(uint16_t pc);                         // ...and after it
//   void Trap(uint8_t op, int t);                         // ED FB..ED FF
//   int Deadline(int& t);                                 // t reached the limit
// t is the T-state at which the cycle starts; the processor adds the
// cycle's length after the call. A bus that delays the processor (memory
// contention) adds the wait states to t. I/O, hooks and traps are called
// with the registers written back to Processor::regs and t to
// Processor::t; the hooks and traps may change both. Deadline is the
// caller's schedule: when t has reached the limit of Run at an instruction
// boundary, it returns the next limit (and may take T-states off t, as when
// a new scan line starts), or kStop for Run to return.
//
// Nothing here knows a computer around the processor: the caller runs it up
// to a T-state (Run) and raises its interrupts (Interrupt, Nmi).
#pragma once

#include "z80/core.h"
#include "z80/decode_main.h"
#include "z80/opcodes.h"

namespace z80 {

inline constexpr int kStop = INT_MIN;

template <class Bus> class Processor {
  public:
    explicit Processor(Bus& bus) : bus(bus) {}

    Bus& bus;
    Registers regs{};
    int t = 0;           // T-states, counted from wherever the caller set it
    After after;         // what the instruction executed last means for an interrupt
    bool halted = false; // the instruction executed last was the unprefixed HALT

    // Runs instructions from an instruction boundary, at least one, until t
    // reaches limit at the end of one and the bus's Deadline says stop, or a
    // trap has run; with single, one instruction. The plain body (kCareful
    // false) asks the bus for hooks only at the addresses it names with
    // careful false. The careful body asks the bus before every fetch. Both
    // run the passes of a HALT up to limit at once (HaltPasses: each an
    // opcode fetch of the byte after it, counted into R, 4 T-states and the
    // bus's waits), unless the bus hooks the HALT's address.
    template <bool kCareful> void Run(int limit, bool single = false);

    // Whether a maskable interrupt requested now is accepted: IFF1 set and
    // the instruction executed last not EI.
    bool AcceptsInterrupt() const { return regs.IFF1 && !after.ei; }
    // The maskable interrupt, accepted (AcceptsInterrupt); afterHalt when
    // the processor sits on a HALT, which it leaves. Both IFFs are cleared;
    // the acknowledge counts into R. IM 0 runs the RST the bus answers with
    // (0xFF: RST 38, as IM 1); IM 2 jumps through the word at
    // I * 256 + that byte.
    void Interrupt(bool afterHalt);
    // The non-maskable interrupt: 11 T-states, to 0x0066; IFF1 is cleared,
    // IFF2 keeps it for RETN.
    void Nmi();
    // PC, I, R, IM and both IFFs to 0; the other registers keep their values.
    void Reset();

  private:
    Core<Bus> Local() { return Local(*this, bus); }
    static Core<Bus> Local(Processor& p, Bus& b) {
        return {b,
                p.regs,
                p.t,
                p.after,
                p.regs.PC,
                p.t,
                p.regs.F,
                0,
                p.regs.Q == p.regs.F ? 0u : 7u,
                p.after.ei ? 0u : 7u,
                p.after.ldAir ? 0u : 7u,
                false,
                p.halted};
    }
    // The processor and the bus that Run works on: this one and its bus,
    // or, for a bus that names the one processor wired to it (static
    // members Wired() and One(), both globals), those: at their fixed
    // addresses the registers and the bus need no host register to point
    // at them, which leaves two more to the instructions.
    static constexpr bool kWired = requires { Bus::Wired(); };
    Processor& Self() {
        if constexpr (kWired)
            return Bus::Wired();
        else
            return *this;
    }
    Bus& SelfBus() {
        if constexpr (kWired)
            return Bus::One();
        else
            return bus;
    }
};

// Whether an opcode after DD or FD is an instruction of the index page (its
// own code in the DD and FD dispatch); any other runs unprefixed.
constexpr bool IndexPage(int op) {
    return op == 0xCB || HasIndexForm(op);
}

// The passes of a processor sitting on a HALT from t, at least one, until t
// reaches limit: opcode fetches of the byte after the HALT (next), 4
// T-states each; how many. A bus that delays them (memory contention) counts
// them itself, with the same member.
template <class Bus> Z80_INLINE unsigned HaltPasses(Bus& bus, uint16_t next, int limit, int& t) {
    if constexpr (requires { bus.HaltPasses(next, limit, t); }) {
        return bus.HaltPasses(next, limit, t);
    } else {
        const int passes = limit > t ? (limit - t + 3) / 4 : 1;
        t += 4 * passes;
        return static_cast<unsigned>(passes);
    }
}

template <class Bus> void Processor<Bus>::Interrupt(bool afterHalt) {
    if (afterHalt) regs.PC = static_cast<uint16_t>(regs.PC + 1);
    halted = false;
    regs.IFF1 = regs.IFF2 = 0;
    if (after.ldAir) regs.F &= static_cast<uint8_t>(~kFlagV);
    after = {};
    Core<Bus> c = Local();
    ++c.fetches;
    const uint8_t data = bus.Acknowledge(c.t);
    c.t += 7;
    c.Push(c.pc);
    if (regs.IM == 2)
        c.pc = c.Read16(static_cast<uint16_t>(regs.I << 8 | data));
    else
        c.pc = static_cast<uint16_t>((data & 0xC7) == 0xC7 ? data & 0x38 : 0x38);
    regs.WZ = c.pc;
    c.Flush();
}

template <class Bus> void Processor<Bus>::Nmi() {
    after = {};
    Core<Bus> c = Local();
    regs.IFF1 = 0;
    // A halted processor sits on its HALT: return to the byte after it.
    if (bus.Peek(c.pc) == 0x76) c.pc = static_cast<uint16_t>(c.pc + 1);
    ++c.fetches;
    c.Internal(c.IR(), 5);
    c.Push(c.pc);
    c.pc = 0x0066;
    regs.WZ = c.pc;
    halted = false;
    c.Flush();
}

template <class Bus> void Processor<Bus>::Reset() {
    regs.PC = 0;
    regs.I = 0;
    regs.R = 0;
    regs.IM = 0;
    regs.IFF1 = 0;
    regs.IFF2 = 0;
}

template <class Bus>
template <bool kCareful>
__attribute__((noinline)) void Processor<Bus>::Run(int limit, bool single) {
    using C = Core<Bus>;
    // One table per opcode page; the prefixes dispatch on the next byte. The
    // DD and FD pages send an opcode without an index form to the unprefixed
    // code (the prefix was its 4 T-state no-op).
#define Z80_MAIN_ADDRESS(n)                                                                        \
    (n) == 0xCB   ? &&prefix_cb                                                                    \
    : (n) == 0xDD ? &&prefix_dd                                                                    \
    : (n) == 0xED ? &&prefix_ed                                                                    \
    : (n) == 0xFD ? &&prefix_fd                                                                    \
                  : &&op_##n
#define Z80_MAIN_ENTRY(n) Z80_MAIN_ADDRESS(n),
#define Z80_CB_ENTRY(n) &&cb_##n,
#define Z80_ED_ENTRY(n) &&ed_##n,
#define Z80_DD_ENTRY(n) IndexPage(n) ? &&dd_##n : Z80_MAIN_ADDRESS(n),
#define Z80_FD_ENTRY(n) IndexPage(n) ? &&fd_##n : Z80_MAIN_ADDRESS(n),
    static void* const kDispatch[256] = {Z80_OPCODES(Z80_MAIN_ENTRY)};
    static void* const kDispatchCB[256] = {Z80_OPCODES(Z80_CB_ENTRY)};
    static void* const kDispatchED[256] = {Z80_OPCODES(Z80_ED_ENTRY)};
    static void* const kDispatchDD[256] = {Z80_OPCODES(Z80_DD_ENTRY)};
    static void* const kDispatchFD[256] = {Z80_OPCODES(Z80_FD_ENTRY)};
#undef Z80_MAIN_ADDRESS
#undef Z80_MAIN_ENTRY
#undef Z80_CB_ENTRY
#undef Z80_ED_ENTRY
#undef Z80_DD_ENTRY
#undef Z80_FD_ENTRY
    Processor& self = Self();
    C c = Local(self, SelfBus());
    C::passEnd = INT_MIN; // the first pass looks
    unsigned op;
    if (!c.halted) goto enter; // else the HALT's passes first
    for (;;) {
    pass:
        __attribute__((unused));
        if (Z80_UNLIKELY(c.t >= C::passEnd)) {
            if (c.leave) break;
            if (c.halted && (single || c.t < limit) && !c.bus.Hooked(c.pc, kCareful) &&
                c.bus.Peek(c.pc) == 0x76) {
                // Sitting on a HALT: its passes up to the limit at once (one
                // when single), each an opcode fetch of the byte after it.
                int at = c.t; // a copy, as for the ports (z80/core.h)
                c.fetches += HaltPasses(c.bus, static_cast<uint16_t>(c.pc + 1),
                                        single ? c.t + 1 : limit, at);
                c.t = at;
                if (single) break;
            }
            if (c.t >= limit) {
                limit = c.bus.Deadline(c.t);
                if (limit == kStop) break;
            }
        enter:
            c.halted = false;
            C::passEnd = limit;
        }
        {
            const unsigned pc = c.pc;
            if (Z80_UNLIKELY(c.bus.Hooked(pc, kCareful))) {
                c.Flush();
                c.bus.BeforeFetch(static_cast<uint16_t>(pc));
                c.Reload();
                const uint16_t at = c.pc;
                op = c.FetchOpcode();
                c.bus.AfterFetch(at);
            } else {
                op = c.FetchOpcode();
            }
        }
        goto* kDispatch[op];
    prefix_cb:
        op = c.FetchOpcode();
        goto* kDispatchCB[op];
    prefix_ed:
        op = c.FetchOpcode();
        goto* kDispatchED[op];
    prefix_dd:
        op = c.FetchOpcode();
        goto* kDispatchDD[op];
    prefix_fd:
        op = c.FetchOpcode();
        goto* kDispatchFD[op];
// The end of an unprefixed or CB instruction. The plain body goes on to the
// next one from here, so that each has a dispatch of its own (which the host
// predicts far better than one shared dispatch); whatever needs a look
// (the limit, a hook address) goes back to the top of the pass.
#define Z80_NEXT                                                                                   \
    if constexpr (kCareful) {                                                                      \
        goto executed;                                                                             \
    } else {                                                                                       \
        if (Z80_UNLIKELY(c.t >= C::passEnd || c.bus.Hooked(c.pc, false))) goto pass;               \
        op = c.FetchOpcode();                                                                      \
        goto* kDispatch[op];                                                                       \
    }
// The ED, DD and FD pages share the dispatch at the top of the pass: their
// own made the body larger and no faster (the CB page, a tenth of the
// instructions of the ROM's arithmetic, gains from its own).
#define Z80_LABEL_CASES(n)                                                                         \
    op_##n : Exec<kHL, (n)>(c);                                                                    \
    Z80_NEXT                                                                                       \
    cb_##n : CbOp<(n)>(c);                                                                         \
    Z80_NEXT                                                                                       \
    ed_##n : EdOp<(n)>(c);                                                                         \
    goto executed;                                                                                 \
    dd_##n : if constexpr (IndexPage(n)) Exec<kIX, (n)>(c);                                        \
    goto executed;                                                                                 \
    fd_##n : if constexpr (IndexPage(n)) Exec<kIY, (n)>(c);                                        \
    goto executed;
        Z80_OPCODES(Z80_LABEL_CASES)
#undef Z80_LABEL_CASES
#undef Z80_NEXT
    executed:
        __attribute__((unused));
        if constexpr (kCareful) {
            if (single) break;
        }
    }
    c.Flush();
    self.halted = c.halted;
}

} // namespace z80
