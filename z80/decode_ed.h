// The ED-prefixed instructions: port I/O on (C), 16-bit ADC/SBC and loads,
// NEG, RETN/RETI, IM, the I and R transfers, RRD/RLD, the block transfers,
// compares and I/O, and the emulator's trap opcodes ED FB..ED FF.
//
// Included only by emul.cpp. A repeating block instruction performs one step
// per pass of the execution loop: when it repeats it lowers PC by 2 so that
// the loop fetches it afresh (R counts both bytes again), which keeps
// interrupts, hooks and line timing exact during a long LDIR.
//
// A trap hands the machine to a host routine that works on Cpu, the flag
// variables and memory directly and returns to the emulated caller by popping
// PC itself when it stands in for a ROM subroutine.
#pragma once

#include "media/loadsave.h"
#include "media/snapshot.h"
#include "peripherals/if1.h"
#include "z80/ops.h"

namespace z80 {

// Block step: +1 for the incrementing forms (bit 3 of op clear), -1 else.
template <int op> constexpr int kBlockStep = (op & 0x08) ? -1 : 1;

template <int op> Z80_INLINE void BlockOp(Core& c) {
    constexpr int kind = op & 3; // 0 LD, 1 CP, 2 IN, 3 OUT
    constexpr bool repeat = op & 0x10;
    constexpr uint16_t step = static_cast<uint16_t>(kBlockStep<op>);
    bool again;
    if constexpr (kind == 0) {
        Store(c, Cpu.DE, Read8(c, Cpu.HL));
        Cpu.DE = static_cast<uint16_t>(Cpu.DE + step);
        Cpu.HL = static_cast<uint16_t>(Cpu.HL + step);
        Cpu.BC = static_cast<uint16_t>(Cpu.BC - 1);
        c.f = (c.f & (kFlagS | kFlagZ | kFlagC)) | (Cpu.BC != 0 ? kFlagV : 0);
        again = Cpu.BC != 0;
    } else if constexpr (kind == 1) {
        const unsigned x = Cpu.A, y = Read8(c, Cpu.HL);
        const unsigned w = x - y;
        Cpu.HL = static_cast<uint16_t>(Cpu.HL + step);
        Cpu.BC = static_cast<uint16_t>(Cpu.BC - 1);
        c.f = (c.f & kFlagC) | szTbl[w & 0xFF] | (carryTbl[Carries8(x, y, w)] & kFlagH) | kFlagN |
              (Cpu.BC != 0 ? kFlagV : 0);
        again = Cpu.BC != 0 && !(c.f & kFlagZ);
    } else if constexpr (kind == 2) {
        const uint8_t v = In(c, Cpu.BC);
        Store(c, Cpu.HL, v);
        --Cpu.B;
        Cpu.HL = static_cast<uint16_t>(Cpu.HL + step);
        c.f = (c.f & ~kFlagZ) | (Cpu.B == 0 ? kFlagZ : 0) | kFlagN;
        again = Cpu.B != 0;
    } else {
        --Cpu.B;
        Out(c, Cpu.BC, Read8(c, Cpu.HL));
        Cpu.HL = static_cast<uint16_t>(Cpu.HL + step);
        c.f = (c.f & ~kFlagZ) | (Cpu.B == 0 ? kFlagZ : 0) | kFlagN;
        again = Cpu.B != 0;
    }
    if (repeat && again) {
        c.pc = static_cast<uint16_t>(c.pc - 2);
        c.t += 21;
    } else {
        c.t += 16;
    }
}

template <int op> Z80_INLINE void EdOp(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) { // IN r,(C); IN (C) for y = 6
            const uint8_t v = In(c, Cpu.BC);
            SetInFlags(c, v);
            if constexpr (y != 6) Reg8<kHL, y>() = v;
            c.t += 12;
        } else if constexpr (z == 1) { // OUT (C),r; OUT (C),0 for y = 6
            if constexpr (y == 6)
                Out(c, Cpu.BC, 0);
            else
                Out(c, Cpu.BC, Reg8<kHL, y>());
            c.t += 12;
        } else if constexpr (z == 2) { // SBC HL,rr / ADC HL,rr
            if constexpr (q == 0)
                Sbc16(c, Pair<kHL, p>());
            else
                Adc16(c, Pair<kHL, p>());
            c.t += 15;
        } else if constexpr (z == 3) { // LD (nn),rr / LD rr,(nn)
            const uint16_t address = Fetch16(c);
            if constexpr (q == 0)
                Store16(c, address, Pair<kHL, p>());
            else
                Pair<kHL, p>() = Read16(c, address);
            c.t += 20;
        } else if constexpr (z == 4) { // NEG
            const uint8_t old = Cpu.A;
            Cpu.A = 0;
            Alu<2>(c, old);
            c.t += 8;
        } else if constexpr (z == 5) { // RETN; RETI (0x4D) leaves IFF1 alone
            c.pc = Pop(c);
            if constexpr (op != 0x4D) Cpu.IFF1 = Cpu.IFF2;
            c.t += 14;
        } else if constexpr (z == 6) { // IM 0, 0, 1, 2 by y & 3
            constexpr int kModes[4] = {0, 0, 1, 2};
            Cpu.IM = kModes[y & 3];
            c.t += 8;
        } else if constexpr (y == 0) { // LD I,A
            Cpu.I = Cpu.A;
            c.t += 9;
        } else if constexpr (y == 1) { // LD R,A: all eight bits
            c.fetches = 0;
            Cpu.R = Cpu.A;
            c.t += 9;
        } else if constexpr (y == 2 || y == 3) { // LD A,I / LD A,R
            if constexpr (y == 2) {
                Cpu.A = Cpu.I;
            } else {
                FoldRefresh(c);
                Cpu.A = Cpu.R;
            }
            c.f = (c.f & kFlagC) | szTbl[Cpu.A] | (Cpu.IFF2 ? kFlagV : 0);
            c.t += 9;
        } else if constexpr (y == 4 || y == 5) { // RRD / RLD
            const uint16_t address = Cpu.HL;
            const uint8_t m = Read8(c, address);
            const uint8_t a = Cpu.A;
            if constexpr (y == 4) {
                Store(c, address, static_cast<uint8_t>(((a & 0x0F) << 4) | (m >> 4)));
                Cpu.A = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
            } else {
                Store(c, address, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
                Cpu.A = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
            }
            SetInFlags(c, Cpu.A);
            c.t += 18;
        } else { // ED 77, ED 7F
            c.t += 8;
        }
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        BlockOp<op>(c);
    } else if constexpr (op >= 0xFB) {
        c.t += 8;
        Flush(c);
        if constexpr (op == 0xFB)
            LevelLoaderTrap();
        else if constexpr (op == 0xFC)
            Loader();
        else if constexpr (op == 0xFD)
            Saver();
        else if constexpr (op == 0xFE)
            RS232IpTrap();
        else
            RS232OpTrap();
        // The routine may have changed anything: the loop starts afresh.
        Reload(c);
        Attention(c);
        c.leave = true;
    } else { // no instruction: 8 T-states and nothing else
        c.t += 8;
    }
}

#define Z80_ED_CASE(n)                                                                             \
    case (n): EdOp<(n)>(c); break;

// The byte after ED, already fetched with R counted.
Z80_INLINE void z80_DecodeED(Core& c, uint8_t op) {
    switch (op) { Z80_OPCODES(Z80_ED_CASE) }
}

#undef Z80_ED_CASE

} // namespace z80
