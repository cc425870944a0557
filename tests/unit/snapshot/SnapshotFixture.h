// A machine for the snapshot tests: a settings record, the page pool with
// the model's ROM images (the free ones from lib/ in the build tree) mapped
// as at power-on, and the calls into the display and the message reporter
// recorded by the spies (tests/support/spies). Helpers fill the machine with
// a state of their own, capture the whole state and build snapshot files.
#pragma once

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "tests/support/Settings.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/spies/Spies.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace qelo::test {

using Lines = std::vector<std::string>;

// Everything a snapshot may carry or a save may touch.
struct MachineState {
    z80::Registers cpu;
    int flags[6];
    int border;
    uint8_t last7ffd, last1ffd, lastfffd;
    uint8_t psg[16];
    int pages[4];
    int screen;
    int machine, issue;
    bool if1;
    std::vector<Bytes> ram; // banks 0..7

    bool operator==(const MachineState& o) const {
        const z80::Registers& a = cpu;
        const z80::Registers& b = o.cpu;
        const bool registers = a.AF == b.AF && a.BC == b.BC && a.DE == b.DE && a.HL == b.HL &&
                               a.AF_ == b.AF_ && a.BC_ == b.BC_ && a.DE_ == b.DE_ &&
                               a.HL_ == b.HL_ && a.IX == b.IX && a.IY == b.IY && a.SP == b.SP &&
                               a.PC == b.PC && a.R == b.R && a.I == b.I && a.IM == b.IM &&
                               a.IFF1 == b.IFF1 && a.IFF2 == b.IFF2;
        return registers && memcmp(flags, o.flags, sizeof flags) == 0 && border == o.border &&
               last7ffd == o.last7ffd && last1ffd == o.last1ffd && lastfffd == o.lastfffd &&
               memcmp(psg, o.psg, sizeof psg) == 0 && memcmp(pages, o.pages, sizeof pages) == 0 &&
               screen == o.screen && machine == o.machine && issue == o.issue && if1 == o.if1 &&
               ram == o.ram;
    }
};

inline std::ostream& operator<<(std::ostream& os, const MachineState& s) {
    const z80::Registers& c = s.cpu;
    char text[400];
    snprintf(text, sizeof text,
             "AF=%04x BC=%04x DE=%04x HL=%04x AF'=%04x BC'=%04x DE'=%04x HL'=%04x IX=%04x "
             "IY=%04x SP=%04x PC=%04x R=%02x I=%02x IM=%d IFF=%d%d flags=%d%d%d%d%d%d border=%d "
             "7ffd=%02x 1ffd=%02x fffd=%02x map=%d,%d,%d,%d screen=%d machine=%d issue=%d if1=%d",
             c.AF, c.BC, c.DE, c.HL, c.AF_, c.BC_, c.DE_, c.HL_, c.IX, c.IY, c.SP, c.PC, c.R, c.I,
             c.IM, c.IFF1, c.IFF2, s.flags[0], s.flags[1], s.flags[2], s.flags[3], s.flags[4],
             s.flags[5], s.border, s.last7ffd, s.last1ffd, s.lastfffd, s.pages[0], s.pages[1],
             s.pages[2], s.pages[3], s.screen, s.machine, s.issue, s.if1);
    os << text;
    for (size_t bank = 0; bank < s.ram.size(); ++bank) {
        unsigned sum = 0;
        for (unsigned char b : s.ram[bank])
            sum = sum * 31 + b;
        os << " bank" << bank << "=" << std::hex << sum << std::dec;
    }
    return os;
}

class SnapshotTest : public ::testing::Test {
  public:
    // Bytes that compress in every way: runs, lone and doubled EDs, noise.
    static Bytes PagePattern(unsigned seed) {
        Bytes page(kPageSize);
        unsigned x = seed * 2654435761u + 1;
        for (int i = 0; i < kPageSize;) {
            x = x * 1103515245u + 12345u;
            const int kind = (x >> 16) % 8, length = 1 + (x >> 8) % 300;
            const uint8_t value = kind == 0 ? 0xED : static_cast<uint8_t>(x >> 24);
            for (int k = 0; k < (kind < 3 ? length : 1) && i < kPageSize; ++k)
                page[i++] = kind == 3 ? static_cast<uint8_t>(x >> (k % 24)) : value;
        }
        return page;
    }

  protected:
    // Power-on map of the model with its ROMs, fresh latches, no Interface 1.
    void Boot(int model) {
        static bool pool = false;
        if (!pool) InitMemory();
        pool = true;
        ZXConfig& c = conf();
        c.if1 = false;
        c.mf128 = false;
        c.machine = model;
        BasicRom = BasicRomOf(model);
        ASSERT_EQ(ReadROMs(), 0);
        Last0x7FFD = Last0x1FFD = Last0xFFFD = 0;
        ScreenSelect = 9;
        LastBorderColor = 7;
        InitPages();
        spy::Install();
    }

    ZXConfig& conf() { return mSettings.conf(); }
    std::string File(const std::string& name) const { return mSettings.dir().file(name); }

    // An Interface 1 ROM image of our own (every byte 0x1F), named by if1Rom.
    void ProvideIf1Rom() {
        const std::string path = File("if1-test.rom");
        WriteFile(path, Bytes(8192, 0x1F));
        conf().if1Rom = path;
    }
    // The Interface 1 switched on, with that ROM image loaded.
    void SwitchOnIf1() {
        ProvideIf1Rom();
        conf().if1 = true;
        ASSERT_EQ(ReadROMs(), 0);
    }

    // A state of its own in registers, flags, border, sound chip (unless
    // left out) and all eight RAM banks. IFF1 equals IFF2 (an SNA file keeps
    // only IFF2).
    void FillState(unsigned seed, bool soundChip = true) {
        z80::Registers& c = Cpu;
        uint16_t* words[] = {&c.AF,  &c.BC,  &c.DE,  &c.HL, &c.AF_,
                             &c.BC_, &c.DE_, &c.HL_, &c.IX, &c.IY};
        unsigned x = seed;
        for (uint16_t* w : words) {
            x = x * 1103515245u + 12345u;
            *w = static_cast<uint16_t>(x >> 8);
        }
        c.SP = static_cast<uint16_t>(0x8000 + seed * 0x111);
        c.PC = static_cast<uint16_t>(0x6000 + seed * 0x35);
        c.R = static_cast<uint8_t>(0x80 | seed * 7);
        c.I = static_cast<uint8_t>(0x3F + seed);
        c.IM = static_cast<uint8_t>(seed % 3);
        c.IFF1 = c.IFF2 = seed & 1;
        const uint8_t flags[] = {0x80, 0x40, 0x10, 0x04, 0x02, 0x01}; // S Z H P/V N C
        c.F &= 0x28;
        for (int i = 0; i < 6; ++i)
            if ((seed >> i) & 1) c.F |= flags[i];
        OutByte(0xFE, static_cast<uint8_t>(seed % 7 + 1));
        if (soundChip) {
            for (int r = 0; r < 16; ++r) {
                OutByte(0xFFFD, static_cast<uint8_t>(r));
                OutByte(0xBFFD, static_cast<uint8_t>(seed + r * 13));
            }
            OutByte(0xFFFD, static_cast<uint8_t>(seed % 16));
        }
        for (int bank = 0; bank < 8; ++bank) {
            const Bytes p = PagePattern(seed * 8 + bank);
            memcpy(RealMemory[bank + 4], p.data(), kPageSize);
        }
        spy::Clear();
    }

    // The whole state; with banks48 only the three banks a 48K maps.
    static MachineState Capture(bool banks48 = false) {
        MachineState s;
        s.cpu = Cpu;
        const int flags[6] = {Cpu.Sign(),           Cpu.Zero(),     Cpu.HalfCarry(),
                              Cpu.ParityOverflow(), Cpu.Subtract(), Cpu.Carry()};
        memcpy(s.flags, flags, sizeof flags);
        s.border = LastBorderColor;
        s.last7ffd = Last0x7FFD;
        s.last1ffd = Last0x1FFD;
        s.lastfffd = Last0xFFFD;
        memcpy(s.psg, PSG, sizeof PSG);
        memcpy(s.pages, RealPageNumbers, sizeof s.pages);
        s.screen = ScreenSelect;
        const ZXConfig& c = *ZXConfig::smpConf;
        s.machine = c.machine;
        s.issue = c.issue;
        s.if1 = c.if1;
        for (int bank = 0; bank < 8; ++bank) {
            if (banks48 && bank != 0 && bank != 2 && bank != 5)
                s.ram.emplace_back();
            else
                s.ram.emplace_back(RealMemory[bank + 4], RealMemory[bank + 4] + kPageSize);
        }
        return s;
    }

    // Another state, so that a loader must overwrite all of it.
    void Scramble(bool soundChip = true) { FillState(77, soundChip); }

    // The processor's inner state that SZX keeps: sitting on a HALT at pc,
    // an EI not yet in effect, MEMPTR wz, Q as the last instruction set F.
    static void SetInnerState(uint16_t pc, uint16_t wz) {
        Cpu.PC = pc;
        WriteByte(pc, 0x76);
        Cpu.WZ = wz;
        Cpu.Q = Cpu.F;
        SetInterruptState(true, true);
    }
    static void ClearInnerState() {
        Cpu.WZ = 0;
        Cpu.Q = 0;
        SetInterruptState(false, false);
    }
    static ::testing::AssertionResult HasInnerState(uint16_t pc, uint16_t wz) {
        if (Cpu.PC == pc && Cpu.WZ == wz && Cpu.Q == Cpu.F && CpuHalted() && EiPending())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "PC " << Cpu.PC << " WZ " << Cpu.WZ << " Q " << int(Cpu.Q) << " F " << int(Cpu.F)
               << " halted " << CpuHalted() << " EI pending " << EiPending();
    }

    Settings mSettings;
};

// Builders of snapshot files.
inline void PutWord(Bytes& b, size_t offset, uint16_t value) {
    b[offset] = static_cast<unsigned char>(value);
    b[offset + 1] = static_cast<unsigned char>(value >> 8);
}

// A version 2 (additional length 23) or version 3 (54) header of a type.
inline Bytes PagedHeader(int version, int type, uint16_t pc = 0x8000) {
    Bytes h(version == 2 ? 55 : 86, 0);
    PutWord(h, 8, 0xFF00); // SP
    PutWord(h, 30, version == 2 ? 23 : 54);
    PutWord(h, 32, pc);
    h[34] = static_cast<unsigned char>(type);
    return h;
}

// A block of a page stored as one run of a byte (ED ED FF v ... coded).
inline Bytes FilledBlock(int number, uint8_t value) {
    Bytes data;
    int left = kPageSize;
    while (left > 0) {
        const int run = left > 255 ? 255 : left;
        data.insert(data.end(), {0xED, 0xED, static_cast<unsigned char>(run), value});
        left -= run;
    }
    Bytes block = {0, 0, static_cast<unsigned char>(number)};
    PutWord(block, 0, static_cast<uint16_t>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// libspectrum's snapdump (fuse-emulator-utils), an independent reader of
// the files: whether it is installed, and what it says of a file ("" when
// it failed), by way of a report file.
inline bool HaveSnapdump() {
    return std::system("snapdump --version >/dev/null 2>&1") == 0;
}
inline std::string Snapdump(const std::string& file, const std::string& report) {
    if (std::system(("snapdump '" + file + "' >'" + report + "' 2>&1").c_str()) != 0) return "";
    const Bytes text = ReadFile(report);
    return std::string(text.begin(), text.end());
}

} // namespace qelo::test
