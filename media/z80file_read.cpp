// Reading Z80 snapshots: the 30-byte common header, the version 1 memory
// image and the paged blocks of versions 2 and 3.
#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/snapshot.h"
#include "z80/emul.h"

namespace {

constexpr int kCommonSize = 30;
constexpr int kV2HeaderSize = 55;
constexpr int kV3HeaderSize = 86;
constexpr int kV2ExtraLength = 23;
constexpr int kV1ImageSize = 3 * kPageSize;
// Files in the wild mark a page stored plainly with this block length.
constexpr unsigned kPlainBlock = 0xFFFF;

// The registers, border and keyboard issue of the common header.
void LoadCommonHeader(const uint8_t* h) {
    ZXConfig& conf = *ZXConfig::smpConf;
    const uint8_t flags = h[12] == 255 ? 1 : h[12];
    Cpu.A = h[0];
    Cpu.F = h[1];
    Cpu.BC = Word(h, 2);
    Cpu.HL = Word(h, 4);
    Cpu.PC = Word(h, 6);
    Cpu.SP = Word(h, 8);
    Cpu.I = h[10];
    Cpu.R = static_cast<uint8_t>((h[11] & 0x7F) | (flags & 1) << 7);
    Cpu.DE = Word(h, 13);
    Cpu.BC_ = Word(h, 15);
    Cpu.DE_ = Word(h, 17);
    Cpu.HL_ = Word(h, 19);
    Cpu.A_ = h[21];
    Cpu.F_ = h[22];
    Cpu.IY = Word(h, 23);
    Cpu.IX = Word(h, 25);
    // The flip-flops are single bits.
    Cpu.IFF1 = h[27] != 0;
    Cpu.IFF2 = h[28] != 0;
    Cpu.IM = h[29] & 3;
    if (Cpu.IM > 2) {
        OrvMesg(MESG_WARNING, "invalid interrupt mode %d in snapshot, using 2", Cpu.IM);
        Cpu.IM = 2;
    }
    OutByte(0xFE, static_cast<uint8_t>((flags & 0x0E) >> 1));
    conf.issue = (h[29] & 0x04) ? 2 : 3;
    Z80_RetrieveFlags();
}

// The version 1 image, compressed: it runs to the end of the file, and its
// addresses wrap after 0xFFFF (the write rule drops what lands in ROM).
void ReadCompressedImage(FILE* file) {
    uint16_t address = 0x4000;
    int c;
    while ((c = getc(file)) != EOF) {
        if (c != 0xED) {
            WriteByte(address++, static_cast<uint8_t>(c));
            continue;
        }
        const int next = getc(file);
        if (next != 0xED) {
            // A lone ED is an ordinary byte; what follows starts a new item.
            WriteByte(address++, 0xED);
            if (next == EOF) break;
            ungetc(next, file);
            continue;
        }
        const int count = getc(file);
        const int value = getc(file);
        if (value == EOF) break; // the file ends inside the run code
        for (int i = 0; i < count; ++i)
            WriteByte(address++, static_cast<uint8_t>(value));
    }
}

int ReadVersion1(FILE* file, const uint8_t* header, const char* name) {
    OrvMesg(MESG_INFO, "snapshot format is Z80 V1.0");
    OrvMesg(MESG_INFO, "hardware type is 48k");
    if (header[12] != 255 && (header[12] & 0x20)) {
        ReadCompressedImage(file);
        fclose(file);
        return 0;
    }
    static uint8_t image[kV1ImageSize];
    const size_t got = fread(image, 1, kV1ImageSize, file);
    for (size_t i = 0; i < got; ++i)
        WriteByte(static_cast<uint16_t>(0x4000 + i), image[i]);
    fclose(file);
    if (got != kV1ImageSize) {
        OrvMesg(MESG_ERROR, "premature EOF on <%s>", name);
        return -1;
    }
    return 0;
}

// Reads a header of `size` bytes from the start of the file.
bool ReadHeader(FILE* file, uint8_t* header, int size) {
    if (fseek(file, 0, SEEK_SET) == 0 &&
        fread(header, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size))
        return true;
    OrvMesg(MESG_ERROR_ERRNO, "couldn't read snapshot header");
    return false;
}

enum class Extra { None, If1, SamRam, Mgt };

struct HardwareKind {
    const char* name; // nullptr: a type the version does not define
    Extra extra;
    bool is128;
};

// The hardware types by version (index 0: version 2, 1: version 3).
constexpr HardwareKind kHardware[2][7] = {
    {
        {"48k", Extra::None, false},
        {"48k+IF1", Extra::If1, false},
        {"SamRam", Extra::SamRam, false},
        {"128k", Extra::None, true},
        {"128k+IF1", Extra::If1, true},
        {nullptr, Extra::None, true},
        {nullptr, Extra::None, true},
    },
    {
        {"48k", Extra::None, false},
        {"48k+IF1", Extra::If1, false},
        {"48k+MGT", Extra::Mgt, false},
        {"SamRam", Extra::SamRam, false},
        {"128k", Extra::None, true},
        {"128k+IF1", Extra::If1, true},
        {"128k+MGT", Extra::Mgt, true},
    },
};
// A type beyond the tables is taken for a 128K machine without extras.
constexpr HardwareKind kUnknownHardware = {nullptr, Extra::None, true};

int ReadPagedSnapshot(FILE* file, int version) {
    uint8_t header[kV3HeaderSize];
    if (!ReadHeader(file, header, version == 2 ? kV2HeaderSize : kV3HeaderSize)) return -1;
    OrvMesg(MESG_INFO,
            version == 2 ? "snapshot format is Z80 v2.0" : "snapshot format is Z80 v3.0");
    const int type = header[34];
    const HardwareKind& kind = type < 7 ? kHardware[version - 2][type] : kUnknownHardware;
    OrvMesg(MESG_INFO, "hardware type is %s", kind.name ? kind.name : "unknown");
    Cpu.PC = Word(header, 32);
    if (version == 3) Tstates = header[55] | header[56] << 8 | header[57] << 16;

    if (kind.extra == Extra::SamRam) {
        OrvMesg(MESG_ERROR, "orv does not support the SamRam, sorry");
        return -1;
    }
    if (kind.extra == Extra::Mgt) {
        OrvMesg(MESG_ERROR, "orv does not support the M.G.T, sorry");
        return -1;
    }

    ZXConfig& conf = *ZXConfig::smpConf;
    const bool if1 = kind.extra == Extra::If1;
    const bool if1Before = conf.if1;
    if (if1) conf.if1 = true;
    const bool switched = SelectSnapshotModel(kind.is128 ? 128 : 48);
    // A model switch loads the Interface 1 ROM; without one it is loaded
    // here, or the snapshot could page in a page that holds no ROM.
    if (if1 && !if1Before && !switched) ReadROMs();

    const int blocks = kind.is128 ? 8 : 3;
    for (int index = 0; index < blocks; ++index)
        if (readZ80Page(file, index) < 0) return -1;

    if (kind.is128) {
        // Through the ports, as a program would set them.
        for (int i = 0; i < 16; ++i) {
            OutByte(0xFFFD, static_cast<uint8_t>(i));
            OutByte(0xBFFD, header[39 + i]);
        }
        OutByte(0xFFFD, header[38]);
        OutByte(0x7FFD, header[35]);
    }
    if (if1 && header[36] != 0 && conf.if1) PageIn(0, 2);
    ForceScreenRefresh();
    return 0;
}

} // namespace

int readZ80V2(FILE* file) {
    return ReadPagedSnapshot(file, 2);
}

int readZ80V3(FILE* file) {
    return ReadPagedSnapshot(file, 3);
}

int readZ80Page(FILE* file, int index) {
    uint8_t header[3];
    if (fread(header, 1, 3, file) != 3) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't read page header");
        return -1;
    }
    const unsigned length = Word(header, 0);
    const int number = header[2];
    int page;
    if (ZXConfig::smpConf->machine == 48) {
        switch (number) {
        case 8: page = 9; break;
        case 4: page = 6; break;
        case 5: page = 4; break;
        default: OrvMesg(MESG_ERROR, "invalid page number (%d) in 48K snapshot", number); return -1;
        }
    } else {
        // Pages 0 to 2 of a 128K file are ROMs; they would land on the ROM
        // pages of the page table, so they are refused like pages beyond it.
        if (number < 3 || number + 1 >= kNumPages) {
            OrvMesg(MESG_ERROR, "invalid page number (%d) in 128K snapshot", number);
            return -1;
        }
        page = number + 1;
    }

    size_t received;
    if (length == kPlainBlock) {
        received = fread(RealMemory[page], 1, kPageSize, file);
    } else {
        static uint8_t data[0xFFFF];
        const size_t got = fread(data, 1, length, file);
        received = DecompressZ80Block(data, got, RealMemory[page]);
    }
    if (received != kPageSize)
        OrvMesg(MESG_WARNING, "block %d contains only %d bytes", index, static_cast<int>(received));
    return 0;
}

int readZ80Format(const char* name) {
    FILE* file = OpenOrvFile(name, "r", kSnapshotFileType);
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for reading", name);
        return -1;
    }
    uint8_t header[kV2HeaderSize];
    if (fread(header, 1, kCommonSize, file) != kCommonSize) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't read snapshot header");
        fclose(file);
        return -1;
    }
    LoadCommonHeader(header);
    if (Cpu.PC != 0) return ReadVersion1(file, header, name);

    if (!ReadHeader(file, header, kV2HeaderSize)) {
        fclose(file);
        return -1;
    }
    const int result = Word(header, 30) == kV2ExtraLength ? readZ80V2(file) : readZ80V3(file);
    fclose(file);
    return result;
}
