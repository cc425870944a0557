// The +3 disk hooks: the table of ROM 2 entry points that DdCheck answers,
// and the routines that do the ROM's sector work on the drives' images.
#include "peripherals/fdc.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace fdc;

diskDef fdc::drives[2] = {
    {0, 0, 0, "disk-a.dsk", nullptr, 0},
    {0, 0, 0, "disk-b.dsk", nullptr, 0},
};

namespace {

void Succeed() {
    Cpu.SetHalfCarry(0);
    Cpu.SetSubtract(0);
    Cpu.SetCarry(1);
}

void Fail(int code) {
    Cpu.SetHalfCarry(1);
    Cpu.SetSubtract(0);
    Cpu.SetCarry(0);
    Cpu.A = static_cast<uint8_t>(code);
}

// Back to the ROM routine's caller.
void Return() {
    Cpu.PC = ReadWord(Cpu.SP);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
}

diskDef& SelectedDrive() {
    return drives[Cpu.C & 1];
}

// The buffer's bank in B must exist; 8 RAM banks follow the 4 ROM pages.
bool BankExists(diskDef& drive) {
    if (Cpu.B <= 7) return true;
    if (!(drive.warned & kWarnBank)) {
        drive.warned |= kWarnBank;
        OrvMesg(MESG_WARNING, "drive %c: there is no memory bank %d for the disk buffer",
                &drive == &drives[0] ? 'A' : 'B', Cpu.B);
    }
    return false;
}

// Runs a sector access with bank B at 0xC000 around it; slot 3 gets its
// page back on every path.
template <typename Work> void WithBank(Work work) {
    const int saved = RealPageNumbers[3];
    PageIn(3, 4 + Cpu.B);
    work();
    PageIn(3, saved);
}

} // namespace

std::string DriveImageName(int drive) {
    return drive == 0 || drive == 1 ? drives[drive].path : "";
}

void InsertDisk(const char* name, char drive) {
    int n;
    if (drive == 'A' || drive == 'a')
        n = 0;
    else if (drive == 'B' || drive == 'b')
        n = 1;
    else
        return;
    drives[n].path = name ? name : "";
    drives[n].warned = 0;
}

void InitFDC() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    InsertDisk(conf.fda.c_str(), 'A');
    InsertDisk(conf.fdb.c_str(), 'B');
    // An image the user named (not the built-in default names, which
    // usually do not exist) that cannot be used is noted at once.
    const struct {
        const char* name;
        const char* byDefault;
        const char* drive;
    } drives[] = {{conf.fda.c_str(), "disk-a.dsk", "A"}, {conf.fdb.c_str(), "disk-b.dsk", "B"}};
    for (const auto& d : drives)
        if (*d.name && std::strcmp(d.name, d.byDefault) != 0 && !DiskImageUsable(d.name))
            NoteUnusableFile(std::string("disk image <") + d.name + "> for drive " + d.drive);
}

void fdc::ddReadSector() {
    diskDef& drive = SelectedDrive();
    int result = kDiskBadMode;
    if (BankExists(drive)) {
        WithBank([&] {
            uint8_t id;
            result = discRW(kDiskRead, Cpu.D, Cpu.E, drive, &id);
            if (result == kDiskOk)
                for (int i = 0; i < kSectorBytes; i++)
                    WriteByte(static_cast<uint16_t>(Cpu.HL + i), sbuff[i]);
        });
    }
    if (result == kDiskOk)
        Succeed();
    else
        Fail(result);
    Return();
}

void fdc::ddWriteSector() {
    diskDef& drive = SelectedDrive();
    int result = kDiskBadMode;
    if (BankExists(drive)) {
        WithBank([] {
            for (int i = 0; i < kSectorBytes; i++)
                wbuff[i] = ReadByte(static_cast<uint16_t>(Cpu.HL + i));
        });
        uint8_t id;
        result = discRW(kDiskWrite, Cpu.D, Cpu.E, drive, &id);
    }
    if (result == kDiskOk)
        Succeed();
    else
        Fail(result);
    Return();
}

void fdc::ddCheckSector() {
    diskDef& drive = SelectedDrive();
    int result = kDiskBadMode;
    bool equal = false;
    if (BankExists(drive)) {
        WithBank([&] {
            uint8_t id;
            result = discRW(kDiskRead, Cpu.D, Cpu.E, drive, &id);
            if (result == kDiskOk) {
                equal = true;
                for (int i = 0; i < kSectorBytes && equal; i++)
                    equal = ReadByte(static_cast<uint16_t>(Cpu.HL + i)) == sbuff[i];
            }
        });
    }
    if (result == kDiskOk) {
        // The ROM's convention: zero set means the check failed.
        Cpu.SetZero(!equal);
        Succeed();
    } else {
        Fail(result);
    }
    Return();
}

void fdc::ddFormat() {
    diskDef& drive = SelectedDrive();
    int result = kDiskBadMode;
    if (BankExists(drive)) {
        // The parameter block is in the memory as it is; the format buffer
        // in bank B.
        TrackFormat format;
        const int count = ReadByte(static_cast<uint16_t>(Cpu.IX + 19));
        format.sizeCode = ReadByte(static_cast<uint16_t>(Cpu.IX + 15));
        format.gap = ReadByte(static_cast<uint16_t>(Cpu.IX + 24));
        format.filler = Cpu.E;
        WithBank([&] {
            for (int i = 0; i < count; i++) {
                const auto at = [&](int j) {
                    return ReadByte(static_cast<uint16_t>(Cpu.HL + 4 * i + j));
                };
                format.sectors.push_back({at(0), at(1), at(2), at(3)});
            }
        });
        result = FormatTrack(drive, Cpu.D, format);
    }
    if (result == kDiskOk)
        Succeed();
    else
        Fail(result);
    Return();
}

void fdc::ddLogin() {
    diskDef& drive = SelectedDrive();
    uint8_t id = 0;
    const int result = discRW(kDiskRead, 0, 0, drive, &id);
    if (result != kDiskOk) {
        Fail(result);
        Return();
        return;
    }
    // The format by the first sector's ID: 0x01.. +3 (or PCW), 0xC1.. data.
    uint8_t format = 0;
    uint16_t de = 0, hl = 0;
    switch (id & 0xC0) {
    case 0x00:
        if (drive.tracks == 40) {
            de = 0x00C0;
            hl = 0x0010;
        } else if (drive.tracks == 80 && sbuff[0] == 3) {
            format = 3;
            de = 0x00F0;
            hl = 0x0040;
        }
        break;
    case 0xC0:
        if (drive.tracks == 40) {
            format = 2;
            de = 0x00C0;
            hl = 0x0010;
        }
        break;
    default:
        Fail(kDiskBadFormat);
        Return();
        return;
    }
    Cpu.A = format;
    Cpu.DE = de;
    Cpu.HL = hl;
    Succeed();
    // On into the ROM's format selection with the type in A.
    Cpu.PC = 0x1CDB;
}

void fdc::dosBoot() {
    uint8_t id;
    const int result = discRW(kDiskRead, 0, 0, drives[0], &id);
    if (result != kDiskOk) {
        Fail(result);
        Return();
        return;
    }
    uint16_t sum = 0;
    for (int i = 0; i < kSectorBytes; i++)
        sum = static_cast<uint16_t>(sum + sbuff[i]);
    if ((sum & 0xFF) != 3) {
        OrvMesg(MESG_WARNING, "checksum fail %d", sum);
        Fail(0x23);
        Return();
        return;
    }
    OutBank678(Cpu.A);
    for (int i = 0; i < kSectorBytes; i++)
        WriteByte(static_cast<uint16_t>(0xFE00 + i), sbuff[i]);
    WriteByte(0x5B5C, Last0x7FFD);
    WriteByte(0x5B67, Last0x1FFD);
    Cpu.PC = 0xFE10;
}

void DdCheck() {
    switch (Cpu.PC) {
    case 0x1B1F: dosBoot(); break;
    case 0x1BFF: ddReadSector(); break;
    case 0x1C0D: ddWriteSector(); break;
    case 0x1C16: ddCheckSector(); break;
    case 0x1C24: ddFormat(); break;
    case 0x1C80: ddLogin(); break;
    // Interface, test unsuitable, ask 1, seek: all is well.
    case 0x1E65:
    case 0x1EDD:
    case 0x1F27:
    case 0x1F76:
        Succeed();
        Return();
        break;
    // Drive status: ready, with the unit and head from C.
    case 0x1EE9:
        Cpu.A = Cpu.C | 0x20;
        Return();
        break;
    // Encode, read ID, equipment, set retry, init, setup, and the
    // controller-level read and write: nothing to do.
    case 0x1BDA:
    case 0x1C36:
    case 0x1E75:
    case 0x1E7C:
    case 0x1F32:
    case 0x1F47:
    case 0x20C3:
    case 0x20CC: Return(); break;
    default: break;
    }
}
