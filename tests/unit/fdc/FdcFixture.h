// A +3 with ROM 2 in slot 0, banks 5, 2 and 0 above it, a settings record
// in a scratch directory and a return address on the stack, for driving the
// disk hooks directly.
#pragma once

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "peripherals/fdc.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/fdc/DskImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qelo::test {

using namespace fdc;

class FdcTest : public ::testing::Test {
  protected:
    static constexpr uint16_t kStack = 0x7FF0;
    static constexpr uint16_t kCaller = 0x2468;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", mDir.path().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", mDir.path().c_str(), 1);
        std::string args[] = {"qelo", "-L", mDir.path()};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
        int argc = 3;
        mConf = std::make_unique<ZXConfig>(argc, argv, nullptr);
        ZXConfig::smpConf = mConf.get();
        mConf->machine = 3;
        InitMemory();
        Reset();
    }

    // The paging, registers and stack of a fresh call, for tables of cases.
    static void Reset() {
        PageIn(0, 2);
        PageIn(1, 4 + 5);
        PageIn(2, 4 + 2);
        PageIn(3, 4 + 0);
        Cpu = {};
        Cpu.SP = kStack;
        WriteByte(kStack, kCaller & 0xFF);
        WriteByte(kStack + 1, kCaller >> 8);
    }

    // Writes an image into the scratch directory and returns its path.
    std::string Image(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = mDir.file(name);
        WriteFile(path, bytes);
        return path;
    }

    // Drive (0 A, 1 B), bank, track, logical sector and buffer, as the ROM
    // passes them.
    static void Registers(int drive, int bank, int track, int sector, uint16_t buffer) {
        Cpu.C = static_cast<uint8_t>(drive);
        Cpu.B = static_cast<uint8_t>(bank);
        Cpu.D = static_cast<uint8_t>(track);
        Cpu.E = static_cast<uint8_t>(sector);
        Cpu.HL = buffer;
    }

    // Enters the ROM routine at pc as a CALL from kCaller would.
    static void CallRom(uint16_t pc) {
        Cpu.PC = pc;
        DdCheck();
    }

    static bool Returned() { return Cpu.PC == kCaller && Cpu.SP == kStack + 2; }
    static bool Succeeded() {
        return Cpu.Carry() == 1 && Cpu.HalfCarry() == 0 && Cpu.Subtract() == 0;
    }
    static bool Failed(int code) {
        return Cpu.Carry() == 0 && Cpu.HalfCarry() == 1 && Cpu.Subtract() == 0 && Cpu.A == code;
    }

    // A byte of a RAM bank, whatever is paged in.
    static uint8_t BankByte(int bank, uint16_t offset) { return RealMemory[4 + bank][offset]; }

    TempDir mDir;
    std::unique_ptr<ZXConfig> mConf;
};

// One sector of drive A through the image reader and writer; the sector ID
// found goes to id when given.
inline int Read(int track, int sector, uint8_t* id = nullptr) {
    uint8_t found = 0;
    return fdc::discRW(fdc::kDiskRead, track, sector, fdc::drives[0], id ? id : &found);
}
inline int Write(int track, int sector) {
    uint8_t found = 0;
    return fdc::discRW(fdc::kDiskWrite, track, sector, fdc::drives[0], &found);
}
// Whether the read buffer holds the pattern of that sector (DskImage.h).
inline bool SbuffHolds(int block, uint8_t id, int bytes) {
    for (int j = 0; j < bytes; j++)
        if (fdc::sbuff[j] != Pattern(block, id, j)) return false;
    return true;
}

} // namespace qelo::test
