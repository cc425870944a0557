// The unprefixed instruction set and the index-register instructions (DD for
// IX, FD for IY), written once: Exec<XY, op> is the instruction of opcode op
// with HL (XY = kHL), IX or IY in the place of HL, its opcode fetched (M1)
// already. The loop's dispatch tables for the unprefixed, DD and FD pages
// point at its instantiations, so the IX and IY decoders are separate
// compiled copies without a register pointer.
//
// Opcode fields: x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1,
// q = y & 1; register field values 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
//
// Index forms: where an instruction names HL, H, L or (HL), the prefix
// replaces them by IX, IXH, IXL or (IX+d); an instruction with (IX+d) keeps
// the real H and L for its other operand. EX DE,HL, LD IXH,IXH and LD IXL,IXL
// have no index form. Before an opcode without an index form (or another
// prefix) the prefix is a 4 T-state no-op and the opcode runs unprefixed in
// the same pass of the loop (the loop's dispatch does that; see HasIndexForm).
#pragma once

#include "z80/core.h"
#include "z80/decode_cb.h"
#include "z80/decode_ed.h"
#include "z80/opcodes.h"

namespace z80 {

template <class C> Z80_INLINE void Jr(C& c, bool jump) {
    const int8_t d = static_cast<int8_t>(c.Fetch8());
    if (jump) {
        c.Internal(static_cast<uint16_t>(c.pc - 1), 5);
        c.pc = static_cast<uint16_t>(c.pc + d);
        c.r.WZ = c.pc;
    }
}

// The operand address of an (HL) instruction; with an index prefix (IX+d),
// d read at PC and the 5 T-states of the addition (with `extra` T-states of
// them taken by a following operand read, as in LD (IX+d),n).
template <int XY, class C> Z80_INLINE uint16_t OperandAddress(C& c) {
    if constexpr (XY == kHL) {
        return c.r.HL;
    } else {
        const int8_t d = static_cast<int8_t>(c.Fetch8());
        c.Internal(static_cast<uint16_t>(c.pc - 1), 5);
        c.r.WZ = static_cast<uint16_t>(PairHL<XY>(c.r) + d);
        return c.r.WZ;
    }
}

template <int XY, int op, class C> Z80_INLINE void Exec(C& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    Registers& r = c.r;
    static_assert(XY == kHL || op == 0xCB || HasIndexForm(op), "the loop runs these unprefixed");
    if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {        // NOP
            } else if constexpr (y == 1) { // EX AF,AF' (the other pair as a whole)
                const uint16_t other = Alone(r.AF_);
                r.AF_ = static_cast<uint16_t>(r.A << 8 | c.f);
                r.A = static_cast<uint8_t>(other >> 8);
                c.f = other & 0xFF;
            } else if constexpr (y == 2) { // DJNZ d
                c.Internal(c.IR(), 1);
                const int8_t d = static_cast<int8_t>(c.Fetch8());
                const uint8_t b = static_cast<uint8_t>(Get8<kHL, 0>(r) - 1);
                Set8<kHL, 0>(r, b);
                if (b != 0) {
                    c.Internal(static_cast<uint16_t>(c.pc - 1), 5);
                    c.pc = static_cast<uint16_t>(c.pc + d);
                    r.WZ = c.pc;
                }
            } else if constexpr (y == 3) { // JR d
                Jr(c, true);
            } else { // JR cc,d
                Jr(c, Condition<y - 4>(c));
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) { // LD rr,nn
                Pair<XY, p>(r) = c.Fetch16();
            } else { // ADD HL,rr
                c.Internal(c.IR(), 7);
                PairHL<XY>(r) = Add16(c, PairHL<XY>(r), Pair<XY, p>(r));
            }
        } else if constexpr (z == 2) {
            if constexpr (p == 0 || p == 1) { // LD (BC),A; LD (DE),A; LD A,(BC); LD A,(DE)
                const uint16_t address = p == 0 ? r.BC : r.DE;
                if constexpr (q == 0) {
                    c.Write(address, r.A);
                    r.WZ = static_cast<uint16_t>(r.A << 8 | ((address + 1) & 0xFF));
                } else {
                    r.A = c.Read(address);
                    r.WZ = static_cast<uint16_t>(address + 1);
                }
            } else if constexpr (p == 2) { // LD (nn),HL; LD HL,(nn)
                const uint16_t address = c.Fetch16();
                if constexpr (q == 0)
                    c.Write16(address, PairHL<XY>(r));
                else
                    PairHL<XY>(r) = c.Read16(address);
                r.WZ = static_cast<uint16_t>(address + 1);
            } else { // LD (nn),A; LD A,(nn)
                const uint16_t address = c.Fetch16();
                if constexpr (q == 0) {
                    c.Write(address, r.A);
                    r.WZ = static_cast<uint16_t>(r.A << 8 | ((address + 1) & 0xFF));
                } else {
                    r.A = c.Read(address);
                    r.WZ = static_cast<uint16_t>(address + 1);
                }
            }
        } else if constexpr (z == 3) { // INC rr; DEC rr
            c.Internal(c.IR(), 2);
            uint16_t& rr = Pair<XY, p>(r);
            rr = static_cast<uint16_t>(q == 0 ? rr + 1 : rr - 1);
        } else if constexpr (z == 4 || z == 5) { // INC r; DEC r
            if constexpr (y == 6) {
                const uint16_t address = OperandAddress<XY>(c);
                const uint8_t v = c.Read(address);
                c.Internal(address, 1);
                c.Write(address, z == 4 ? Inc8(c, v) : Dec8(c, v));
            } else {
                const uint8_t v = Get8<XY, y>(r);
                Set8<XY, y>(r, z == 4 ? Inc8(c, v) : Dec8(c, v));
            }
        } else if constexpr (z == 6) { // LD r,n
            if constexpr (y == 6) {
                if constexpr (XY == kHL) {
                    const uint8_t n = c.Fetch8();
                    c.Write(r.HL, n);
                } else { // d, n, then the addition in 2 T-states
                    const int8_t d = static_cast<int8_t>(c.Fetch8());
                    const uint8_t n = c.Fetch8();
                    c.Internal(static_cast<uint16_t>(c.pc - 1), 2);
                    r.WZ = static_cast<uint16_t>(PairHL<XY>(r) + d);
                    c.Write(r.WZ, n);
                }
            } else {
                Set8<XY, y>(r, c.Fetch8());
            }
        } else { // accumulator and flag operations; S, Z and P/V kept unless named,
                 // bits 5 and 3 from the new A
            const unsigned a = r.A;
            constexpr unsigned kKeep = kFlagS | kFlagZ | kFlagV;
            constexpr unsigned k53 = kFlag5 | kFlag3;
            if constexpr (y == 0) { // RLCA: H = N = 0
                r.A = static_cast<uint8_t>((a << 1) | (a >> 7));
                c.SetF((c.f & kKeep) | (a >> 7) | (r.A & k53));
            } else if constexpr (y == 1) { // RRCA
                r.A = static_cast<uint8_t>((a >> 1) | (a << 7));
                c.SetF((c.f & kKeep) | (a & 1) | (r.A & k53));
            } else if constexpr (y == 2) { // RLA
                r.A = static_cast<uint8_t>((a << 1) | (c.f & kFlagC));
                c.SetF((c.f & kKeep) | (a >> 7) | (r.A & k53));
            } else if constexpr (y == 3) { // RRA
                r.A = static_cast<uint8_t>((a >> 1) | ((c.f & kFlagC) << 7));
                c.SetF((c.f & kKeep) | (a & 1) | (r.A & k53));
            } else if constexpr (y == 4) { // DAA: all flags from A but N
                const unsigned entry = daaTbl[a | (c.f & kFlagC) << 8 | ((c.f >> 4) & 1) << 9 |
                                              ((c.f >> 1) & 1) << 10];
                const uint8_t v = static_cast<uint8_t>(entry);
                r.A = v;
                c.SetF(szpTbl[v] | (c.f & kFlagN) | (entry >> 8));
            } else if constexpr (y == 5) { // CPL
                r.A = static_cast<uint8_t>(~a);
                c.SetF((c.f & (kKeep | kFlagC)) | kFlagH | kFlagN | (r.A & k53));
            } else if constexpr (y == 6) { // SCF: bits 5 and 3 as the NMOS chip, with Q
                c.SetF((c.f & kKeep) | kFlagC | (((c.Q() ^ c.f) | a) & k53));
            } else { // CCF: H = the old C
                c.SetF((c.f & kKeep) | ((c.f & kFlagC) ? kFlagH : kFlagC) |
                       (((c.Q() ^ c.f) | a) & k53));
            }
        }
    } else if constexpr (x == 1) {
        if constexpr (op == 0x76) { // HALT: PC stays on it until an interrupt
            c.pc = static_cast<uint16_t>(c.pc - 1);
            c.halted = true;
            c.Attention();             // the interrupt needs to know; the loop may skip ahead
        } else if constexpr (z == 6) { // LD r,(HL); the real H and L with (IX+d)
            const uint16_t address = OperandAddress<XY>(c);
            Set8<kHL, y>(r, c.Read(address));
        } else if constexpr (y == 6) { // LD (HL),r
            const uint16_t address = OperandAddress<XY>(c);
            c.Write(address, Get8<kHL, z>(r));
        } else { // LD r,r'
            if constexpr (y != z) Set8<XY, y>(r, Get8<XY, z>(r));
        }
    } else if constexpr (x == 2) { // ALU A,r
        if constexpr (z == 6) {
            const uint16_t address = OperandAddress<XY>(c);
            Alu<y>(c, c.Read(address));
        } else {
            Alu<y>(c, Get8<XY, z>(r));
        }
    } else if constexpr (z == 0) { // RET cc
        c.Internal(c.IR(), 1);
        if (Condition<y>(c)) {
            c.pc = c.Pop();
            r.WZ = c.pc;
        }
    } else if constexpr (z == 1) {
        if constexpr (q == 0) { // POP rr
            const uint16_t v = c.Pop();
            if constexpr (p == 3) {
                r.A = static_cast<uint8_t>(v >> 8);
                c.f = v & 0xFF;
            } else {
                Pair<XY, p>(r) = v;
            }
        } else if constexpr (p == 0) { // RET
            c.pc = c.Pop();
            r.WZ = c.pc;
        } else if constexpr (p == 1) { // EXX
            const uint16_t bc = Alone(r.BC), de = Alone(r.DE), hl = Alone(r.HL);
            r.BC = Alone(r.BC_);
            r.DE = Alone(r.DE_);
            r.HL = Alone(r.HL_);
            r.BC_ = bc;
            r.DE_ = de;
            r.HL_ = hl;
        } else if constexpr (p == 2) { // JP (HL)
            c.pc = PairHL<XY>(r);
        } else { // LD SP,HL
            c.Internal(c.IR(), 2);
            r.SP = PairHL<XY>(r);
        }
    } else if constexpr (z == 2) { // JP cc,nn
        const uint16_t address = c.Fetch16();
        r.WZ = address;
        if (Condition<y>(c)) c.pc = address;
    } else if constexpr (z == 3) {
        if constexpr (y == 0) { // JP nn
            c.pc = c.Fetch16();
            r.WZ = c.pc;
        } else if constexpr (y == 1) { // CB prefix; DD CB d op / FD CB d op
            if constexpr (XY == kHL) {
                DecodeCB(c, c.FetchOpcode());
            } else {
                const int8_t d = static_cast<int8_t>(c.Fetch8());
                const uint8_t next = c.Fetch8();
                c.Internal(static_cast<uint16_t>(c.pc - 1), 2);
                r.WZ = static_cast<uint16_t>(PairHL<XY>(r) + d);
                DecodeIndexCB(c, r.WZ, next);
            }
        } else if constexpr (y == 2) { // OUT (n),A
            const uint8_t n = c.Fetch8();
            c.Out(static_cast<uint16_t>(r.A << 8 | n), r.A);
            r.WZ = static_cast<uint16_t>(r.A << 8 | ((n + 1) & 0xFF));
        } else if constexpr (y == 3) { // IN A,(n)
            const uint8_t n = c.Fetch8();
            const uint16_t port = static_cast<uint16_t>(r.A << 8 | n);
            r.A = c.In(port);
            r.WZ = static_cast<uint16_t>(port + 1);
        } else if constexpr (y == 4) { // EX (SP),HL
            const uint16_t sp = r.SP;
            const uint16_t v = c.Read16(sp);
            c.Internal(static_cast<uint16_t>(sp + 1), 1);
            const uint16_t hl = PairHL<XY>(r);
            c.Write(static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(hl >> 8));
            c.Write(sp, static_cast<uint8_t>(hl));
            c.Internal(sp, 2);
            PairHL<XY>(r) = v;
            r.WZ = v;
        } else if constexpr (y == 5) { // EX DE,HL
            const uint16_t de = Alone(r.DE);
            r.DE = Alone(r.HL);
            r.HL = de;
        } else if constexpr (y == 6) { // DI
            r.IFF1 = r.IFF2 = 0;
        } else { // EI: no interrupt is accepted before the next instruction
            r.IFF1 = r.IFF2 = 1;
            c.eiAt = c.fetches;
        }
    } else if constexpr (z == 4) { // CALL cc,nn
        const uint16_t address = c.Fetch16();
        r.WZ = address;
        if (Condition<y>(c)) {
            c.Internal(static_cast<uint16_t>(c.pc - 1), 1);
            c.Push(c.pc);
            c.pc = address;
        }
    } else if constexpr (z == 5) {
        if constexpr (q == 0) { // PUSH rr
            c.Internal(c.IR(), 1);
            if constexpr (p == 3)
                c.Push(static_cast<uint16_t>(r.A << 8 | c.f));
            else
                c.Push(Pair<XY, p>(r));
        } else if constexpr (p == 0) { // CALL nn
            const uint16_t address = c.Fetch16();
            r.WZ = address;
            c.Internal(static_cast<uint16_t>(c.pc - 1), 1);
            c.Push(c.pc);
            c.pc = address;
        } else if constexpr (p == 2) { // ED (DD and FD go through the loop's dispatch)
            DecodeED(c, c.FetchOpcode());
        }
    } else if constexpr (z == 6) { // ALU A,n
        Alu<y>(c, c.Fetch8());
    } else { // RST p
        c.Internal(c.IR(), 1);
        c.Push(c.pc);
        c.pc = static_cast<uint16_t>(y * 8);
        r.WZ = c.pc;
    }
}

} // namespace z80
