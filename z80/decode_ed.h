// The ED-prefixed instructions: port I/O on (C), 16-bit ADC/SBC and loads,
// NEG, RETN/RETI, IM, the I and R transfers, RRD/RLD, the block transfers,
// compares and I/O, and the trap opcodes ED FB..ED FF.
//
// A repeating block instruction performs one step per pass of the execution
// loop: when it repeats it lowers PC by 2 so that the loop fetches it afresh
// (R counts both bytes again), which keeps interrupts and the caller's
// deadlines exact during a long LDIR.
//
// A trap opcode hands the processor to the bus (Bus::Trap) with the
// registers written back; the routine may change anything, and the loop
// returns to its caller after it.
#pragma once

#include "z80/core.h"
#include "z80/opcodes.h"

namespace z80 {

// Block step: +1 for the incrementing forms (bit 3 of op clear), -1 else.
template <int op> constexpr int kBlockStep = (op & 0x08) ? -1 : 1;

// Bits 5 and 3 of LDI/LDD and CPI/CPD: bits 1 and 3 of n.
Z80_INLINE constexpr unsigned BlockBits53(unsigned n) {
    return (n & kFlag3) | ((n << 4) & kFlag5);
}

// The P/V flip of a repeating I/O step: set when the parity of the three
// low bits of n is odd.
Z80_INLINE unsigned ParityFlip(unsigned n) {
    return szpTbl[n & 7] & kFlagV ? 0u : kFlagV;
}

template <int op, class C> Z80_INLINE void BlockOp(C& c) {
    constexpr int kind = op & 3; // 0 LD, 1 CP, 2 IN, 3 OUT
    constexpr bool repeat = op & 0x10;
    constexpr uint16_t step = static_cast<uint16_t>(kBlockStep<op>);
    Registers& r = c.r;
    bool again;
    uint16_t busy; // the address on the bus while a repeat winds PC back
    if constexpr (kind == 0) {
        const uint16_t hl = Alone(r.HL), de = Alone(r.DE);
        const uint16_t bc = static_cast<uint16_t>(Alone(r.BC) - 1);
        const uint8_t v = c.Read(hl);
        c.Write(de, v);
        c.Internal(de, 2);
        busy = de;
        r.DE = static_cast<uint16_t>(de + step);
        r.HL = static_cast<uint16_t>(hl + step);
        r.BC = bc;
        c.SetF((c.f & (kFlagS | kFlagZ | kFlagC)) | (bc != 0 ? kFlagV : 0) | BlockBits53(v + r.A));
        again = bc != 0;
    } else if constexpr (kind == 1) {
        const uint16_t hl = Alone(r.HL);
        const uint16_t bc = static_cast<uint16_t>(Alone(r.BC) - 1);
        const unsigned x = r.A, y = c.Read(hl);
        c.Internal(hl, 5);
        busy = hl;
        const unsigned w = x - y;
        const unsigned h = carryTbl[Carries8(x, y, w)] & kFlagH;
        r.WZ = static_cast<uint16_t>(r.WZ + step);
        r.HL = static_cast<uint16_t>(hl + step);
        r.BC = bc;
        c.SetF((c.f & kFlagC) | (szTbl[w & 0xFF] & (kFlagS | kFlagZ)) | h | kFlagN |
               (bc != 0 ? kFlagV : 0) | BlockBits53(w - (h ? 1 : 0)));
        again = bc != 0 && !(c.f & kFlagZ);
    } else {
        c.Internal(c.IR(), 1);
        uint8_t v;
        unsigned k;
        if constexpr (kind == 2) {
            v = c.In(r.BC);
            r.WZ = static_cast<uint16_t>(r.BC + step);
            c.Write(r.HL, v);
            busy = r.HL;
            r.BC = static_cast<uint16_t>(r.BC - 0x100);
            r.HL = static_cast<uint16_t>(r.HL + step);
            k = v + ((r.C + step) & 0xFF);
        } else {
            v = c.Read(r.HL);
            r.BC = static_cast<uint16_t>(r.BC - 0x100);
            c.Out(r.BC, v);
            busy = r.BC;
            r.WZ = static_cast<uint16_t>(r.BC + step);
            r.HL = static_cast<uint16_t>(r.HL + step);
            k = v + r.L;
        }
        // S, Z, 5 and 3 from B; N from bit 7 of the byte; H and C from the
        // carry of k; P/V the parity of (k & 7) ^ B.
        const uint8_t b = r.B;
        c.SetF(szTbl[b] | ((v >> 6) & kFlagN) | (k > 0xFF ? kFlagH | kFlagC : 0) |
               (szpTbl[(k & 7) ^ b] & kFlagV));
        again = b != 0;
    }
    if (repeat && again) {
        c.Internal(busy, 5);
        c.pc = static_cast<uint16_t>(c.pc - 2);
        if constexpr (kind <= 1) r.WZ = static_cast<uint16_t>(c.pc + 1);
        // A step that repeats leaves bits 5 and 3 of PC's high byte in F;
        // the I/O forms also change H and P/V by B and the carry.
        unsigned f = (c.f & ~(kFlag5 | kFlag3)) | ((c.pc >> 8) & (kFlag5 | kFlag3));
        if constexpr (kind >= 2) {
            const unsigned b = r.B;
            if (f & kFlagC) {
                if (f & kFlagN) {
                    f ^= ParityFlip(b - 1);
                    f = (f & ~kFlagH) | ((b & 0x0F) == 0x00 ? kFlagH : 0);
                } else {
                    f ^= ParityFlip(b + 1);
                    f = (f & ~kFlagH) | ((b & 0x0F) == 0x0F ? kFlagH : 0);
                }
            } else {
                f ^= ParityFlip(b);
            }
        }
        c.SetF(f);
    }
}

template <int op, class C> Z80_INLINE void EdOp(C& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    Registers& r = c.r;
    if constexpr (x == 1) {
        if constexpr (z == 0) { // IN r,(C); IN (C) for y = 6
            const uint8_t v = c.In(r.BC);
            r.WZ = static_cast<uint16_t>(r.BC + 1);
            SetInFlags(c, v);
            if constexpr (y != 6) Set8<kHL, y>(r, v);
        } else if constexpr (z == 1) { // OUT (C),r; OUT (C),0 for y = 6
            if constexpr (y == 6)
                c.Out(r.BC, 0);
            else
                c.Out(r.BC, Get8<kHL, y>(r));
            r.WZ = static_cast<uint16_t>(r.BC + 1);
        } else if constexpr (z == 2) { // SBC HL,rr / ADC HL,rr
            c.Internal(c.IR(), 7);
            if constexpr (q == 0)
                Sbc16(c, Pair<kHL, p>(r));
            else
                Adc16(c, Pair<kHL, p>(r));
        } else if constexpr (z == 3) { // LD (nn),rr / LD rr,(nn)
            const uint16_t address = c.Fetch16();
            if constexpr (q == 0)
                c.Write16(address, Pair<kHL, p>(r));
            else
                Pair<kHL, p>(r) = c.Read16(address);
            r.WZ = static_cast<uint16_t>(address + 1);
        } else if constexpr (z == 4) { // NEG
            const uint8_t old = r.A;
            r.A = 0;
            Alu<2>(c, old);
        } else if constexpr (z == 5) { // RETN, RETI: both copy IFF2 into IFF1
            c.pc = c.Pop();
            r.WZ = c.pc;
            r.IFF1 = r.IFF2;
        } else if constexpr (z == 6) { // IM 0, 0, 1, 2 by y & 3
            constexpr int kModes[4] = {0, 0, 1, 2};
            r.IM = kModes[y & 3];
        } else if constexpr (y == 0) { // LD I,A
            c.Internal(c.IR(), 1);
            r.I = r.A;
        } else if constexpr (y == 1) { // LD R,A: all eight bits
            c.Internal(c.IR(), 1);
            c.fetches = 0;
            r.R = r.A;
        } else if constexpr (y == 2 || y == 3) { // LD A,I / LD A,R
            c.Internal(c.IR(), 1);
            if constexpr (y == 2) {
                r.A = r.I;
            } else {
                c.FoldRefresh();
                r.A = r.R;
            }
            c.SetF((c.f & kFlagC) | szTbl[r.A] | (r.IFF2 ? kFlagV : 0));
            c.irAt = c.fetches;
        } else if constexpr (y == 4 || y == 5) { // RRD / RLD
            const uint16_t address = r.HL;
            const uint8_t m = c.Read(address);
            c.Internal(address, 4);
            r.WZ = static_cast<uint16_t>(address + 1);
            const uint8_t a = r.A;
            if constexpr (y == 4) {
                c.Write(address, static_cast<uint8_t>(((a & 0x0F) << 4) | (m >> 4)));
                r.A = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
            } else {
                c.Write(address, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
                r.A = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
            }
            SetInFlags(c, r.A);
        } else { // ED 77, ED 7F: 8 T-states and nothing else
        }
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        BlockOp<op>(c);
    } else if constexpr (op >= 0xFB) {
        c.Flush();
        c.bus.Trap(static_cast<uint8_t>(op), c.t);
        // The routine may have changed anything: the loop starts afresh.
        c.Reload();
        c.Attention();
        c.leave = true;
    } else { // no instruction: 8 T-states and nothing else
    }
}

#define Z80_ED_CASE(n)                                                                             \
    case (n): EdOp<(n)>(c); break;

// The byte after ED, fetched and counted into R.
template <class C> Z80_INLINE void DecodeED(C& c, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_ED_CASE) }
}

#undef Z80_ED_CASE

} // namespace z80
