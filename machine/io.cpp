#include "machine/io.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/devices.h"
#include "machine/host.h"
#include "machine/joystick.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "machine/ulatiming.h"

std::atomic<uint8_t> KeyPorts[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
int LastBorderColor = 7;
uint8_t LastUlaOut = 0;
uint8_t Last0x7FFD, Last0x1FFD, Last0xFFFD;
// The sound chip's registers before the first reset of a 128K or +3.
uint8_t PSG[16] = {0, 0, 0, 0, 0, 0, 0, 0xFF, 0x08, 0x08, 0x08, 0, 0, 0, 0, 0};
void (*UlaSoundTap)(uint32_t, uint8_t) = nullptr;
void (*EarSoundTap)(uint32_t, bool) = nullptr;
void (*MicTap)(uint8_t) = nullptr;
void (*AySoundTap)(uint32_t, int, uint8_t) = nullptr;
If1Ports if1Ports;

namespace {

constexpr int kNumPsgRegisters = 16;

// 0x7FFD bits.
constexpr uint8_t kBankMask = 0x07;
constexpr uint8_t kShadowScreen = 0x08;
constexpr uint8_t kRomSelect = 0x10;
constexpr uint8_t kPagingLock = 0x20;
// 0x1FFD bits.
constexpr uint8_t kAllRam = 0x01;
constexpr uint8_t kHighRom = 0x04;

// The +3 all-RAM configurations by bits 2..1 of 0x1FFD: pages of slots 0..3.
constexpr int kAllRamPages[4][4] = {
    {4, 5, 6, 7},
    {8, 9, 10, 11},
    {8, 9, 10, 7},
    {8, 11, 10, 7},
};

// T-states since the start of the frame.
uint32_t FrameTstate() {
    return uint32_t(Tstates);
}

// The +3 decodes its ports by A1 low and the top address lines: A15..A12
// 0000 the printer port (0x0FFD), 0001 the memory port 0x1FFD, 0010 and
// 0011 the disk controller's status and data (0x2FFD, 0x3FFD), and A15 low
// with A14 high the paging port 0x7FFD. The 128K's paging port is any
// address with A15 and A1 low.
constexpr bool Is128KPagingPort(uint16_t port) {
    return (port & 0x8002) == 0;
}
constexpr bool IsPlus3PagingPort(uint16_t port) {
    return (port & 0xC002) == 0x4000;
}
constexpr bool IsPlus3MemoryPort(uint16_t port) {
    return (port & 0xF002) == 0x1000;
}
constexpr bool IsUnhandledPlus3Port(uint16_t port) {
    const unsigned top = port >> 12;
    return !(port & 0x0002) && (top == 0x0 || top == 0x2 || top == 0x3);
}
// The sound chip on every model, decoded by A15, A14 and A1 as the 128K and
// +3 decode it: register select (and read) 0xFFFD, data 0xBFFD.
constexpr bool IsSoundSelectPort(uint16_t port) {
    return (port & 0xC002) == 0xC000;
}
constexpr bool IsSoundDataPort(uint16_t port) {
    return (port & 0xC002) == 0x8000;
}
// The +2A/+3's floating bus answers only on the printer port's decode with
// A0 high (A15..A12 0000, A1 low: 0x0FFD), and only while the paging is not
// locked.
constexpr bool IsPlus3FloatingBusPort(uint16_t port) {
    return (port & 0xF003) == 0x0001;
}

// The data bus of a read that no device answers, at the T-state the
// processor takes the byte (the last of the I/O cycle's four).
//
// 48K and 128K: the byte the ULA is reading from the displayed screen at
// that T-state (a bitmap byte or an attribute), 0xFF when it reads none
// (the border, the idle half of each 8 T-states).
//
// +2A/+3: the gate array's own floating bus, as Ast A. Moore measured it on
// real machines and described it (World of Spectrum forums, 2017). That
// description could not be read while this was written: the rule here is
// how two of this program's developers recalled it, independently and
// alike, and its parts are not equally sure.
// - More sure: only ports decoded as the printer port with A0 high answer,
//   (port & 0xF003) == 0x0001 (0x0FFD, 0x0001...); every other unattached
//   port reads 0xFF. In the picture the port gives the byte of the gate
//   array's screen read; outside its reads the gate array holds the last
//   byte that crossed the contended memory bus (the processor's read or
//   write in banks 4-7, opcode fetches and a HALT's passes included).
// - Less sure: bit 0 reads 1; with the paging locked the port reads 0xFF;
//   the held byte in the border (a third recollection has 0xFF there) and
//   in the picture's idle T-states (if the gate array's own reads are held
//   too, the last of them would come instead of the processor's byte).
// - Not measured at all: the T-states of the gate array's screen reads,
//   taken as the 128K's (machine/ulatiming.h).
uint8_t FloatingBus(uint16_t port, const ZXConfig& conf) {
    const ula::Timing& timing = ula::TimingOf(conf.machine);
    const int at = ula::ReadAt(timing, static_cast<int>(FrameTstate()) + 3);
    if (conf.machine != 3) return at < 0 ? 0xFF : RealMemory[ScreenSelect][at];
    if (!IsPlus3FloatingBusPort(port) || (Last0x7FFD & kPagingLock)) return 0xFF;
    return static_cast<uint8_t>((at < 0 ? TheBus.LastContended() : RealMemory[ScreenSelect][at]) |
                                0x01);
}

// Bit 6 of the ULA port with no tape signal: the EAR line follows the
// ULA's own output. On an issue 3 board (and the 128K and +3) only the EAR
// output, bit 4 of the last byte written to the port, lifts it far enough to
// read 1; on an issue 2 board the MIC output, bit 3, does too.
uint8_t EarBit(const ZXConfig& conf) {
    const uint8_t lifting = (conf.machine == 48 && conf.issue == 2) ? 0x18 : 0x10;
    return (LastUlaOut & lifting) ? 0x40 : 0x00;
}

// Port 0x7FFD on the 128K and the +3.
void WritePaging(uint8_t value, bool plus3) {
    if (value == Last0x7FFD || (Last0x7FFD & kPagingLock)) return;
    const bool screenChanged = (value ^ Last0x7FFD) & kShadowScreen;
    if (screenChanged) ScreenSwitching(); // the beam draws what it passed from the old one
    ScreenSelect = (value & kShadowScreen) ? 11 : 9;
    Last0x7FFD = value;
    if (screenChanged) ForceScreenRefresh();
    const int rom = (value & kRomSelect) ? 1 : 0;
    if (!plus3) {
        PageIn(3, (value & kBankMask) + 4);
        PageIn(0, rom);
    } else if (!(Last0x1FFD & kAllRam)) {
        PageIn(3, (value & kBankMask) + 4);
        PageIn(0, ((Last0x1FFD & kHighRom) ? 2 : 0) + rom);
    }
}

} // namespace

void OutBank678(uint8_t value) {
    if (value == Last0x1FFD || (Last0x7FFD & kPagingLock)) return;
    if (value & kAllRam) {
        const int* pages = kAllRamPages[(value >> 1) & 3];
        for (int slot = 0; slot < 4; ++slot)
            PageIn(slot, pages[slot]);
    } else {
        PageIn(0, ((value & kHighRom) ? 2 : 0) + ((Last0x7FFD & kRomSelect) ? 1 : 0));
    }
    Last0x1FFD = value;
}

void (*OutHook)(uint16_t port, uint8_t value) = nullptr;

void OutByte(uint16_t port, uint8_t value) {
    if (OutHook) OutHook(port, value);
    if (!(port & 0x04) && machineDevices.printerOut) machineDevices.printerOut(value);
    const ZXConfig& conf = *ZXConfig::smpConf;
    if (!(port & 0x01)) {
        const int color = value & 7;
        if (color != LastBorderColor) {
            LastBorderColor = color;
            SetBorderColor(color);
        }
        LastUlaOut = value;
        if (UlaSoundTap) UlaSoundTap(FrameTstate(), value);
        if (MicTap) MicTap(value);
    }
    if (conf.machine == 128) {
        if (Is128KPagingPort(port)) WritePaging(value, false);
    } else if (conf.machine == 3) {
        if (IsUnhandledPlus3Port(port))
            OrvMesg(MESG_WARNING, "output to unhandled +3 port <%04x>", port);
        else if (IsPlus3MemoryPort(port))
            OutBank678(value);
        else if (IsPlus3PagingPort(port))
            WritePaging(value, true);
    }
    const uint8_t low = port & 0xFF;
    if (IsSoundSelectPort(port)) {
        Last0xFFFD = value;
    } else if (IsSoundDataPort(port) && Last0xFFFD < kNumPsgRegisters) {
        PSG[Last0xFFFD] = value;
        if (AySoundTap && conf.machine != 48) AySoundTap(FrameTstate(), Last0xFFFD, value);
    }
    if (conf.if1 && conf.machine != 3 && if1Ports.outEF) {
        if (low == 0xEF)
            if1Ports.outEF(value);
        else if (low == 0xE7)
            if1Ports.outE7(value);
    }
}

namespace {

// The byte on the data bus when the processor reads port.
uint8_t PortValue(uint16_t port, const ZXConfig& conf) {
    if (uint8_t value; JoystickPortRead(port, value)) return value;
    if (!(port & 0x01)) {
        // Bits 7 and 5 are not connected and read 1.
        uint8_t result = static_cast<uint8_t>(0xBF | EarBit(conf));
        const unsigned lines = port >> 8;
        for (int row = 0; row < 8; ++row)
            if (!(lines & (1u << row))) result &= KeyPorts[row].load(std::memory_order_relaxed);
        result &= JoystickKeyRows(lines);
        return machineDevices.ear ? machineDevices.ear(result) : result;
    }
    if (!(port & 0x04) && machineDevices.printerIn) return machineDevices.printerIn();
    const uint8_t low = port & 0xFF;
    if (conf.machine == 3 && IsPlus3FloatingBusPort(port)) return FloatingBus(port, conf);
    if (conf.machine == 3 && IsUnhandledPlus3Port(port)) {
        OrvMesg(MESG_WARNING, "input from unhandled +3 port <%04x>", port);
        return 0xFF;
    }
    if (IsSoundSelectPort(port)) return Last0xFFFD < kNumPsgRegisters ? PSG[Last0xFFFD] : 0xFF;
    if (conf.machine != 3) {
        if (conf.if1 && if1Ports.inEF) {
            if (low == 0xEF) return if1Ports.inEF();
            if (low == 0xE7) return if1Ports.inE7();
        }
        if (conf.mf128) {
            if (low == 0x3F) {
                PageIn(0, BasicRom);
                return 0xFF;
            }
            if (low == 0xBF) {
                PageIn(0, 3);
                return (Last0x7FFD & kShadowScreen) ? 0xFF : 0x7F;
            }
        }
    }
    return FloatingBus(port, conf);
}

} // namespace

// The 128K's paging latch is clocked by any I/O cycle that decodes as its
// port, a read as well as a write (its decode is described as /IORQ with A15
// and A1 low, without /WR): a read from such an address (0x7FFD itself, but
// also 0x1FFD, 0x7FFC...) latches the byte on the data bus, for 0x7FFD the
// floating bus, as a write. This is the 128K's and grey +2's long-known
// "reading 0x7FFD pages memory" behaviour, as programmers of those machines
// describe it (recalled, not checked against a schematic here); the
// +2A/+3's gate array decodes the write strobe and does not do it.
uint8_t InByte(uint16_t port) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    const uint8_t value = PortValue(port, conf);
    if (conf.machine == 128 && Is128KPagingPort(port)) WritePaging(value, false);
    return value;
}
