// The CB-prefixed bit instructions (rotates and shifts, BIT, RES, SET on a
// register or (HL)) and their indexed forms DD CB d op / FD CB d op.
//
// Each decoder is one switch with a case per opcode value; every case is an
// instantiation of one template, so the eight register forms of an
// operation come from a single definition.
#pragma once

#include "z80/core.h"
#include "z80/opcodes.h"

namespace z80 {

// The result of a rotate or shift (x 0, y the kind), RES (x 2) or SET (x 3,
// y the bit) on v; BIT (x 1) has no result.
template <int x, int y, class C> Z80_INLINE uint8_t CbResult(C& c, uint8_t v) {
    if constexpr (x == 0)
        return Rotate<y>(c, v);
    else if constexpr (x == 2)
        return static_cast<uint8_t>(v & ~(1 << y));
    else
        return static_cast<uint8_t>(v | (1 << y));
}

// CB op, both opcode bytes fetched: x = op >> 6 selects rotate/shift (y the
// kind), BIT, RES or SET (y the bit); z = op & 7 the operand, 6 meaning (HL).
template <int op, class C> Z80_INLINE void CbOp(C& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if constexpr (z == 6) {
        const uint16_t address = c.r.HL;
        const uint8_t v = c.Read(address);
        c.Internal(address, 1);
        if constexpr (x == 1)
            Bit<y>(c, v, c.r.WZ >> 8);
        else
            c.Write(address, CbResult<x, y>(c, v));
    } else {
        const uint8_t v = Get8<kHL, z>(c.r);
        if constexpr (x == 1)
            Bit<y>(c, v, v);
        else
            Set8<kHL, z>(c.r, CbResult<x, y>(c, v));
    }
}

// DD CB d op on the byte at (IX+d), d and op read: the result of a rotate,
// shift, RES or SET is stored back and, when z is not 6, also copied into
// register z (the real H and L), even when the store into ROM is dropped.
// BIT only tests.
template <int op, class C> Z80_INLINE void IndexCbOp(C& c, uint16_t address) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    const uint8_t v = c.Read(address);
    c.Internal(address, 1);
    if constexpr (x == 1) {
        Bit<y>(c, v, address >> 8);
    } else {
        const uint8_t result = CbResult<x, y>(c, v);
        c.Write(address, result);
        if constexpr (z != 6) Set8<kHL, z>(c.r, result);
    }
}

#define Z80_CB_CASE(n)                                                                             \
    case (n):                                                                                      \
        CbOp<(n)>(c);                                                                              \
        break;
#define Z80_INDEX_CB_CASE(n)                                                                       \
    case (n): IndexCbOp<(n)>(c, address); break;

// The byte after CB, fetched and counted into R.
template <class C> Z80_INLINE void DecodeCB(C& c, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_CB_CASE) }
}

// After DD CB d op or FD CB d op: the operand address is (IX+d) or (IY+d);
// neither d nor op is counted into R. Both index registers share this
// decoder, as only the address depends on them.
template <class C> Z80_INLINE void DecodeIndexCB(C& c, uint16_t address, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_INDEX_CB_CASE) }
}

#undef Z80_CB_CASE
#undef Z80_INDEX_CB_CASE

} // namespace z80
