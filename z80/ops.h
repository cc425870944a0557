// Building blocks of the instruction decoders: memory and operand access,
// register selection by opcode field, conditions, and the flag-setting
// operations (ALU group, INC/DEC, 16-bit arithmetic, rotates and shifts,
// BIT). Every decoder is built from these, so each operation is defined once
// and instantiated per register or per opcode at compile time.
//
// Included by the execution loop (emul.cpp), so that the loop, the decoders
// and these helpers form one unit and inline into each other, and by the
// processor's own sources and tests.
//
// Reads go straight through the page table; every store passes the memory
// write rule (plain RAM directly, everything else through WriteByte); 16-bit
// values are little-endian with the address wrapping at 0xFFFF, the low byte
// stored first.
#pragma once

#include "machine/io.h"
#include "machine/mem.h"
#include "z80/emul.h"
#include "z80/flags.h"

#include <climits>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read and stored whole");

#define Z80_INLINE inline __attribute__((always_inline))
#define Z80_LIKELY(x) __builtin_expect(!!(x), 1)
#define Z80_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace z80 {

// The processor state that changes on every instruction, held in locals of
// the execution loop (registers, once everything is inlined) instead of in
// Cpu.PC, Tstates, Cpu.R and the six flag variables. The decoders work on it;
// Flush writes it back before code outside the decoders can look (ports,
// traps, hooks, the frame work) and Reload takes the globals back afterwards.
struct Core {
    // For each slot, TheMemory[slot] - slot * 0x4000 as an integer: byte a
    // is at base[a >> 14] + a. Taken afresh after every call that may page.
    uintptr_t base[4];
    // For each slot, the address from which on a store is the write rule's
    // plain case, where the byte simply takes the value: the slot's start
    // for RAM, the end of the attributes for the displayed RAM page, none
    // (0x10000) for ROM. Such stores are done here; all others go through
    // WriteByte.
    uint32_t plainFrom[4];
    uint16_t pc;      // Cpu.PC
    int t;            // Tstates
    unsigned f;       // the six flags as their F bits (kFlagS ... kFlagC)
    unsigned fetches; // opcode fetches not yet counted into the 7 bits of R
    bool leave;       // the loop returns to its caller at the next pass
    bool halted;      // the instruction executed last was the unprefixed HALT
};

Z80_INLINE void FoldRefresh(Core& c) {
    Cpu.R = static_cast<uint8_t>((Cpu.R & 0x80) | ((Cpu.R + c.fetches) & 0x7F));
    c.fetches = 0;
}
Z80_INLINE void Flush(Core& c) {
    Cpu.PC = c.pc;
    Tstates = c.t;
    FoldRefresh(c);
    SignFlag = (c.f >> 7) & 1;
    ZeroFlag = (c.f >> 6) & 1;
    HalfCarryFlag = (c.f >> 4) & 1;
    ParityOverflowFlag = (c.f >> 2) & 1;
    AddSubFlag = (c.f >> 1) & 1;
    CarryFlag = c.f & 1;
}
// The flag variables as F bits (a variable that is not 0 sets its bit).
Z80_INLINE unsigned LiveFlags() {
    return (SignFlag ? kFlagS : 0) | (ZeroFlag ? kFlagZ : 0) | (HalfCarryFlag ? kFlagH : 0) |
           (ParityOverflowFlag ? kFlagV : 0) | (AddSubFlag ? kFlagN : 0) | (CarryFlag ? kFlagC : 0);
}
Z80_INLINE void MapMemory(Core& c) {
    for (int slot = 0; slot < 4; ++slot) {
        c.base[slot] =
            reinterpret_cast<uintptr_t>(TheMemory[slot]) - static_cast<uintptr_t>(slot) * 0x4000;
        const int page = RealPageNumbers[slot];
        const uint32_t start = static_cast<uint32_t>(slot) * 0x4000;
        c.plainFrom[slot] = page < 4 ? 0x10000 : page == ScreenSelect ? start + 0x1B00 : start;
    }
}
Z80_INLINE void Reload(Core& c) {
    c.pc = Cpu.PC;
    c.t = Tstates;
    c.f = LiveFlags();
    MapMemory(c);
}
// The loop looks between two passes when Core::t >= passEnd. Anything that
// needs its attention before the next pass (a pending EI, a trap) sets
// passEnd to INT_MIN. (A global rather than a member: it is only compared,
// and so leaves a register to the rest.)
inline int passEnd = INT_MIN;

Z80_INLINE void Attention(Core&) {
    passEnd = INT_MIN;
}

// --- memory -------------------------------------------------------------

// A read through the page table: byte a & 0x3FFF of TheMemory[a >> 14].
Z80_INLINE uint8_t Read8(const Core& c, uint16_t address) {
    const uint64_t a = address; // at full width the slot number needs no masking
    return *reinterpret_cast<const uint8_t*>(c.base[a >> 14] + a);
}
// An operand byte at PC (no refresh count).
Z80_INLINE uint8_t Fetch8(Core& c) {
    const unsigned pc = c.pc;
    c.pc = static_cast<uint16_t>(pc + 1);
    return Read8(c, pc);
}
// A little-endian word: one access when both bytes lie in one slot.
Z80_INLINE uint16_t Read16(const Core& c, uint16_t address) {
    const uint64_t a = address;
    if (Z80_LIKELY((a & 0x3FFF) != 0x3FFF)) {
        uint16_t value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(c.base[a >> 14] + a), 2);
        return value;
    }
    return static_cast<uint16_t>(Read8(c, address) | Read8(c, static_cast<uint16_t>(address + 1))
                                                         << 8);
}
Z80_INLINE uint16_t Fetch16(Core& c) {
    const uint16_t value = Read16(c, c.pc);
    c.pc = static_cast<uint16_t>(c.pc + 2);
    return value;
}
// The ports, with the loop's state written back first.
Z80_INLINE uint8_t In(Core& c, uint16_t port) {
    Flush(c);
    const uint8_t value = InByte(port);
    MapMemory(c); // the Multiface ports page
    return value;
}
Z80_INLINE void Out(Core& c, uint16_t port, uint8_t value) {
    Flush(c);
    OutByte(port, value);
    MapMemory(c);
}
// A store under the memory write rule (see Core::plainFrom).
Z80_INLINE void Store(const Core& c, uint16_t address, uint8_t value) {
    const uint64_t a = address;
    if (Z80_LIKELY(a >= c.plainFrom[a >> 14]))
        *reinterpret_cast<uint8_t*>(c.base[a >> 14] + a) = value;
    else
        WriteByte(address, value);
}
// 16-bit stores: the low byte first (both at once where both are plain).
Z80_INLINE void Store16(const Core& c, uint16_t address, uint16_t value) {
    const uint64_t a = address;
    if (Z80_LIKELY((a & 0x3FFF) != 0x3FFF && a >= c.plainFrom[a >> 14])) {
        std::memcpy(reinterpret_cast<uint8_t*>(c.base[a >> 14] + a), &value, 2);
        return;
    }
    Store(c, address, static_cast<uint8_t>(value));
    Store(c, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
Z80_INLINE void Push(const Core& c, uint16_t value) {
    Cpu.SP = static_cast<uint16_t>(Cpu.SP - 2);
    Store16(c, Cpu.SP, value);
}
// A push outside the loop (interrupt acceptance, NMI), through WriteByte.
inline void PushWord(uint16_t value) {
    Cpu.SP = static_cast<uint16_t>(Cpu.SP - 2);
    WriteByte(Cpu.SP, static_cast<uint8_t>(value));
    WriteByte(static_cast<uint16_t>(Cpu.SP + 1), static_cast<uint8_t>(value >> 8));
}
Z80_INLINE uint16_t Pop(const Core& c) {
    const uint16_t value = Read16(c, Cpu.SP);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
    return value;
}

// --- registers by opcode field ------------------------------------------

// Which register stands in for HL: 0 HL itself, 1 IX (DD), 2 IY (FD).
enum : int { kHL = 0, kIX = 1, kIY = 2 };

template <int XY> Z80_INLINE uint16_t& PairHL() {
    if constexpr (XY == kHL)
        return Cpu.HL;
    else if constexpr (XY == kIX)
        return Cpu.IX;
    else
        return Cpu.IY;
}

// The 8-bit register of field value r (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A);
// with an index prefix H and L are the halves of the index register.
template <int XY, int r> Z80_INLINE uint8_t& Reg8() {
    static_assert(r >= 0 && r <= 7 && r != 6, "(HL) is not a register");
    if constexpr (r == 0)
        return Cpu.B;
    else if constexpr (r == 1)
        return Cpu.C;
    else if constexpr (r == 2)
        return Cpu.D;
    else if constexpr (r == 3)
        return Cpu.E;
    else if constexpr (r == 4)
        return XY == kHL ? Cpu.H : XY == kIX ? Cpu.IXH : Cpu.IYH;
    else if constexpr (r == 5)
        return XY == kHL ? Cpu.L : XY == kIX ? Cpu.IXL : Cpu.IYL;
    else
        return Cpu.A;
}

// The pair of field value p (0 BC, 1 DE, 2 HL/IX/IY, 3 SP).
template <int XY, int p> Z80_INLINE uint16_t& Pair() {
    if constexpr (p == 0)
        return Cpu.BC;
    else if constexpr (p == 1)
        return Cpu.DE;
    else if constexpr (p == 2)
        return PairHL<XY>();
    else
        return Cpu.SP;
}

// The address of an (HL) operand; with an index prefix (IX+d), d read at PC.
template <int XY> Z80_INLINE uint16_t OperandAddress(Core& c) {
    if constexpr (XY == kHL)
        return Cpu.HL;
    else
        return static_cast<uint16_t>(PairHL<XY>() + static_cast<int8_t>(Fetch8(c)));
}

// Condition of field value cc: NZ, Z, NC, C, PO, PE, P, M.
template <int cc> Z80_INLINE bool Condition(const Core& c) {
    constexpr unsigned kBits[4] = {kFlagZ, kFlagC, kFlagV, kFlagS};
    const bool set = c.f & kBits[cc >> 1];
    return (cc & 1) ? set : !set;
}

// --- flag-setting operations --------------------------------------------
// Each sets c.f as the Z80 sets the six flags for the operation.

// The ALU group, field value op: ADD, ADC, SUB, SBC, AND, XOR, OR, CP of A
// and y. Arithmetic at 16-bit width: bit 8 of the result is the carry; H,
// P/V and C come from the flag tables (carryTbl).
template <int op> Z80_INLINE void Alu(Core& c, uint8_t y) {
    const unsigned x = Cpu.A;
    if constexpr (op == 0 || op == 1) {
        const unsigned w = x + y + (op == 1 ? (c.f & kFlagC) : 0u);
        Cpu.A = static_cast<uint8_t>(w);
        c.f = szTbl[w & 0xFF] | carryTbl[Carries8(x, y, w)];
    } else if constexpr (op == 2 || op == 3 || op == 7) {
        const unsigned w = x - y - (op == 3 ? (c.f & kFlagC) : 0u);
        if constexpr (op != 7) Cpu.A = static_cast<uint8_t>(w);
        c.f = szTbl[w & 0xFF] | carryTbl[Carries8(x, y, w)] | kFlagN;
    } else if constexpr (op == 4) {
        Cpu.A = static_cast<uint8_t>(x & y);
        c.f = szpTbl[Cpu.A] | kFlagH;
    } else if constexpr (op == 5) {
        Cpu.A = static_cast<uint8_t>(x ^ y);
        c.f = szpTbl[Cpu.A];
    } else {
        Cpu.A = static_cast<uint8_t>(x | y);
        c.f = szpTbl[Cpu.A];
    }
}

// INC and DEC of a byte: C is kept.
Z80_INLINE uint8_t Inc8(Core& c, uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value + 1);
    c.f = (c.f & kFlagC) | incTbl[r];
    return r;
}
Z80_INLINE uint8_t Dec8(Core& c, uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value - 1);
    c.f = (c.f & kFlagC) | decTbl[r];
    return r;
}

// ADD HL,rr (and IX, IY): H from bit 11, N = 0, C from bit 16; S, Z and P/V
// keep their values.
Z80_INLINE uint16_t Add16(Core& c, uint16_t x, uint16_t y) {
    const uint32_t w = static_cast<uint32_t>(x) + y;
    c.f = (c.f & (kFlagS | kFlagZ | kFlagV)) | (carryTbl[Carries16(x, y, w)] & (kFlagH | kFlagC));
    return static_cast<uint16_t>(w);
}
// ADC HL,rr and SBC HL,rr at 32-bit width: S from bit 15, Z of the 16 bits.
Z80_INLINE void Adc16(Core& c, uint16_t y) {
    const uint32_t x = Cpu.HL;
    const uint32_t w = x + y + (c.f & kFlagC);
    Cpu.HL = static_cast<uint16_t>(w);
    c.f = ((w >> 8) & kFlagS) | ((w & 0xFFFF) == 0 ? kFlagZ : 0) | carryTbl[Carries16(x, y, w)];
}
Z80_INLINE void Sbc16(Core& c, uint16_t y) {
    const uint32_t x = Cpu.HL;
    const uint32_t w = x - y - (c.f & kFlagC);
    Cpu.HL = static_cast<uint16_t>(w);
    c.f = ((w >> 8) & kFlagS) | ((w & 0xFFFF) == 0 ? kFlagZ : 0) | carryTbl[Carries16(x, y, w)] |
          kFlagN;
}

// The CB rotates and shifts, field value op: RLC, RRC, RL, RR, SLA, SRA,
// SLL, SRL. S, Z from the result, H = 0, P/V = parity, N = 0, C as shifted out.
template <int op> Z80_INLINE uint8_t Rotate(Core& c, uint8_t v) {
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
    c.f = szpTbl[result] | carry;
    return result;
}

// BIT b: Z and P/V = the bit is 0, H = 1, N = 0; for bit 7 a set bit also
// sets S (a clear one leaves S alone); S otherwise and C are kept.
template <int b> Z80_INLINE void Bit(Core& c, uint8_t v) {
    const bool set = (v >> b) & 1;
    unsigned f = (c.f & (kFlagS | kFlagC)) | kFlagH | (set ? 0 : kFlagZ | kFlagV);
    if constexpr (b == 7) {
        if (set) f |= kFlagS;
    }
    c.f = f;
}

// S, Z, H = 0, P/V = parity, N = 0 from a byte; C unchanged (IN r,(C),
// RRD, RLD).
Z80_INLINE void SetInFlags(Core& c, uint8_t v) {
    c.f = (c.f & kFlagC) | szpTbl[v];
}

} // namespace z80

// Every opcode value as a literal, for the decoders' switches and the main
// decoder's dispatch table: one case (or label) per value, each an
// instantiation of one template.
// clang-format off
#define Z80_OPCODES(F) \
    F(0x00) F(0x01) F(0x02) F(0x03) F(0x04) F(0x05) F(0x06) F(0x07) \
    F(0x08) F(0x09) F(0x0A) F(0x0B) F(0x0C) F(0x0D) F(0x0E) F(0x0F) \
    F(0x10) F(0x11) F(0x12) F(0x13) F(0x14) F(0x15) F(0x16) F(0x17) \
    F(0x18) F(0x19) F(0x1A) F(0x1B) F(0x1C) F(0x1D) F(0x1E) F(0x1F) \
    F(0x20) F(0x21) F(0x22) F(0x23) F(0x24) F(0x25) F(0x26) F(0x27) \
    F(0x28) F(0x29) F(0x2A) F(0x2B) F(0x2C) F(0x2D) F(0x2E) F(0x2F) \
    F(0x30) F(0x31) F(0x32) F(0x33) F(0x34) F(0x35) F(0x36) F(0x37) \
    F(0x38) F(0x39) F(0x3A) F(0x3B) F(0x3C) F(0x3D) F(0x3E) F(0x3F) \
    F(0x40) F(0x41) F(0x42) F(0x43) F(0x44) F(0x45) F(0x46) F(0x47) \
    F(0x48) F(0x49) F(0x4A) F(0x4B) F(0x4C) F(0x4D) F(0x4E) F(0x4F) \
    F(0x50) F(0x51) F(0x52) F(0x53) F(0x54) F(0x55) F(0x56) F(0x57) \
    F(0x58) F(0x59) F(0x5A) F(0x5B) F(0x5C) F(0x5D) F(0x5E) F(0x5F) \
    F(0x60) F(0x61) F(0x62) F(0x63) F(0x64) F(0x65) F(0x66) F(0x67) \
    F(0x68) F(0x69) F(0x6A) F(0x6B) F(0x6C) F(0x6D) F(0x6E) F(0x6F) \
    F(0x70) F(0x71) F(0x72) F(0x73) F(0x74) F(0x75) F(0x76) F(0x77) \
    F(0x78) F(0x79) F(0x7A) F(0x7B) F(0x7C) F(0x7D) F(0x7E) F(0x7F) \
    F(0x80) F(0x81) F(0x82) F(0x83) F(0x84) F(0x85) F(0x86) F(0x87) \
    F(0x88) F(0x89) F(0x8A) F(0x8B) F(0x8C) F(0x8D) F(0x8E) F(0x8F) \
    F(0x90) F(0x91) F(0x92) F(0x93) F(0x94) F(0x95) F(0x96) F(0x97) \
    F(0x98) F(0x99) F(0x9A) F(0x9B) F(0x9C) F(0x9D) F(0x9E) F(0x9F) \
    F(0xA0) F(0xA1) F(0xA2) F(0xA3) F(0xA4) F(0xA5) F(0xA6) F(0xA7) \
    F(0xA8) F(0xA9) F(0xAA) F(0xAB) F(0xAC) F(0xAD) F(0xAE) F(0xAF) \
    F(0xB0) F(0xB1) F(0xB2) F(0xB3) F(0xB4) F(0xB5) F(0xB6) F(0xB7) \
    F(0xB8) F(0xB9) F(0xBA) F(0xBB) F(0xBC) F(0xBD) F(0xBE) F(0xBF) \
    F(0xC0) F(0xC1) F(0xC2) F(0xC3) F(0xC4) F(0xC5) F(0xC6) F(0xC7) \
    F(0xC8) F(0xC9) F(0xCA) F(0xCB) F(0xCC) F(0xCD) F(0xCE) F(0xCF) \
    F(0xD0) F(0xD1) F(0xD2) F(0xD3) F(0xD4) F(0xD5) F(0xD6) F(0xD7) \
    F(0xD8) F(0xD9) F(0xDA) F(0xDB) F(0xDC) F(0xDD) F(0xDE) F(0xDF) \
    F(0xE0) F(0xE1) F(0xE2) F(0xE3) F(0xE4) F(0xE5) F(0xE6) F(0xE7) \
    F(0xE8) F(0xE9) F(0xEA) F(0xEB) F(0xEC) F(0xED) F(0xEE) F(0xEF) \
    F(0xF0) F(0xF1) F(0xF2) F(0xF3) F(0xF4) F(0xF5) F(0xF6) F(0xF7) \
    F(0xF8) F(0xF9) F(0xFA) F(0xFB) F(0xFC) F(0xFD) F(0xFE) F(0xFF)
// clang-format on
