// The register record, the live flag variables and the whole-processor
// operations: packing F, initialisation, reset and the non-maskable
// interrupt.
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/snapshot.h"
#include "z80/emul.h"
#include "z80/ops.h"

Z80Registers Cpu;
int SignFlag, ZeroFlag, HalfCarryFlag, ParityOverflowFlag, AddSubFlag, CarryFlag;

void Z80_StoreFlags() {
    Cpu.F = static_cast<uint8_t>((Cpu.F & 0x28) | (SignFlag ? 0x80 : 0) | (ZeroFlag ? 0x40 : 0) |
                                 (HalfCarryFlag ? 0x10 : 0) | (ParityOverflowFlag ? 0x04 : 0) |
                                 (AddSubFlag ? 0x02 : 0) | (CarryFlag ? 0x01 : 0));
}

void Z80_RetrieveFlags() {
    const uint8_t f = Cpu.F;
    SignFlag = (f >> 7) & 1;
    ZeroFlag = (f >> 6) & 1;
    HalfCarryFlag = (f >> 4) & 1;
    ParityOverflowFlag = (f >> 2) & 1;
    AddSubFlag = (f >> 1) & 1;
    CarryFlag = f & 1;
}

int Z80_Init() {
    OnQuit(z80_Quit);
    SignFlag = ZeroFlag = HalfCarryFlag = ParityOverflowFlag = AddSubFlag = CarryFlag = 0;
    Z80_Reset();
    return 0;
}

void Z80_Reset() {
    // The other registers, the flags and the loop's counters survive a reset.
    Cpu.PC = 0;
    Cpu.I = 0;
    Cpu.R = 0;
    Cpu.IM = 0;
    Cpu.IFF1 = 0;
    Cpu.IFF2 = 0;
    LastSnapshotName[0] = '\0';
    InitPages();
    Last0x7FFD = 0;
    Last0x1FFD = 0;
    Last0xFFFD = 0;
    if (ScreenSelect != 9) {
        ScreenSelect = 9;
        ForceScreenRefresh();
    }
    if (ZXConfig::smpConf->machine != 48) {
        for (int reg = 0; reg < 16; ++reg) {
            OutByte(0xFFFD, static_cast<uint8_t>(reg));
            OutByte(0xBFFD, 0);
        }
    }
}

void Z80_NMI() {
    Tstates += 15;
    Cpu.IFF2 = Cpu.IFF1;
    Cpu.IFF1 = 0;
    // A halted processor sits on its HALT: return to the byte after it.
    if (ReadByte(Cpu.PC) == 0x76) Cpu.PC = static_cast<uint16_t>(Cpu.PC + 1);
    z80::PushWord(Cpu.PC);
    Cpu.PC = 0x0066;
}

void z80_Quit() {}
