// The CB-prefixed bit instructions (rotates and shifts, BIT, RES, SET on a
// register or (HL)) and their indexed forms DD CB d op / FD CB d op.
//
// Included only by emul.cpp. Each decoder is one switch with a case per
// opcode value; every case is an instantiation of one template, so the eight
// register forms of an operation come from a single definition.
#pragma once

#include "z80/ops.h"

namespace z80 {

// The result of a rotate or shift (x 0, y the kind), RES (x 2) or SET (x 3,
// y the bit) on v; BIT (x 1) has no result.
template <int x, int y> Z80_INLINE uint8_t CbResult(Core& c, uint8_t v) {
    if constexpr (x == 0)
        return Rotate<y>(c, v);
    else if constexpr (x == 2)
        return static_cast<uint8_t>(v & ~(1 << y));
    else
        return static_cast<uint8_t>(v | (1 << y));
}

// CB op: x = op >> 6 selects rotate/shift (y the kind), BIT, RES or SET
// (y the bit); z = op & 7 the operand, 6 meaning (HL).
template <int op> Z80_INLINE void CbOp(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if constexpr (z == 6) {
        const uint16_t address = Cpu.HL;
        const uint8_t v = Read8(c, address);
        if constexpr (x == 1) {
            Bit<y>(c, v);
            c.t += 12;
        } else {
            Store(c, address, CbResult<x, y>(c, v));
            c.t += 15;
        }
    } else {
        uint8_t& reg = Reg8<kHL, z>();
        if constexpr (x == 1)
            Bit<y>(c, reg);
        else
            reg = CbResult<x, y>(c, reg);
        c.t += 8;
    }
}

// DD CB d op on the byte at (IX+d): the result of a rotate, shift, RES or
// SET is stored back and, when z is not 6, also copied into register z (the
// real H and L), even when the store into ROM is dropped. BIT only tests.
template <int op> Z80_INLINE void IndexCbOp(Core& c, uint16_t address) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    const uint8_t v = Read8(c, address);
    if constexpr (x == 1) {
        Bit<y>(c, v);
        c.t += 20;
    } else {
        const uint8_t r = CbResult<x, y>(c, v);
        Store(c, address, r);
        if constexpr (z != 6) Reg8<kHL, z>() = r;
        c.t += 23;
    }
}

#define Z80_CB_CASE(n)                                                                             \
    case (n):                                                                                      \
        CbOp<(n)>(c);                                                                              \
        break;
#define Z80_INDEX_CB_CASE(n)                                                                       \
    case (n): IndexCbOp<(n)>(c, address); break;

// The byte after CB, already fetched with R counted.
Z80_INLINE void z80_DecodeCB(Core& c, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_CB_CASE) }
}

// After DD CB d or FD CB d: the operand address is (IX+d) or (IY+d), the op
// byte is at PC; neither d nor op is counted into R. Both index registers
// share this decoder, as only the address depends on them.
Z80_INLINE void z80_DecodeIndexCB(Core& c, uint16_t address) {
    const uint8_t op = Fetch8(c);
    switch (op) { Z80_OPCODES(Z80_INDEX_CB_CASE) }
}

#undef Z80_CB_CASE
#undef Z80_INDEX_CB_CASE

} // namespace z80
