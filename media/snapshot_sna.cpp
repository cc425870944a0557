// SNA snapshots: a 27-byte register header and the 48 KB from 0x4000. In
// the 48K form (49,179 bytes) the program counter is pushed on the emulated
// stack; the 128K form adds PC, the last 0x7FFD value, a TR-DOS byte and the
// other RAM banks (131,103 bytes, or 147,487 when the bank at 0xC000 is 2 or
// 5 and so stands twice in the file).
#include "core/util.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

#include <cstring>

namespace {

// Turns the bytes of an SNA file into a SnapshotImage and back, telling the forms apart by file
// size alone. Reading runs from ReadSnapshotBytes through ParseSna to ApplySnapshot, and the
// machine changes only in that last step. Writing runs from CaptureSnapshot through BuildSna to
// SaveSnapshotBytes. Both directions share the header offsets and the bank order 5, 2, then the
// bank at 0xC000, so a change on one side needs the same change on the other.
constexpr size_t kHeaderSize = 27;
constexpr size_t kDumpEnd = kHeaderSize + 3 * kBankSize; // 49,179
constexpr size_t kExtraSize = 4;                         // PC, 0x7FFD, TR-DOS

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

// The banks at 0x4000, 0x8000 and 0xC000 in the dump.
constexpr int kDumpBanks48[3] = {5, 2, 0};

void ReadHeader(const uint8_t* h, SnapshotImage& image) {
    z80::Registers& c = image.cpu;
    c.I = h[kI];
    c.HL_ = Word(h, kHLx);
    c.DE_ = Word(h, kDEx);
    c.BC_ = Word(h, kBCx);
    c.AF_ = Word(h, kAFx);
    c.HL = Word(h, kHL);
    c.DE = Word(h, kDE);
    c.BC = Word(h, kBC);
    c.IY = Word(h, kIY);
    c.IX = Word(h, kIX);
    // The flip-flops are single bits: anything from bit 2 up means enabled.
    c.IFF1 = c.IFF2 = (h[kIff] >> 2) != 0;
    c.R = h[kR];
    c.AF = Word(h, kAF);
    c.SP = Word(h, kSP);
    c.IM = h[kIM];
    if (c.IM > 2) {
        OrvMesg(MESG_WARNING, "invalid interrupt mode %d in snapshot, using 2", c.IM);
        c.IM = 2;
    }
    image.border = h[kBorder] & 7;
}

// SP is a parameter because the 48K form stores it two lower than the processor's, with PC stacked
// there; the 128K form passes cpu.SP unchanged.
void WriteHeader(const SnapshotImage& image, uint16_t sp, uint8_t* h) {
    const z80::Registers& c = image.cpu;
    h[kI] = c.I;
    PutWord(h, kHLx, c.HL_);
    PutWord(h, kDEx, c.DE_);
    PutWord(h, kBCx, c.BC_);
    PutWord(h, kAFx, c.AF_);
    PutWord(h, kHL, c.HL);
    PutWord(h, kDE, c.DE);
    PutWord(h, kBC, c.BC);
    PutWord(h, kIY, c.IY);
    PutWord(h, kIX, c.IX);
    // Only IFF2 has a place in the header: 1 is stored as 4, which ReadHeader shifts back to 1 and
    // puts into both flip-flops.
    h[kIff] = static_cast<uint8_t>(c.IFF2 << 2);
    h[kR] = c.R;
    PutWord(h, kAF, c.AF);
    PutWord(h, kSP, sp);
    h[kIM] = c.IM;
    h[kBorder] = static_cast<uint8_t>(image.border & 7);
}

// Adds exactly 16,384 bytes whatever the bank holds, since the offsets after it and the size
// ParseSna goes by depend on that.
void Append(SnapshotBytes& bytes, const SnapshotBytes& bank) {
    if (bank.size() == kBankSize)
        bytes.insert(bytes.end(), bank.begin(), bank.end());
    else
        bytes.insert(bytes.end(), kBankSize, 0xFF); // a 16K machine's missing RAM
}

} // namespace

// The image counts only when 0 is returned: the check of the bank at 0xC000 can fail after the
// header is already in it.
int ParseSna(const SnapshotBytes& bytes, const char* name, SnapshotImage& image) {
    const size_t size = bytes.size();
    if (size < kHeaderSize) {
        OrvMesg(MESG_ERROR, "couldn't read snapshot header: <%s> has only %zu bytes", name, size);
        return -1;
    }
    const bool is128 = size == kSna128Size || size == kSna128LongSize;
    OrvMesg(MESG_INFO, "snapshot format is SNA");
    OrvMesg(MESG_INFO, is128 ? "hardware type is 128K" : "hardware type is 48K");
    if (size < kDumpEnd) {
        OrvMesg(MESG_ERROR, "premature EOF on <%s>: %zu of %zu bytes", name, size, kDumpEnd);
        return -1;
    }
    if (size != kDumpEnd && !is128) {
        OrvMesg(MESG_ERROR, "<%s> has %zu bytes: an SNA file has %zu, %zu or %zu", name, size,
                kSna48Size, kSna128Size, kSna128LongSize);
        return -1;
    }
    image = SnapshotImage();
    ReadHeader(bytes.data(), image);
    const uint8_t* dump = bytes.data() + kHeaderSize;
    if (!is128) {
        image.machine = 48;
        for (int i = 0; i < 3; ++i)
            image.banks[kDumpBanks48[i]].assign(dump + i * kBankSize, dump + (i + 1) * kBankSize);
        // PC stays 0 here. ApplySnapshot takes it from the word at SP and adds 2 to SP, which
        // works only once the banks are in memory.
        image.popPc = true;
        return 0;
    }

    const uint8_t* extra = bytes.data() + kDumpEnd;
    image.machine = 128;
    image.cpu.PC = Word(extra, 0);
    image.last7ffd = extra[2];
    if (extra[3]) OrvMesg(MESG_WARNING, "TR-DOS ROM paged in the snapshot, ignored");
    const int high = image.last7ffd & 7;
    const bool twice = high == 2 || high == 5;
    // With 0x13 in 0x7FFD, bank 3 is at 0xC000 and 0, 1, 4, 6 and 7 remain: 49,179 + 4 + 5 *
    // 16,384 = 131,103. With 0x15 it is bank 5, already in the dump, so six remain and the size is
    // 147,487. This check also keeps rest, below, inside the bytes.
    if (size != (twice ? kSna128LongSize : kSna128Size)) {
        OrvMesg(MESG_ERROR, "<%s> has %zu bytes, but with bank %d at 0xC000 a 128K SNA has %zu",
                name, size, high, twice ? kSna128LongSize : kSna128Size);
        return -1;
    }
    // When high is 2 or 5 the loop fills that bank twice, and the copy from 0xC000 stays.
    const int dumpBanks[3] = {5, 2, high};
    for (int i = 0; i < 3; ++i)
        image.banks[dumpBanks[i]].assign(dump + i * kBankSize, dump + (i + 1) * kBankSize);
    const uint8_t* rest = extra + kExtraSize;
    for (int bank = 0; bank < 8; ++bank) {
        if (bank == 2 || bank == 5 || bank == high) continue;
        image.banks[bank].assign(rest, rest + kBankSize);
        rest += kBankSize;
    }
    return 0;
}

// Any model but the 48K takes the 128K form, the +3 included; last1ffd has no field in it, and
// ParseSna reads such a file as a 128.
int BuildSna(const SnapshotImage& image, SnapshotBytes& bytes) {
    bytes.assign(kHeaderSize, 0);
    if (image.machine != 48) {
        const int high = image.last7ffd & 7;
        WriteHeader(image, image.cpu.SP, bytes.data());
        for (int bank : {5, 2, high})
            Append(bytes, image.banks[bank]);
        const uint8_t extra[kExtraSize] = {static_cast<uint8_t>(image.cpu.PC),
                                           static_cast<uint8_t>(image.cpu.PC >> 8), image.last7ffd,
                                           0};
        bytes.insert(bytes.end(), extra, extra + kExtraSize);
        for (int bank = 0; bank < 8; ++bank)
            if (bank != 2 && bank != 5 && bank != high) Append(bytes, image.banks[bank]);
        return 0;
    }
    // The format has no field for PC: it goes on the stack, inside the dump.
    const uint16_t sp = static_cast<uint16_t>(image.cpu.SP - 2);
    // Both addresses are checked because the subtraction wraps: SP 0x0001 gives sp 0xFFFF, which
    // passes, but spHigh 0x0000, which does not. SP 0x0000 is accepted, with PC at 0xFFFE and
    // 0xFFFF.
    const uint16_t spHigh = static_cast<uint16_t>(image.cpu.SP - 1);
    if (sp < 0x4000 || spHigh < 0x4000) {
        OrvMesg(MESG_ERROR, "can't store PC below SP %04x in RAM, SNA snapshot not saved",
                image.cpu.SP);
        return -1;
    }
    WriteHeader(image, sp, bytes.data());
    for (int bank : kDumpBanks48)
        Append(bytes, image.banks[bank]);
    // The dump starts at 0x4000, so SP 0x8000 puts the low byte of PC at 27 + 0x3FFE = 16,409.
    // Only the file's copy of the RAM changes.
    bytes[kHeaderSize + sp - 0x4000] = static_cast<uint8_t>(image.cpu.PC);
    bytes[kHeaderSize + spHigh - 0x4000] = static_cast<uint8_t>(image.cpu.PC >> 8);
    return 0;
}

int ReadSnaFile(const char* name) {
    SnapshotBytes bytes;
    SnapshotImage image;
    if (ReadSnapshotBytes(name, bytes, kSna128LongSize) < 0) return -1;
    if (ParseSna(bytes, name, image) < 0) return -1;
    return ApplySnapshot(image);
}

int WriteSnaFile(const char* name) {
    SnapshotBytes bytes;
    // BuildSna can refuse only before the file is touched, so an old file stays.
    if (BuildSna(CaptureSnapshot(), bytes) < 0) return -1;
    return SaveSnapshotBytes(name, bytes, kSnapshotFileType);
}
