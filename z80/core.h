// Building blocks of the instruction decoders: the bus cycles (opcode fetch,
// memory read and write, I/O, internal cycles) with their T-states, register
// selection by opcode field, conditions, and the flag-setting operations
// (ALU group, INC/DEC, 16-bit arithmetic, rotates and shifts, BIT). Every
// decoder is built from these, so each operation is defined once and
// instantiated per register, per opcode and per bus at compile time.
//
// Each bus call gets the T-state at which its cycle starts; the cycle's
// length is added here after the call (memory 3, I/O 4, opcode fetch 4,
// internal cycles as named), so a bus that ignores the T-state compiles to
// one addition per instruction.
#pragma once

#include "z80/flags.h"
#include "z80/registers.h"

#include <climits>
#include <cstdint>

#define Z80_INLINE inline __attribute__((always_inline))
#define Z80_LIKELY(x) __builtin_expect(!!(x), 1)
#define Z80_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace z80 {

// What the instruction executed last means for an interrupt: none is
// accepted straight after EI; one accepted straight after LD A,I or LD A,R
// leaves P/V reset (the NMOS chip's reading of IFF2 in the same cycle).
struct After {
    bool ei = false;
    bool ldAir = false;
};

// The processor state that changes on every instruction, held in locals of
// the execution loop (host registers, once everything is inlined) instead of
// in the register object: PC, the T-state counter, F and the fetches not yet
// counted into R. The decoders work on it; Flush writes it back before the
// bus may look at the registers (ports, traps, hooks) and Reload takes it
// back afterwards.
template <class Bus> struct Core {
    Bus& bus;
    Registers& r;
    int& clock; // the processor's T-state counter, current after Flush
    After& after;
    uint16_t pc;
    int t;
    unsigned f;       // F
    unsigned fetches; // opcode fetches not yet counted into the 7 bits of R
    unsigned qAt;     // fetches when an instruction last set the flags (Q)
    unsigned eiAt;    // fetches at the end of the last EI
    unsigned irAt;    // fetches at the end of the last LD A,I or LD A,R
    bool leave;       // the loop returns to its caller at the next pass
    bool halted;      // the instruction executed last was the unprefixed HALT

    // The loop looks between two passes when t >= passEnd. Anything that
    // needs its attention before the next pass (a pending EI, a HALT, a trap)
    // sets passEnd to INT_MIN. (Static rather than a member: it is only
    // compared, and so leaves a host register to the rest.)
    static inline int passEnd = INT_MIN;
    static void Attention() { passEnd = INT_MIN; }

    Z80_INLINE void FoldRefresh() {
        r.R = static_cast<uint8_t>((r.R & 0x80) | ((r.R + fetches) & 0x7F));
        qAt -= fetches;
        eiAt -= fetches;
        irAt -= fetches;
        fetches = 0;
    }
    Z80_INLINE void Flush() {
        clock = t;
        r.PC = pc;
        r.F = static_cast<uint8_t>(f);
        r.Q = qAt == fetches ? r.F : 0;
        after.ei = eiAt == fetches;
        after.ldAir = irAt == fetches;
        FoldRefresh();
    }
    Z80_INLINE void Reload() {
        t = clock;
        pc = r.PC;
        f = r.F;
        qAt = r.Q == f ? fetches : fetches + 7;
        eiAt = after.ei ? fetches : fetches + 7;
        irAt = after.ldAir ? fetches : fetches + 7;
    }
    // F as an instruction that sets the flags leaves it.
    Z80_INLINE void SetF(unsigned value) {
        f = value;
        qAt = fetches;
    }
    // Q at an instruction whose opcode was fetched last (SCF, CCF).
    Z80_INLINE unsigned Q() const { return qAt + 1 == fetches ? f : 0; }

    // The refresh address the processor puts on the bus: I and R.
    Z80_INLINE uint16_t IR() const {
        return static_cast<uint16_t>(r.I << 8 | ((r.R & 0x80) | ((r.R + fetches) & 0x7F)));
    }

    // --- bus cycles ---------------------------------------------------------

    // M1: the opcode byte at PC, counted into R.
    Z80_INLINE uint8_t FetchOpcode() {
        const uint16_t at = pc;
        pc = static_cast<uint16_t>(at + 1);
        ++fetches;
        const uint8_t op = bus.Fetch(at, t);
        t += 4;
        return op;
    }
    Z80_INLINE uint8_t Read(uint16_t address) {
        const uint8_t v = bus.Read(address, t);
        t += 3;
        return v;
    }
    Z80_INLINE void Write(uint16_t address, uint8_t value) {
        bus.Write(address, value, t);
        t += 3;
    }
    // n T-states in which the processor works with address on the bus.
    Z80_INLINE void Internal(uint16_t address, int n) {
        bus.Internal(address, n, t);
        t += n;
    }
    // An operand byte at PC (no refresh count).
    Z80_INLINE uint8_t Fetch8() {
        const uint16_t at = pc;
        pc = static_cast<uint16_t>(at + 1);
        return Read(at);
    }
    Z80_INLINE uint16_t Fetch16() {
        const uint8_t low = Fetch8();
        return static_cast<uint16_t>(low | Fetch8() << 8);
    }
    // Little-endian words, the low byte first; the address wraps at 0xFFFF.
    Z80_INLINE uint16_t Read16(uint16_t address) {
        const uint8_t low = Read(address);
        return static_cast<uint16_t>(low | Read(static_cast<uint16_t>(address + 1)) << 8);
    }
    Z80_INLINE void Write16(uint16_t address, uint16_t value) {
        Write(address, static_cast<uint8_t>(value));
        Write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
    }
    // The high byte is pushed first.
    Z80_INLINE void Push(uint16_t value) {
        r.SP = static_cast<uint16_t>(r.SP - 1);
        Write(r.SP, static_cast<uint8_t>(value >> 8));
        r.SP = static_cast<uint16_t>(r.SP - 1);
        Write(r.SP, static_cast<uint8_t>(value));
    }
    Z80_INLINE uint16_t Pop() {
        const uint16_t value = Read16(r.SP);
        r.SP = static_cast<uint16_t>(r.SP + 2);
        return value;
    }
    // The ports, with the loop's state written back first (the bus may look).
    // The bus gets a copy of t: were t's own address passed to a call the
    // compiler does not inline, the loop would keep all of this in memory.
    Z80_INLINE uint8_t In(uint16_t port) {
        Flush();
        int at = t;
        const uint8_t v = bus.In(port, at);
        t = at + 4;
        return v;
    }
    Z80_INLINE void Out(uint16_t port, uint8_t value) {
        Flush();
        int at = t;
        bus.Out(port, value, at);
        t = at + 4;
    }
};

// --- registers by opcode field ------------------------------------------

// A register pair read on its own. The compiler would otherwise read two
// neighbouring pairs (BC and DE in EXX, DE and HL in EX DE,HL, in the block
// steps) as one wider word, which the host cannot take from the two
// narrower stores that wrote them: it waits for both to reach the cache,
// some ten cycles each time.
Z80_INLINE uint16_t Alone(uint16_t v) {
    asm("" : "+r"(v));
    return v;
}

// Which register stands in for HL: 0 HL itself, 1 IX (DD), 2 IY (FD).
enum : int { kHL = 0, kIX = 1, kIY = 2 };

template <int XY> Z80_INLINE uint16_t& PairHL(Registers& r) {
    if constexpr (XY == kHL)
        return r.HL;
    else if constexpr (XY == kIX)
        return r.IX;
    else
        return r.IY;
}

// The pair of field value p (0 BC, 1 DE, 2 HL/IX/IY, 3 SP).
template <int XY, int p> Z80_INLINE uint16_t& Pair(Registers& r) {
    if constexpr (p == 0)
        return r.BC;
    else if constexpr (p == 1)
        return r.DE;
    else if constexpr (p == 2)
        return PairHL<XY>(r);
    else
        return r.SP;
}

// The 8-bit register of field value n (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A);
// with an index prefix H and L are the halves of the index register. B..L
// are written as their whole pair (see z80/registers.h).
template <int XY, int n> Z80_INLINE uint8_t Get8(const Registers& r) {
    static_assert(n >= 0 && n <= 7 && n != 6, "(HL) is not a register");
    if constexpr (n == 7) {
        return r.A;
    } else {
        const uint16_t pair = Pair<XY, n / 2>(const_cast<Registers&>(r));
        return static_cast<uint8_t>(n & 1 ? pair : pair >> 8);
    }
}
template <int XY, int n> Z80_INLINE void Set8(Registers& r, uint8_t v) {
    static_assert(n >= 0 && n <= 7 && n != 6, "(HL) is not a register");
    if constexpr (n == 7) {
        r.A = v;
    } else {
        uint16_t& pair = Pair<XY, n / 2>(r);
        pair = n & 1 ? static_cast<uint16_t>((pair & 0xFF00) | v)
                     : static_cast<uint16_t>((pair & 0x00FF) | v << 8);
    }
}

// Condition of field value cc: NZ, Z, NC, C, PO, PE, P, M.
template <int cc, class C> Z80_INLINE bool Condition(const C& c) {
    constexpr unsigned kBits[4] = {kFlagZ, kFlagC, kFlagV, kFlagS};
    const bool set = c.f & kBits[cc >> 1];
    return (cc & 1) ? set : !set;
}

// --- flag-setting operations --------------------------------------------
// Each sets F as the NMOS Z80 sets it for the operation, bits 5 and 3
// included.

// The ALU group, field value op: ADD, ADC, SUB, SBC, AND, XOR, OR, CP of A
// and y. Arithmetic at 16-bit width: bit 8 of the result is the carry; H,
// P/V and C come from the carries (carryTbl).
template <int op, class C> Z80_INLINE void Alu(C& c, uint8_t y) {
    const unsigned x = c.r.A;
    if constexpr (op == 0 || op == 1) {
        const unsigned w = x + y + (op == 1 ? (c.f & kFlagC) : 0u);
        c.r.A = static_cast<uint8_t>(w);
        c.SetF(szTbl[w & 0xFF] | carryTbl[Carries8(x, y, w)]);
    } else if constexpr (op == 2 || op == 3 || op == 7) {
        const unsigned w = x - y - (op == 3 ? (c.f & kFlagC) : 0u);
        if constexpr (op != 7) {
            c.r.A = static_cast<uint8_t>(w);
            c.SetF(szTbl[w & 0xFF] | carryTbl[Carries8(x, y, w)] | kFlagN);
        } else { // CP: bits 5 and 3 from the operand
            c.SetF((szTbl[w & 0xFF] & ~(kFlag5 | kFlag3)) | (y & (kFlag5 | kFlag3)) |
                   carryTbl[Carries8(x, y, w)] | kFlagN);
        }
    } else if constexpr (op == 4) {
        c.r.A = static_cast<uint8_t>(x & y);
        c.SetF(szpTbl[c.r.A] | kFlagH);
    } else if constexpr (op == 5) {
        c.r.A = static_cast<uint8_t>(x ^ y);
        c.SetF(szpTbl[c.r.A]);
    } else {
        c.r.A = static_cast<uint8_t>(x | y);
        c.SetF(szpTbl[c.r.A]);
    }
}

// INC and DEC of a byte: C is kept.
template <class C> Z80_INLINE uint8_t Inc8(C& c, uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value + 1);
    c.SetF((c.f & kFlagC) | incTbl[r]);
    return r;
}
template <class C> Z80_INLINE uint8_t Dec8(C& c, uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value - 1);
    c.SetF((c.f & kFlagC) | decTbl[r]);
    return r;
}

// ADD HL,rr (and IX, IY): H from bit 11, N = 0, C from bit 16, bits 5 and 3
// from the high byte; S, Z and P/V keep their values. MEMPTR = HL + 1.
template <class C> Z80_INLINE uint16_t Add16(C& c, uint16_t x, uint16_t y) {
    const uint32_t w = static_cast<uint32_t>(x) + y;
    c.r.WZ = static_cast<uint16_t>(x + 1);
    c.SetF((c.f & (kFlagS | kFlagZ | kFlagV)) | (carryTbl[Carries16(x, y, w)] & (kFlagH | kFlagC)) |
           ((w >> 8) & (kFlag5 | kFlag3)));
    return static_cast<uint16_t>(w);
}
// ADC HL,rr and SBC HL,rr at 32-bit width: S from bit 15, Z of the 16 bits.
template <class C> Z80_INLINE void Adc16(C& c, uint16_t y) {
    const uint32_t x = c.r.HL;
    const uint32_t w = x + y + (c.f & kFlagC);
    c.r.HL = static_cast<uint16_t>(w);
    c.r.WZ = static_cast<uint16_t>(x + 1);
    c.SetF(((w >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((w & 0xFFFF) == 0 ? kFlagZ : 0) |
           carryTbl[Carries16(x, y, w)]);
}
template <class C> Z80_INLINE void Sbc16(C& c, uint16_t y) {
    const uint32_t x = c.r.HL;
    const uint32_t w = x - y - (c.f & kFlagC);
    c.r.HL = static_cast<uint16_t>(w);
    c.r.WZ = static_cast<uint16_t>(x + 1);
    c.SetF(((w >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((w & 0xFFFF) == 0 ? kFlagZ : 0) |
           carryTbl[Carries16(x, y, w)] | kFlagN);
}

// The CB rotates and shifts, field value op: RLC, RRC, RL, RR, SLA, SRA,
// SLL, SRL. S, Z from the result, H = 0, P/V = parity, N = 0, C as shifted out.
template <int op, class C> Z80_INLINE uint8_t Rotate(C& c, uint8_t v) {
    const unsigned oldCarry = c.f & kFlagC;
    unsigned r, carry;
    if constexpr (op == 0) {
        carry = v >> 7;
        r = (v << 1) | carry;
    } else if constexpr (op == 1) {
        carry = v & 1;
        r = (v >> 1) | (carry << 7);
    } else if constexpr (op == 2) {
        carry = v >> 7;
        r = (v << 1) | oldCarry;
    } else if constexpr (op == 3) {
        carry = v & 1;
        r = (v >> 1) | (oldCarry << 7);
    } else if constexpr (op == 4) {
        carry = v >> 7;
        r = v << 1;
    } else if constexpr (op == 5) {
        carry = v & 1;
        r = (v >> 1) | (v & 0x80);
    } else if constexpr (op == 6) {
        carry = v >> 7;
        r = (v << 1) | 1;
    } else {
        carry = v & 1;
        r = v >> 1;
    }
    const uint8_t result = static_cast<uint8_t>(r);
    c.SetF(szpTbl[result] | carry);
    return result;
}

// BIT b: Z and P/V = the bit is 0, S = bit 7 tested and set, H = 1, N = 0,
// C kept; bits 5 and 3 from `shown`: the register tested, the high byte of
// MEMPTR for (HL), of the address for (IX+d).
template <int b, class C> Z80_INLINE void Bit(C& c, uint8_t v, unsigned shown) {
    const unsigned bit = v & (1u << b);
    c.SetF((c.f & kFlagC) | kFlagH | (bit ? 0 : kFlagZ | kFlagV) | (bit & kFlagS) |
           (shown & (kFlag5 | kFlag3)));
}

// S, Z, H = 0, P/V = parity, N = 0 from a byte; C unchanged (IN r,(C),
// RRD, RLD).
template <class C> Z80_INLINE void SetInFlags(C& c, uint8_t v) {
    c.SetF((c.f & kFlagC) | szpTbl[v]);
}

} // namespace z80
