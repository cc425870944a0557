// The processor against an independent Z80 core (libz80ex): random
// instructions from every opcode page, with random registers and memory, run
// on both, and the documented state compared after each instruction:
// registers, S Z H P/V N C, memory written, port writes and T-states.
//
// Both cores see one flat 64 KB of RAM and the same port model: a read
// returns a fixed function of the port, writes are recorded (ours through a
// bus of this test). The instruction at PC is written before each
// step, so every page is exercised evenly; a repeating block instruction is
// left in place now and then so that its repeats run too. Emulator traps
// (ED FB..ED FF) are never generated: they call host routines.
//
// Every bit of F is compared, except where the reference keeps no model of
// the chip state the bits show (named at their place): bits 5 and 3 after
// SCF and CCF (Q), after BIT n,(HL) (MEMPTR), and after a step of a block
// instruction that repeats.
#include "z80/z80.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

namespace {

// --- the shared bus -------------------------------------------------------

uint8_t PortValue(uint16_t port) {
    const uint32_t h = port * 0x9E3779B1u;
    return static_cast<uint8_t>(h >> 13);
}

struct PortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
};
std::vector<PortWrite> ourPortWrites, refPortWrites;

uint8_t ourMem[65536];
uint8_t refMem[65536];
std::vector<uint16_t> refWrites;

uint8_t& Our(uint16_t address) {
    return ourMem[address];
}

// Our processor's bus: the flat RAM and the port model.
struct Bus {
    uint8_t Fetch(uint16_t address, int&) { return ourMem[address]; }
    uint8_t Read(uint16_t address, int&) { return ourMem[address]; }
    void Write(uint16_t address, uint8_t value, int&) { ourMem[address] = value; }
    uint8_t In(uint16_t port, int&) { return PortValue(port); }
    void Out(uint16_t port, uint8_t value, int&) { ourPortWrites.push_back({port, value}); }
    void Internal(uint16_t, int, int&) {}
    uint8_t Acknowledge(int&) { return 0xFF; }
    uint8_t Peek(uint16_t address) const { return ourMem[address]; }
    bool Hooked(unsigned, bool) const { return false; }
    void BeforeFetch(uint16_t) {}
    void AfterFetch(uint16_t) {}
    void Trap(uint8_t, int) {}
    int Deadline(int&) const { return z80::kStop; }
};
Bus ourBus;
z80::Processor<Bus> ourCpu{ourBus};
z80::Registers& Cpu = ourCpu.regs;

Z80EX_BYTE RefRead(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) {
    return refMem[address];
}
void RefWrite(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) {
    refMem[address] = value;
    refWrites.push_back(address);
}
Z80EX_BYTE RefIn(Z80EX_CONTEXT*, Z80EX_WORD port, void*) {
    return PortValue(port);
}
void RefOut(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void*) {
    refPortWrites.push_back({port, value});
}
Z80EX_BYTE RefIntVector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

// --- random numbers (fixed seed: every run checks the same instructions) ---

struct Rng {
    uint64_t s;
    uint64_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
    unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 32) % n); }
};

// --- processor states ---------------------------------------------------------

struct State {
    uint16_t af, bc, de, hl, af_, bc_, de_, hl_, ix, iy, sp, pc;
    uint8_t i, r, im, iff1, iff2;
    bool operator==(const State&) const = default;
};

State Ours() {
    return {Cpu.AF, Cpu.BC, Cpu.DE, Cpu.HL, Cpu.AF_, Cpu.BC_, Cpu.DE_,  Cpu.HL_, Cpu.IX,
            Cpu.IY, Cpu.SP, Cpu.PC, Cpu.I,  Cpu.R,   Cpu.IM,  Cpu.IFF1, Cpu.IFF2};
}

State Ref(Z80EX_CONTEXT* cpu) {
    auto reg = [cpu](Z80_REG_T r) { return z80ex_get_reg(cpu, r); };
    return {reg(regAF),
            reg(regBC),
            reg(regDE),
            reg(regHL),
            reg(regAF_),
            reg(regBC_),
            reg(regDE_),
            reg(regHL_),
            reg(regIX),
            reg(regIY),
            reg(regSP),
            reg(regPC),
            static_cast<uint8_t>(reg(regI)),
            static_cast<uint8_t>((reg(regR) & 0x7F) | (reg(regR7) & 0x80)),
            static_cast<uint8_t>(reg(regIM)),
            static_cast<uint8_t>(reg(regIFF1)),
            static_cast<uint8_t>(reg(regIFF2))};
}

void SetOurs(const State& s) {
    Cpu.AF = s.af;
    Cpu.BC = s.bc;
    Cpu.DE = s.de;
    Cpu.HL = s.hl;
    Cpu.AF_ = s.af_;
    Cpu.BC_ = s.bc_;
    Cpu.DE_ = s.de_;
    Cpu.HL_ = s.hl_;
    Cpu.IX = s.ix;
    Cpu.IY = s.iy;
    Cpu.SP = s.sp;
    Cpu.PC = s.pc;
    Cpu.I = s.i;
    Cpu.R = s.r;
    Cpu.IM = s.im;
    Cpu.IFF1 = s.iff1;
    Cpu.IFF2 = s.iff2;
    ourCpu.after = {};
}

void SetRef(Z80EX_CONTEXT* cpu, const State& s, bool reset) {
    if (reset) z80ex_reset(cpu); // the only way out of a HALT
    z80ex_set_reg(cpu, regAF, s.af);
    z80ex_set_reg(cpu, regBC, s.bc);
    z80ex_set_reg(cpu, regDE, s.de);
    z80ex_set_reg(cpu, regHL, s.hl);
    z80ex_set_reg(cpu, regAF_, s.af_);
    z80ex_set_reg(cpu, regBC_, s.bc_);
    z80ex_set_reg(cpu, regDE_, s.de_);
    z80ex_set_reg(cpu, regHL_, s.hl_);
    z80ex_set_reg(cpu, regIX, s.ix);
    z80ex_set_reg(cpu, regIY, s.iy);
    z80ex_set_reg(cpu, regSP, s.sp);
    z80ex_set_reg(cpu, regPC, s.pc);
    z80ex_set_reg(cpu, regI, s.i);
    z80ex_set_reg(cpu, regR, s.r);
    z80ex_set_reg(cpu, regR7, s.r & 0x80);
    z80ex_set_reg(cpu, regIM, s.im);
    z80ex_set_reg(cpu, regIFF1, s.iff1);
    z80ex_set_reg(cpu, regIFF2, s.iff2);
}

std::string Hex(unsigned v, int digits) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[i] = kDigits[v & 15];
    return s;
}

std::string Describe(const State& s) {
    std::ostringstream out;
    out << "AF=" << Hex(s.af, 4) << " BC=" << Hex(s.bc, 4) << " DE=" << Hex(s.de, 4)
        << " HL=" << Hex(s.hl, 4) << " AF'=" << Hex(s.af_, 4) << " BC'=" << Hex(s.bc_, 4)
        << " DE'=" << Hex(s.de_, 4) << " HL'=" << Hex(s.hl_, 4) << " IX=" << Hex(s.ix, 4)
        << " IY=" << Hex(s.iy, 4) << " SP=" << Hex(s.sp, 4) << " PC=" << Hex(s.pc, 4)
        << " I=" << Hex(s.i, 2) << " R=" << Hex(s.r, 2) << " IM=" << int(s.im)
        << " IFF=" << int(s.iff1) << int(s.iff2);
    return out.str();
}

// --- instruction generation ------------------------------------------------------

enum Page { kBase, kCB, kED, kDD, kFD, kDDCB, kFDCB, kPages };
const char* const kPageNames[kPages] = {"", "CB", "ED", "DD", "FD", "DDCB", "FDCB"};

bool IsPrefix(uint8_t b) {
    return b == 0xCB || b == 0xDD || b == 0xED || b == 0xFD;
}
bool IsTrap(uint8_t op) {
    return op >= 0xFB;
}

struct Instruction {
    Page page = kBase;
    uint8_t op = 0; // the opcode within its page
    std::vector<uint8_t> bytes;
    int extraPrefixes = 0; // DD/FD bytes put in front of the instruction
};

// An instruction of the page at random, operands random; sometimes one or two
// further DD/FD prefixes in front where the result stays the same instruction.
Instruction Generate(Rng& rng) {
    Instruction in;
    in.page = static_cast<Page>(rng.Below(kPages));
    switch (in.page) {
    case kBase:
        do
            in.op = rng.Byte();
        while (IsPrefix(in.op));
        in.bytes = {in.op};
        break;
    case kCB:
        in.op = rng.Byte();
        in.bytes = {0xCB, in.op};
        break;
    case kED:
        do
            in.op = rng.Byte();
        while (IsTrap(in.op));
        in.bytes = {0xED, in.op};
        break;
    case kDD:
    case kFD:
        do
            in.op = rng.Byte();
        while (in.op == 0xCB || in.op == 0xDD || in.op == 0xFD);
        in.bytes = {static_cast<uint8_t>(in.page == kDD ? 0xDD : 0xFD), in.op};
        if (in.op == 0xED) { // the prefix is a no-op before an ED instruction
            uint8_t ed;
            do
                ed = rng.Byte();
            while (IsTrap(ed));
            in.bytes.push_back(ed);
        }
        break;
    default:
        in.op = rng.Byte();
        in.bytes = {static_cast<uint8_t>(in.page == kDDCB ? 0xDD : 0xFD), 0xCB, rng.Byte(), in.op};
        break;
    }
    // Another prefix in front keeps the meaning unless it would turn an
    // unprefixed instruction into an index form, or CB into DD CB.
    const bool prefixable = in.page == kDD || in.page == kFD || in.page == kDDCB ||
                            in.page == kFDCB || in.page == kED ||
                            (in.page == kBase && !z80::HasIndexForm(in.op));
    if (prefixable && rng.Below(8) == 0) {
        in.extraPrefixes = 1 + static_cast<int>(rng.Below(2));
        for (int i = 0; i < in.extraPrefixes; ++i)
            in.bytes.insert(in.bytes.begin(), rng.Below(2) ? 0xDD : 0xFD);
    }
    for (int i = 0; i < 3; ++i)
        in.bytes.push_back(rng.Byte());
    return in;
}

// The instruction that takes effect: further prefixes and prefixes before an
// opcode without an index form are passes of their own.
std::pair<Page, uint8_t> Effective(const std::vector<uint8_t>& b) {
    size_t i = 0;
    for (;;) {
        const bool prefix = b[i] == 0xDD || b[i] == 0xFD;
        if (!prefix) break;
        const uint8_t next = b[i + 1];
        if (next == 0xDD || next == 0xFD || (next != 0xCB && !z80::HasIndexForm(next)))
            ++i;
        else
            break;
    }
    if (b[i] == 0xCB) return {kCB, b[i + 1]};
    if (b[i] == 0xED) return {kED, b[i + 1]};
    if (b[i] == 0xDD || b[i] == 0xFD) {
        const bool ix = b[i] == 0xDD;
        if (b[i + 1] == 0xCB) return {ix ? kDDCB : kFDCB, b[i + 3]};
        return {ix ? kDD : kFD, b[i + 1]};
    }
    return {kBase, b[i]};
}

std::string Bytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes)
        s += Hex(b, 2) + " ";
    return s;
}

// --- the check ---------------------------------------------------------------

class Reference : public ::testing::Test {
  protected:
    void SetUp() override {
        mRef = z80ex_create(RefRead, nullptr, RefWrite, nullptr, RefIn, nullptr, RefOut, nullptr,
                            RefIntVector, nullptr);
    }
    void TearDown() override { z80ex_destroy(mRef); }

    Z80EX_CONTEXT* mRef = nullptr;
};

// One instruction on our core (a prefix before an opcode without an index
// form, or before another prefix, is part of it). Returns the T-states.
int StepOurs() {
    ourCpu.t = 0;
    ourCpu.Run<true>(1 << 30, true);
    return ourCpu.t;
}

int StepRef(Z80EX_CONTEXT* cpu) {
    int total = 0;
    do
        total += z80ex_step(cpu);
    while (z80ex_last_op_type(cpu) != 0);
    return total;
}

TEST_F(Reference, MillionsOfRandomInstructionsAgreeWithZ80ex) {
    constexpr int kStreams = 1500;
    constexpr int kPerStream = 1000;
    Rng rng{0x5EED0F2A80C0FFEEULL};
    // Executions per page and opcode, to show that every one ran.
    std::array<std::array<int, 256>, kPages> seen{};
    long compared = 0;

    for (int stream = 0; stream < kStreams; ++stream) {
        for (int a = 0; a < 65536; a += 8) {
            const uint64_t v = rng.Next();
            std::memcpy(&refMem[a], &v, 8);
            std::memcpy(&Our(static_cast<uint16_t>(a)), &v, 8);
        }
        State start;
        uint16_t* words[] = {&start.af,  &start.bc,  &start.de, &start.hl, &start.af_, &start.bc_,
                             &start.de_, &start.hl_, &start.ix, &start.iy, &start.sp,  &start.pc};
        for (uint16_t* w : words)
            *w = static_cast<uint16_t>(rng.Next());
        start.i = rng.Byte();
        start.r = rng.Byte();
        start.im = static_cast<uint8_t>(rng.Below(3));
        start.iff1 = start.iff2 = static_cast<uint8_t>(rng.Below(2));
        SetOurs(start);
        SetRef(mRef, start, true);

        // The address of the instruction run last; none yet (a stream may
        // start at any address, 0xFFFF included).
        int lastStart = -1;
        int repeats = 0;
        Instruction in;
        for (int n = 0; n < kPerStream; ++n) {
            const uint16_t pc = Cpu.PC;
            // A repeating block instruction stays in place for a while.
            const bool again = pc == lastStart && repeats < 40 && in.page == kED &&
                               (in.op & 0xF4) == 0xB0 && in.extraPrefixes == 0 && Our(pc) == 0xED &&
                               Our(static_cast<uint16_t>(pc + 1)) == in.op;
            if (again) {
                ++repeats;
            } else {
                repeats = 0;
                in = Generate(rng);
                for (size_t i = 0; i < in.bytes.size(); ++i) {
                    const uint16_t a = static_cast<uint16_t>(pc + i);
                    refMem[a] = in.bytes[i];
                    Our(a) = in.bytes[i];
                }
            }
            lastStart = pc;
            ++seen[in.page][in.op];

            const State before = Ours();
            const State refBefore = Ref(mRef);
            ourPortWrites.clear();
            refPortWrites.clear();
            refWrites.clear();
            const int ourT = StepOurs();
            const int refT = StepRef(mRef);
            State ours = Ours();
            State ref = Ref(mRef);

            // Where the reference has no model of the chip's state, the
            // comparison takes ours.
            const auto [page, op] = Effective(in.bytes);
            uint8_t fMask = 0xFF;
            // SCF and CCF: bits 5 and 3 depend on Q, which the reference
            // does not keep.
            if (page == kBase && (op == 0x37 || op == 0x3F)) fMask = 0xD7;
            // BIT n,(HL): bits 5 and 3 show MEMPTR, which the reference
            // keeps apart (it cannot be set from ours).
            if (page == kCB && (op & 0xC7) == 0x46) fMask = 0xD7;
            // A block instruction that repeats: bits 5 and 3 from PC, and for
            // the I/O forms H and P/V changed by B (the reference keeps the
            // flags of a single step).
            const size_t edAt = static_cast<size_t>(
                std::find(in.bytes.begin(), in.bytes.end(), 0xED) - in.bytes.begin());
            const bool repeats = page == kED && (op & 0xF4) == 0xB0 &&
                                 ours.pc == static_cast<uint16_t>(before.pc + edAt);
            if (repeats) fMask = (op & 2) ? 0xC3 : 0xD7;
            ours.af &= static_cast<uint16_t>(0xFF00 | fMask);
            ref.af &= static_cast<uint16_t>(0xFF00 | fMask);

            bool same = ours == ref && ourT == refT && ourPortWrites == refPortWrites;
            std::string memoryNote;
            for (uint16_t a : refWrites) {
                if (Our(a) != refMem[a]) {
                    same = false;
                    memoryNote = " memory " + Hex(a, 4) + ": ours " + Hex(Our(a), 2) + " ref " +
                                 Hex(refMem[a], 2);
                }
            }
            if ((n & 63) == 63 || n == kPerStream - 1) {
                for (int a = 0; a < 65536; ++a) {
                    if (Our(static_cast<uint16_t>(a)) != refMem[a]) {
                        same = false;
                        memoryNote = " stray store at " + Hex(a, 4) + " within the last 64";
                        break;
                    }
                }
            }
            ASSERT_TRUE(same) << "instruction " << Bytes(in.bytes) << "(page "
                              << kPageNames[in.page] << " op " << Hex(in.op, 2) << ") at "
                              << Hex(pc, 4) << "\nbefore " << Describe(before) << "\nref    "
                              << Describe(refBefore) << "\nours   " << Describe(ours)
                              << " T=" << ourT << "\nref    " << Describe(ref) << " T=" << refT
                              << memoryNote << "\nport writes ours " << ourPortWrites.size()
                              << " ref " << refPortWrites.size();
            ++compared;

            // The reference continues from our state, so that a difference the
            // design allows does not carry over. A HALT holds both cores on
            // it: both step past it.
            State s = Ours();
            const bool halted = z80ex_doing_halt(mRef);
            if (halted) {
                s.pc = static_cast<uint16_t>(s.pc + 1);
                Cpu.PC = s.pc;
            }
            SetRef(mRef, s, halted);
        }
    }
    EXPECT_GE(compared, 1000000);
    for (int page = 0; page < kPages; ++page) {
        for (int op = 0; op < 256; ++op) {
            const bool excluded =
                (page == kBase && IsPrefix(static_cast<uint8_t>(op))) ||
                (page == kED && IsTrap(static_cast<uint8_t>(op))) ||
                ((page == kDD || page == kFD) && (op == 0xCB || op == 0xDD || op == 0xFD));
            if (!excluded) {
                EXPECT_GT(seen[page][op], 0) << kPageNames[page] << " " << Hex(op, 2);
            }
        }
    }
}

} // namespace
