// The unprefixed instruction set and the index-register instructions (DD for
// IX, FD for IY), written once: Exec<XY, op> is the instruction of opcode op
// with HL (XY = kHL), IX or IY in the place of HL. The loop's dispatch tables
// for the unprefixed, DD and FD pages point at its instantiations (and
// z80_DecodeDD/FD switch over them), so the IX and IY decoders are separate
// compiled copies without a register pointer.
//
// Opcode fields: x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1,
// q = y & 1; register field values 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
//
// Index forms: where an instruction names HL, H, L or (HL), the prefix
// replaces them by IX, IXH, IXL or (IX+d); an instruction with (IX+d) keeps
// the real H and L for its other operand. EX DE,HL, LD IXH,IXH and LD IXL,IXL
// have no index form. Before an opcode without an index form the prefix is a
// 4 T-state no-op: PC steps back to the opcode, which the next pass of the
// loop executes as an unprefixed instruction (DD 3E 05 loads A; DD 76 halts).
// R counts the prefix and the opcode once each. A further DD or FD prefix
// costs 4 T-states and steps PC back as well; the last prefix of a chain
// decides the instruction, and each earlier one counts 2 into R.
//
// Included only by emul.cpp.
#pragma once

#include "z80/decode_cb.h"
#include "z80/decode_ed.h"
#include "z80/opcodes.h"
#include "z80/ops.h"

namespace z80 {

// T-states of op: the unprefixed time, or with an index prefix the whole
// instruction's (4 more; (IX+d) forms 12 more, LD (IX+d),n 9 more).
template <int XY> constexpr int Time(int base, int indexed) {
    return XY == kHL ? base : indexed;
}

// The prefix before an opcode without an index form, or a further prefix.
Z80_INLINE void PrefixNoOp(Core& c, bool further) {
    c.t += 4;
    c.pc = static_cast<uint16_t>(c.pc - 1);
    if (!further) --c.fetches; // the opcode is counted again when the loop fetches it
}

Z80_INLINE void z80_DecodeDD(Core& c, uint8_t op);
Z80_INLINE void z80_DecodeFD(Core& c, uint8_t op);

Z80_INLINE void Jr(Core& c, bool jump) {
    const int8_t d = static_cast<int8_t>(Fetch8(c));
    if (jump) {
        c.pc = static_cast<uint16_t>(c.pc + d);
        c.t += 12;
    } else {
        c.t += 7;
    }
}

template <int XY, int op> Z80_INLINE void Exec(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if constexpr (XY != kHL && (op == 0xDD || op == 0xFD)) {
        PrefixNoOp(c, true);
    } else if constexpr (XY != kHL && op != 0xCB && !HasIndexForm(op)) {
        PrefixNoOp(c, false);
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) { // NOP
                c.t += 4;
            } else if constexpr (y == 1) { // EX AF,AF'
                Cpu.F = static_cast<uint8_t>((Cpu.F & 0x28) | c.f);
                const uint16_t t = Cpu.AF;
                Cpu.AF = Cpu.AF_;
                Cpu.AF_ = t;
                c.f = Cpu.F & 0xD7u;
                c.t += 4;
            } else if constexpr (y == 2) { // DJNZ d
                const int8_t d = static_cast<int8_t>(Fetch8(c));
                if (--Cpu.B != 0) {
                    c.pc = static_cast<uint16_t>(c.pc + d);
                    c.t += 13;
                } else {
                    c.t += 8;
                }
            } else if constexpr (y == 3) { // JR d
                Jr(c, true);
            } else { // JR cc,d
                Jr(c, Condition<y - 4>(c));
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) { // LD rr,nn
                Pair<XY, p>() = Fetch16(c);
                c.t += Time<XY>(10, 14);
            } else { // ADD HL,rr
                PairHL<XY>() = Add16(c, PairHL<XY>(), Pair<XY, p>());
                c.t += Time<XY>(11, 15);
            }
        } else if constexpr (z == 2) {
            if constexpr (p == 0 || p == 1) { // LD (BC),A; LD (DE),A; LD A,(BC); LD A,(DE)
                const uint16_t address = p == 0 ? Cpu.BC : Cpu.DE;
                if constexpr (q == 0)
                    Store(c, address, Cpu.A);
                else
                    Cpu.A = Read8(c, address);
                c.t += 7;
            } else if constexpr (p == 2) { // LD (nn),HL; LD HL,(nn)
                const uint16_t address = Fetch16(c);
                if constexpr (q == 0)
                    Store16(c, address, PairHL<XY>());
                else
                    PairHL<XY>() = Read16(c, address);
                c.t += Time<XY>(16, 20);
            } else { // LD (nn),A; LD A,(nn)
                const uint16_t address = Fetch16(c);
                if constexpr (q == 0)
                    Store(c, address, Cpu.A);
                else
                    Cpu.A = Read8(c, address);
                c.t += 13;
            }
        } else if constexpr (z == 3) { // INC rr; DEC rr
            uint16_t& rr = Pair<XY, p>();
            rr = static_cast<uint16_t>(q == 0 ? rr + 1 : rr - 1);
            c.t += Time<XY>(6, 10);
        } else if constexpr (z == 4 || z == 5) { // INC r; DEC r
            if constexpr (y == 6) {
                const uint16_t address = OperandAddress<XY>(c);
                const uint8_t v = Read8(c, address);
                Store(c, address, z == 4 ? Inc8(c, v) : Dec8(c, v));
                c.t += Time<XY>(11, 23);
            } else {
                uint8_t& r = Reg8<XY, y>();
                r = z == 4 ? Inc8(c, r) : Dec8(c, r);
                c.t += Time<XY>(4, 8);
            }
        } else if constexpr (z == 6) { // LD r,n
            if constexpr (y == 6) {
                const uint16_t address = OperandAddress<XY>(c);
                Store(c, address, Fetch8(c));
                c.t += Time<XY>(10, 19);
            } else {
                Reg8<XY, y>() = Fetch8(c);
                c.t += Time<XY>(7, 11);
            }
        } else { // accumulator and flag operations; S, Z and P/V kept unless named
            const unsigned a = Cpu.A;
            constexpr unsigned kKeep = kFlagS | kFlagZ | kFlagV;
            if constexpr (y == 0) { // RLCA: H = N = 0
                Cpu.A = static_cast<uint8_t>((a << 1) | (a >> 7));
                c.f = (c.f & kKeep) | (a >> 7);
            } else if constexpr (y == 1) { // RRCA
                Cpu.A = static_cast<uint8_t>((a >> 1) | (a << 7));
                c.f = (c.f & kKeep) | (a & 1);
            } else if constexpr (y == 2) { // RLA
                Cpu.A = static_cast<uint8_t>((a << 1) | (c.f & kFlagC));
                c.f = (c.f & kKeep) | (a >> 7);
            } else if constexpr (y == 3) { // RRA
                Cpu.A = static_cast<uint8_t>((a >> 1) | ((c.f & kFlagC) << 7));
                c.f = (c.f & kKeep) | (a & 1);
            } else if constexpr (y == 4) { // DAA: all flags from A but N
                const unsigned entry = daaTbl[a | (c.f & kFlagC) << 8 | ((c.f >> 4) & 1) << 9 |
                                              ((c.f >> 1) & 1) << 10];
                const uint8_t r = static_cast<uint8_t>(entry);
                Cpu.A = r;
                c.f = szpTbl[r] | (c.f & kFlagN) | (entry >> 8);
            } else if constexpr (y == 5) { // CPL
                Cpu.A = static_cast<uint8_t>(~a);
                c.f |= kFlagH | kFlagN;
            } else if constexpr (y == 6) { // SCF
                c.f = (c.f & kKeep) | kFlagC;
            } else { // CCF: H = the old C
                c.f = (c.f & kKeep) | ((c.f & kFlagC) ? kFlagH : kFlagC);
            }
            c.t += 4;
        }
    } else if constexpr (x == 1) {
        if constexpr (op == 0x76) { // HALT: PC stays on it until an interrupt
            c.pc = static_cast<uint16_t>(c.pc - 1);
            c.t += 4;
            c.halted = true;
            Attention(c);              // the interrupt needs to know; the loop may skip ahead
        } else if constexpr (z == 6) { // LD r,(HL); the real H and L with (IX+d)
            Reg8<kHL, y>() = Read8(c, OperandAddress<XY>(c));
            c.t += Time<XY>(7, 19);
        } else if constexpr (y == 6) { // LD (HL),r
            const uint16_t address = OperandAddress<XY>(c);
            Store(c, address, Reg8<kHL, z>());
            c.t += Time<XY>(7, 19);
        } else { // LD r,r'
            if constexpr (y != z) Reg8<XY, y>() = Reg8<XY, z>();
            c.t += Time<XY>(4, 8);
        }
    } else if constexpr (x == 2) { // ALU A,r
        if constexpr (z == 6) {
            Alu<y>(c, Read8(c, OperandAddress<XY>(c)));
            c.t += Time<XY>(7, 19);
        } else {
            Alu<y>(c, Reg8<XY, z>());
            c.t += Time<XY>(4, 8);
        }
    } else if constexpr (z == 0) { // RET cc
        if (Condition<y>(c)) {
            c.pc = Pop(c);
            c.t += 11;
        } else {
            c.t += 5;
        }
    } else if constexpr (z == 1) {
        if constexpr (q == 0) { // POP rr
            const uint16_t v = Pop(c);
            if constexpr (p == 3) {
                Cpu.AF = v;
                c.f = Cpu.F & 0xD7u;
            } else {
                Pair<XY, p>() = v;
            }
            c.t += Time<XY>(10, 14);
        } else if constexpr (p == 0) { // RET
            c.pc = Pop(c);
            c.t += 10;
        } else if constexpr (p == 1) { // EXX
            uint16_t t = Cpu.BC;
            Cpu.BC = Cpu.BC_;
            Cpu.BC_ = t;
            t = Cpu.DE;
            Cpu.DE = Cpu.DE_;
            Cpu.DE_ = t;
            t = Cpu.HL;
            Cpu.HL = Cpu.HL_;
            Cpu.HL_ = t;
            c.t += 4;
        } else if constexpr (p == 2) { // JP (HL)
            c.pc = PairHL<XY>();
            c.t += Time<XY>(4, 8);
        } else { // LD SP,HL
            Cpu.SP = PairHL<XY>();
            c.t += Time<XY>(6, 10);
        }
    } else if constexpr (z == 2) { // JP cc,nn
        const uint16_t address = Fetch16(c);
        if (Condition<y>(c)) c.pc = address;
        c.t += 10;
    } else if constexpr (z == 3) {
        if constexpr (y == 0) { // JP nn
            c.pc = Fetch16(c);
            c.t += 10;
        } else if constexpr (y == 1) { // CB prefix; DD CB d op / FD CB d op
            if constexpr (XY == kHL) {
                const uint8_t next = Read8(c, c.pc);
                c.pc = static_cast<uint16_t>(c.pc + 1);
                ++c.fetches;
                z80_DecodeCB(c, next);
            } else {
                z80_DecodeIndexCB(c, OperandAddress<XY>(c));
            }
        } else if constexpr (y == 2) { // OUT (n),A
            const uint8_t n = Fetch8(c);
            Out(c, static_cast<uint16_t>(Cpu.A << 8 | n), Cpu.A);
            c.t += 11;
        } else if constexpr (y == 3) { // IN A,(n)
            const uint8_t n = Fetch8(c);
            Cpu.A = In(c, static_cast<uint16_t>(Cpu.A << 8 | n));
            c.t += 11;
        } else if constexpr (y == 4) { // EX (SP),HL
            const uint16_t v = Read16(c, Cpu.SP);
            Store16(c, Cpu.SP, PairHL<XY>());
            PairHL<XY>() = v;
            c.t += Time<XY>(19, 23);
        } else if constexpr (y == 5) { // EX DE,HL
            const uint16_t t = Cpu.DE;
            Cpu.DE = Cpu.HL;
            Cpu.HL = t;
            c.t += 4;
        } else if constexpr (y == 6) { // DI: also cancels a pending EI
            Cpu.IFF1 = Cpu.IFF2 = 0;
            delayedEI = 0;
            EIcount = 1;
            c.t += 4;
        } else { // EI: takes effect after the next instruction
            delayedEI = 1;
            Attention(c); // the loop takes the EI steps
            c.t += 4;
        }
    } else if constexpr (z == 4) { // CALL cc,nn
        const uint16_t address = Fetch16(c);
        if (Condition<y>(c)) {
            Push(c, c.pc);
            c.pc = address;
            c.t += 17;
        } else {
            c.t += 10;
        }
    } else if constexpr (z == 5) {
        if constexpr (q == 0) { // PUSH rr
            if constexpr (p == 3) {
                Cpu.F = static_cast<uint8_t>((Cpu.F & 0x28) | c.f);
                Push(c, Cpu.AF);
            } else {
                Push(c, Pair<XY, p>());
            }
            c.t += Time<XY>(11, 15);
        } else if constexpr (p == 0) { // CALL nn
            const uint16_t address = Fetch16(c);
            Push(c, c.pc);
            c.pc = address;
            c.t += 17;
        } else { // DD, ED, FD prefixes: the next byte is fetched and counted
            const uint8_t next = Read8(c, c.pc);
            c.pc = static_cast<uint16_t>(c.pc + 1);
            ++c.fetches;
            if constexpr (p == 1)
                z80_DecodeDD(c, next);
            else if constexpr (p == 2)
                z80_DecodeED(c, next);
            else
                z80_DecodeFD(c, next);
        }
    } else if constexpr (z == 6) { // ALU A,n
        Alu<y>(c, Fetch8(c));
        c.t += 7;
    } else { // RST p
        Push(c, c.pc);
        c.pc = static_cast<uint16_t>(y * 8);
        c.t += 11;
    }
}

#define Z80_INDEX_CASE(n)                                                                          \
    case (n): Exec<XY, (n)>(c); break;

// The byte after DD or FD (R counted); one template, one copy per register.
template <int XY> Z80_INLINE void z80_DecodeIndex(Core& c, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_INDEX_CASE) }
}
Z80_INLINE void z80_DecodeDD(Core& c, uint8_t op) {
    z80_DecodeIndex<kIX>(c, op);
}
Z80_INLINE void z80_DecodeFD(Core& c, uint8_t op) {
    z80_DecodeIndex<kIY>(c, op);
}

#undef Z80_INDEX_CASE

} // namespace z80
