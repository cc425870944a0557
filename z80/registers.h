// The processor's registers: one object holding every register, the one F
// byte with the flags included.
//
// The byte registers of each set are the halves of little-endian pairs over
// the same storage (F is the low byte of AF, C of BC, ...), so the object is
// also twelve words AF, BC, DE, HL, AF', BC', DE', HL', IX, IY, SP, PC. The
// processor itself writes a byte register by writing its whole pair (see
// Set8 in z80/core.h): a pair read after a byte store would wait for the
// store to leave the host's store buffer, as no host forwards two narrow
// stores into one wider load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z80 {

// The flags' bits in F.
inline constexpr unsigned kFlagS = 0x80, kFlagZ = 0x40, kFlag5 = 0x20, kFlagH = 0x10, kFlag3 = 0x08,
                          kFlagV = 0x04, kFlagN = 0x02, kFlagC = 0x01;

struct Registers {
    union {
        struct {
            uint8_t F, A, C, B, E, D, L, H;
            uint8_t F_, A_, C_, B_, E_, D_, L_, H_; // the alternate set
            uint8_t IXL, IXH, IYL, IYH;
        };
        struct {
            uint16_t AF, BC, DE, HL;
            uint16_t AF_, BC_, DE_, HL_;
            uint16_t IX, IY, SP, PC;
        };
    };
    uint8_t R; // bits 0..6 count opcode fetches; bit 7 only via LD R,A
    uint8_t I;
    uint8_t IM;   // 0, 1 or 2
    uint8_t IFF1; // 0 or 1
    uint8_t IFF2; // 0 or 1
    // Inside the chip: Q, F as the instruction executed last left it when
    // it set the flags, else 0 (SCF and CCF take bits 5 and 3 from it); and
    // MEMPTR (WZ), the address latch that BIT n,(HL) shows in bits 5 and 3.
    uint8_t Q;
    uint16_t WZ;

    // The flags one by one, for routines that stand in for ROM code.
    bool Sign() const { return F & kFlagS; }
    bool Zero() const { return F & kFlagZ; }
    bool HalfCarry() const { return F & kFlagH; }
    bool ParityOverflow() const { return F & kFlagV; }
    bool Subtract() const { return F & kFlagN; }
    bool Carry() const { return F & kFlagC; }
    void SetSign(bool on) { SetFlag(kFlagS, on); }
    void SetZero(bool on) { SetFlag(kFlagZ, on); }
    void SetHalfCarry(bool on) { SetFlag(kFlagH, on); }
    void SetParityOverflow(bool on) { SetFlag(kFlagV, on); }
    void SetSubtract(bool on) { SetFlag(kFlagN, on); }
    void SetCarry(bool on) { SetFlag(kFlagC, on); }

  private:
    void SetFlag(unsigned bit, bool on) { F = static_cast<uint8_t>(on ? F | bit : F & ~bit); }
};
static_assert(offsetof(Registers, PC) == 22 && offsetof(Registers, R) == 24,
              "register object layout");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte registers are halves of pairs");

} // namespace z80
