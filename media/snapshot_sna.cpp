// SNA snapshots: a 27-byte register header and the 48 KB from 0x4000, with
// the program counter pushed on the emulated stack.
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/snapshot.h"
#include "z80/emul.h"

#include <cstring>

namespace {

constexpr int kSnaHeaderSize = 27;
constexpr int kSnaDumpSize = 3 * kPageSize;

// Header offsets.
enum {
    kI = 0,
    kHLx = 1,
    kDEx = 3,
    kBCx = 5,
    kAFx = 7,
    kHL = 9,
    kDE = 11,
    kBC = 13,
    kIY = 15,
    kIX = 17,
    kIff = 19,
    kR = 20,
    kAF = 21,
    kSP = 23,
    kIM = 25,
    kBorder = 26,
};

// Whether a byte at this address is part of the memory dump and stored by
// the write rule, so that a PC pushed there reaches the file.
bool InDump(uint16_t address) {
    return address >= 0x4000 && RealPageNumbers[address >> 14] > 3;
}

} // namespace

int writeSnaFormat(const char* name) {
    // The format has no field for PC: it goes on the stack, inside the dump.
    const uint16_t sp = static_cast<uint16_t>(Cpu.SP - 2);
    const uint16_t spHigh = static_cast<uint16_t>(Cpu.SP - 1);
    if (!InDump(sp) || !InDump(spHigh)) {
        OrvMesg(MESG_ERROR, "can't store PC below SP %04x in RAM, SNA snapshot not saved", Cpu.SP);
        return -1;
    }
    FILE* file = tfopen(name, "w", kSnapshotFileType);
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for writing", name);
        return -1;
    }
    Z80_StoreFlags();

    // The two bytes under the stack are put back afterwards, through the
    // write rule again so that the display stays right.
    const uint8_t savedLow = ReadByte(sp), savedHigh = ReadByte(spHigh);
    WriteByte(sp, static_cast<uint8_t>(Cpu.PC));
    WriteByte(spHigh, static_cast<uint8_t>(Cpu.PC >> 8));

    uint8_t header[kSnaHeaderSize];
    header[kI] = Cpu.I;
    PutWord(header, kHLx, Cpu.HL_);
    PutWord(header, kDEx, Cpu.DE_);
    PutWord(header, kBCx, Cpu.BC_);
    PutWord(header, kAFx, Cpu.AF_);
    PutWord(header, kHL, Cpu.HL);
    PutWord(header, kDE, Cpu.DE);
    PutWord(header, kBC, Cpu.BC);
    PutWord(header, kIY, Cpu.IY);
    PutWord(header, kIX, Cpu.IX);
    header[kIff] = static_cast<uint8_t>(Cpu.IFF2 << 2);
    header[kR] = Cpu.R;
    PutWord(header, kAF, Cpu.AF);
    PutWord(header, kSP, sp);
    header[kIM] = Cpu.IM;
    header[kBorder] = static_cast<uint8_t>(LastBorderColor);

    int result = 0;
    if (fwrite(header, 1, kSnaHeaderSize, file) != kSnaHeaderSize) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write snapshot header");
        result = -1;
    } else {
        for (int slot = 1; slot < 4 && result == 0; ++slot)
            if (fwrite(TheMemory[slot], 1, kPageSize, file) != kPageSize) result = -1;
        // A full disk may only show when the buffer is flushed.
        if (result == 0 && fflush(file) != 0) result = -1;
        if (result != 0) OrvMesg(MESG_ERROR_ERRNO, "failed to write memory dump");
    }
    fclose(file);

    WriteByte(sp, savedLow);
    WriteByte(spHigh, savedHigh);
    return result;
}

int ReadSnaFormat(const char* name) {
    FILE* file = OpenOrvFile(name, "r", kSnapshotFileType);
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for reading", name);
        return -1;
    }
    uint8_t header[kSnaHeaderSize];
    if (fread(header, 1, kSnaHeaderSize, file) != kSnaHeaderSize) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't read snapshot header");
        fclose(file);
        return -1;
    }
    OrvMesg(MESG_INFO, "snapshot format is SNA");
    OrvMesg(MESG_INFO, "hardware type is 48K");
    SelectSnapshotModel(48);

    Cpu.I = header[kI];
    Cpu.HL_ = Word(header, kHLx);
    Cpu.DE_ = Word(header, kDEx);
    Cpu.BC_ = Word(header, kBCx);
    Cpu.AF_ = Word(header, kAFx);
    Cpu.HL = Word(header, kHL);
    Cpu.DE = Word(header, kDE);
    Cpu.BC = Word(header, kBC);
    Cpu.IY = Word(header, kIY);
    Cpu.IX = Word(header, kIX);
    // The flip-flops are single bits: anything from bit 2 up means enabled.
    Cpu.IFF2 = (header[kIff] >> 2) != 0;
    Cpu.R = header[kR];
    Cpu.AF = Word(header, kAF);
    Cpu.SP = Word(header, kSP);
    Cpu.IM = header[kIM];
    if (Cpu.IM > 2) {
        OrvMesg(MESG_WARNING, "invalid interrupt mode %d in snapshot, using 2", Cpu.IM);
        Cpu.IM = 2;
    }
    OutByte(0xFE, header[kBorder]);

    static uint8_t dump[kSnaDumpSize];
    const size_t got = fread(dump, 1, kSnaDumpSize, file);
    for (size_t i = 0; i < got; ++i)
        WriteByte(static_cast<uint16_t>(0x4000 + i), dump[i]);
    if (got != kSnaDumpSize) {
        OrvMesg(MESG_ERROR, "premature EOF on <%s>", name);
        fclose(file);
        return -1;
    }

    Z80_RetrieveFlags();
    Cpu.PC = ReadWord(Cpu.SP);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
    Cpu.IFF1 = Cpu.IFF2;
    fclose(file);
    ForceScreenRefresh();
    return 0;
}
