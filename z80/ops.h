// Building blocks of the instruction decoders: memory and operand access,
// register selection by opcode field, conditions, and the flag-setting
// operations (ALU group, INC/DEC, 16-bit arithmetic, rotates and shifts,
// BIT). Every decoder is built from these, so each operation is defined once
// and instantiated per register or per opcode at compile time.
//
// Included only by the execution loop (emul.cpp), so that the loop, the
// decoders and these helpers form one unit and inline into each other.
//
// Reads go straight through the page table; every store passes the memory
// write rule; 16-bit values are little-endian with the address wrapping at
// 0xFFFF, the low byte stored first.
#pragma once

#include "machine/io.h"
#include "machine/mem.h"
#include "z80/emul.h"
#include "z80/flags.h"

#include <cstdint>

#define Z80_INLINE inline __attribute__((always_inline))
#define Z80_LIKELY(x) __builtin_expect(!!(x), 1)
#define Z80_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace z80 {

// Opcode fetches not yet counted into R. The loop adds one per fetch here
// instead of updating the 7-bit counter of R every time; FlushRefresh folds
// them into Cpu.R before anything outside the decoders can look at R.
inline unsigned rPending = 0;

Z80_INLINE void CountFetch() {
    ++rPending;
}
Z80_INLINE void FlushRefresh() {
    Cpu.R = static_cast<uint8_t>((Cpu.R & 0x80) | ((Cpu.R + rPending) & 0x7F));
    rPending = 0;
}

// --- memory -------------------------------------------------------------

// An operand byte at PC (no refresh count).
Z80_INLINE uint8_t Fetch8() {
    const uint16_t pc = Cpu.PC;
    Cpu.PC = static_cast<uint16_t>(pc + 1);
    return ReadByte(pc);
}
Z80_INLINE uint16_t Fetch16() {
    const uint8_t low = Fetch8();
    return static_cast<uint16_t>(low | Fetch8() << 8);
}
Z80_INLINE uint16_t Read16(uint16_t address) {
    return static_cast<uint16_t>(ReadByte(address) | ReadByte(static_cast<uint16_t>(address + 1))
                                                         << 8);
}
Z80_INLINE void Write16(uint16_t address, uint16_t value) {
    WriteByte(address, static_cast<uint8_t>(value));
    WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
Z80_INLINE void Push(uint16_t value) {
    Cpu.SP = static_cast<uint16_t>(Cpu.SP - 2);
    Write16(Cpu.SP, value);
}
Z80_INLINE uint16_t Pop() {
    const uint16_t value = Read16(Cpu.SP);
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
template <int XY> Z80_INLINE uint16_t OperandAddress() {
    if constexpr (XY == kHL)
        return Cpu.HL;
    else
        return static_cast<uint16_t>(PairHL<XY>() + static_cast<int8_t>(Fetch8()));
}

// Condition of field value cc: NZ, Z, NC, C, PO, PE, P, M.
template <int cc> Z80_INLINE bool Condition() {
    if constexpr (cc == 0)
        return !ZeroFlag;
    else if constexpr (cc == 1)
        return ZeroFlag;
    else if constexpr (cc == 2)
        return !CarryFlag;
    else if constexpr (cc == 3)
        return CarryFlag;
    else if constexpr (cc == 4)
        return !ParityOverflowFlag;
    else if constexpr (cc == 5)
        return ParityOverflowFlag;
    else if constexpr (cc == 6)
        return !SignFlag;
    else
        return SignFlag;
}

// --- flag-setting operations --------------------------------------------

Z80_INLINE void SetSZ(unsigned value) {
    SignFlag = (value >> 7) & 1;
    ZeroFlag = (value & 0xFF) == 0;
}
// S, Z and P/V of a logical result; H as given; N and C cleared.
Z80_INLINE void SetLogicFlags(uint8_t value, int half) {
    SetSZ(value);
    HalfCarryFlag = half;
    ParityOverflowFlag = parityTbl[value];
    AddSubFlag = 0;
    CarryFlag = 0;
}

// The ALU group, field value op: ADD, ADC, SUB, SBC, AND, XOR, OR, CP of A
// and y. Arithmetic at 16-bit width: bit 8 of the result is the carry.
template <int op> Z80_INLINE void Alu(uint8_t y) {
    const unsigned x = Cpu.A;
    if constexpr (op == 0 || op == 1) {
        const unsigned w = x + y + (op == 1 ? static_cast<unsigned>(CarryFlag) : 0u);
        const int idx = PackedIndex8(x, y, w);
        Cpu.A = static_cast<uint8_t>(w);
        SetSZ(w);
        HalfCarryFlag = halfCarryTbl[idx & 7];
        ParityOverflowFlag = overflowTbl[idx >> 4];
        AddSubFlag = 0;
        CarryFlag = (w >> 8) & 1;
    } else if constexpr (op == 2 || op == 3 || op == 7) {
        const unsigned w = x - y - (op == 3 ? static_cast<unsigned>(CarryFlag) : 0u);
        const int idx = PackedIndex8(x, y, w);
        if constexpr (op != 7) Cpu.A = static_cast<uint8_t>(w);
        SetSZ(w);
        HalfCarryFlag = subHalfCarryTbl[idx & 7];
        ParityOverflowFlag = subOverflowTbl[idx >> 4];
        AddSubFlag = 1;
        CarryFlag = (w >> 8) & 1;
    } else if constexpr (op == 4) {
        Cpu.A = static_cast<uint8_t>(x & y);
        SetLogicFlags(Cpu.A, 1);
    } else if constexpr (op == 5) {
        Cpu.A = static_cast<uint8_t>(x ^ y);
        SetLogicFlags(Cpu.A, 0);
    } else {
        Cpu.A = static_cast<uint8_t>(x | y);
        SetLogicFlags(Cpu.A, 0);
    }
}

Z80_INLINE uint8_t Inc8(uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value + 1);
    SetSZ(r);
    HalfCarryFlag = (r & 0x0F) == 0;
    ParityOverflowFlag = r == 0x80;
    AddSubFlag = 0;
    return r;
}
Z80_INLINE uint8_t Dec8(uint8_t value) {
    const uint8_t r = static_cast<uint8_t>(value - 1);
    SetSZ(r);
    HalfCarryFlag = (r & 0x0F) == 0x0F;
    ParityOverflowFlag = r == 0x7F;
    AddSubFlag = 1;
    return r;
}

// ADD HL,rr (and IX, IY): H from bit 11, N = 0, C from bit 16; S, Z and P/V
// keep their values.
Z80_INLINE uint16_t Add16(uint16_t x, uint16_t y) {
    const uint32_t w = static_cast<uint32_t>(x) + y;
    HalfCarryFlag = halfCarryTbl[PackedIndex16(x, y, w) & 7];
    AddSubFlag = 0;
    CarryFlag = (w >> 16) & 1;
    return static_cast<uint16_t>(w);
}
// ADC HL,rr and SBC HL,rr at 32-bit width.
Z80_INLINE void Adc16(uint16_t y) {
    const uint32_t x = Cpu.HL;
    const uint32_t w = x + y + static_cast<uint32_t>(CarryFlag);
    const int idx = PackedIndex16(x, y, w);
    Cpu.HL = static_cast<uint16_t>(w);
    SignFlag = (w >> 15) & 1;
    ZeroFlag = (w & 0xFFFF) == 0;
    HalfCarryFlag = halfCarryTbl[idx & 7];
    ParityOverflowFlag = overflowTbl[idx >> 4];
    AddSubFlag = 0;
    CarryFlag = (w >> 16) & 1;
}
Z80_INLINE void Sbc16(uint16_t y) {
    const uint32_t x = Cpu.HL;
    const uint32_t w = x - y - static_cast<uint32_t>(CarryFlag);
    const int idx = PackedIndex16(x, y, w);
    Cpu.HL = static_cast<uint16_t>(w);
    SignFlag = (w >> 15) & 1;
    ZeroFlag = (w & 0xFFFF) == 0;
    HalfCarryFlag = subHalfCarryTbl[idx & 7];
    ParityOverflowFlag = subOverflowTbl[idx >> 4];
    AddSubFlag = 1;
    CarryFlag = (w >> 16) & 1;
}

// The CB rotates and shifts, field value op: RLC, RRC, RL, RR, SLA, SRA,
// SLL, SRL. S, Z from the result, H = 0, P/V = parity, N = 0, C as shifted out.
template <int op> Z80_INLINE uint8_t Rotate(uint8_t v) {
    unsigned r;
    int carry;
    if constexpr (op == 0) {
        carry = v >> 7;
        r = (v << 1) | carry;
    } else if constexpr (op == 1) {
        carry = v & 1;
        r = (v >> 1) | (carry << 7);
    } else if constexpr (op == 2) {
        carry = v >> 7;
        r = (v << 1) | static_cast<unsigned>(CarryFlag);
    } else if constexpr (op == 3) {
        carry = v & 1;
        r = (v >> 1) | (static_cast<unsigned>(CarryFlag) << 7);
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
    SetSZ(result);
    HalfCarryFlag = 0;
    ParityOverflowFlag = parityTbl[result];
    AddSubFlag = 0;
    CarryFlag = carry;
    return result;
}

// BIT b: Z and P/V = the bit is 0, H = 1, N = 0; for bit 7 a set bit also
// sets S (a clear one leaves S alone); C is not touched.
template <int b> Z80_INLINE void Bit(uint8_t v) {
    const int zero = !((v >> b) & 1);
    ZeroFlag = zero;
    ParityOverflowFlag = zero;
    HalfCarryFlag = 1;
    AddSubFlag = 0;
    if constexpr (b == 7) {
        if (!zero) SignFlag = 1;
    }
}

// S, Z, H = 0, P/V = parity, N = 0 from a byte; C unchanged (IN r,(C),
// RRD, RLD, LD A,I and LD A,R take P/V from elsewhere).
Z80_INLINE void SetInFlags(uint8_t v) {
    SetSZ(v);
    HalfCarryFlag = 0;
    ParityOverflowFlag = parityTbl[v];
    AddSubFlag = 0;
}

} // namespace z80

// The generated decoders' switch bodies: one case per opcode value, each an
// instantiation of one template.
// clang-format off
#define Z80_CASES16(F, base)                                                   \
    F(base + 0x0) F(base + 0x1) F(base + 0x2) F(base + 0x3)                    \
    F(base + 0x4) F(base + 0x5) F(base + 0x6) F(base + 0x7)                    \
    F(base + 0x8) F(base + 0x9) F(base + 0xA) F(base + 0xB)                    \
    F(base + 0xC) F(base + 0xD) F(base + 0xE) F(base + 0xF)
#define Z80_CASES256(F)                                                        \
    Z80_CASES16(F, 0x00) Z80_CASES16(F, 0x10) Z80_CASES16(F, 0x20)             \
    Z80_CASES16(F, 0x30) Z80_CASES16(F, 0x40) Z80_CASES16(F, 0x50)             \
    Z80_CASES16(F, 0x60) Z80_CASES16(F, 0x70) Z80_CASES16(F, 0x80)             \
    Z80_CASES16(F, 0x90) Z80_CASES16(F, 0xA0) Z80_CASES16(F, 0xB0)             \
    Z80_CASES16(F, 0xC0) Z80_CASES16(F, 0xD0) Z80_CASES16(F, 0xE0)             \
    Z80_CASES16(F, 0xF0)
// clang-format on
