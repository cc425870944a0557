// Reading Z80 snapshots: the 30-byte common header, the version 1 memory
// image and the paged blocks of versions 2 and 3 (additional headers of 23,
// 54 and 55 bytes, the last with the +3's 0x1FFD value). The whole file is
// checked before the machine is touched.
#include "core/util.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

#include <cstring>

namespace {

// Turns the bytes of a file into a SnapshotImage, which ReadZ80File applies to the machine only
// when all of it has parsed. ParseZ80 reads the common header first, and the PC found there picks
// the path: ParseVersion1 for a single 48K image, or ParsePaged, which settles the machine from
// the additional header and leaves the rest to ParseBlocks. That order matters, because the
// meaning of a page number depends on the machine and ram16 already set in the image. The parsers
// report a failure with a message and -1.
constexpr size_t kCommonSize = 30;
constexpr size_t kV1ImageSize = 3 * kBankSize;
// Files in the wild mark a page stored plainly with this block length.
constexpr unsigned kPlainBlock = 0xFFFF;
// The most a Z80 file can hold: the header and eight plain pages, with room.
constexpr size_t kMaxZ80Size = 1 << 20;

// The registers, border and keyboard issue of the common header.
void ReadCommonHeader(const uint8_t* h, SnapshotImage& image) {
    z80::Registers& c = image.cpu;
    // A byte 12 of 255 counts as 1: bit 7 of R set, border 0. ParseVersion1 looks at the raw byte
    // again, since 255 has the compression bit set but is not to be taken as compressed.
    const uint8_t flags = h[12] == 255 ? 1 : h[12];
    c.A = h[0];
    c.F = h[1];
    c.BC = Word(h, 2);
    c.HL = Word(h, 4);
    // Zero in a paged file; ParsePaged then puts in the PC of the additional header.
    c.PC = Word(h, 6);
    c.SP = Word(h, 8);
    c.I = h[10];
    // Bit 7 of R is kept apart in bit 0 of the flags: 0x25 with that bit set gives 0xA5.
    c.R = static_cast<uint8_t>((h[11] & 0x7F) | (flags & 1) << 7);
    c.DE = Word(h, 13);
    c.BC_ = Word(h, 15);
    c.DE_ = Word(h, 17);
    c.HL_ = Word(h, 19);
    c.A_ = h[21];
    c.F_ = h[22];
    c.IY = Word(h, 23);
    c.IX = Word(h, 25);
    // The flip-flops are single bits.
    c.IFF1 = h[27] != 0;
    c.IFF2 = h[28] != 0;
    // Two bits can also hold 3, which is no interrupt mode and is caught below.
    c.IM = h[29] & 3;
    if (c.IM > 2) {
        OrvMesg(MESG_WARNING, "invalid interrupt mode %d in snapshot, using 2", c.IM);
        c.IM = 2;
    }
    // Bits 1 to 3, so flags of 0x05 give border 2.
    image.border = (flags & 0x0E) >> 1;
    image.issue = (h[29] & 0x04) ? 2 : 3;
}

int ParseVersion1(const SnapshotBytes& bytes, const char* name, SnapshotImage& image) {
    OrvMesg(MESG_INFO, "snapshot format is Z80 V1.0");
    OrvMesg(MESG_INFO, "hardware type is 48k");
    image.machine = 48;
    SnapshotBytes memory(kV1ImageSize, 0);
    const uint8_t* data = bytes.data() + kCommonSize;
    // Cannot wrap below zero: ParseZ80 has refused files shorter than the common header.
    const size_t n = bytes.size() - kCommonSize;
    if (bytes[12] != 255 && (bytes[12] & 0x20)) {
        // The customary end marker 00 ED ED 00 adds one byte past the image.
        // Bytes beyond 0xFFFF (ROM after the address wraps) are dropped.
        const size_t produced = ExpandZ80Data(data, n, memory.data(), kV1ImageSize);
        // ExpandZ80Data goes on counting past the capacity without writing there, so a surplus
        // passes and only a shortfall is an error.
        if (produced < kV1ImageSize) {
            OrvMesg(MESG_ERROR, "premature EOF on <%s>: its image holds only %zu of %zu bytes",
                    name, produced, kV1ImageSize);
            return -1;
        }
    } else if (n < kV1ImageSize) {
        OrvMesg(MESG_ERROR, "premature EOF on <%s>: %zu of %zu bytes", name, bytes.size(),
                kCommonSize + kV1ImageSize);
        return -1;
    } else {
        // Bytes after the image are ignored here too.
        memcpy(memory.data(), data, kV1ImageSize);
    }
    // The banks in address order: 5 at 0x4000, 2 at 0x8000, 0 at 0xC000.
    const int banks[3] = {5, 2, 0};
    for (int i = 0; i < 3; ++i)
        image.banks[banks[i]].assign(memory.begin() + static_cast<long>(i * kBankSize),
                                     memory.begin() + static_cast<long>((i + 1) * kBankSize));
    return 0;
}

enum class Kind { k48, k128, kPlus3, kUnsupported };

// One hardware type. The names serve the messages; kind and if1 decide how the file is loaded.
struct HardwareKind {
    const char* name;     // nullptr: a type the version does not define
    const char* modified; // the name with bit 7 of byte 37 set
    Kind kind;
    bool if1;
};

// The hardware types of version 2 and of version 3 where they differ (types
// 0 to 6); from 7 on the two agree.
constexpr HardwareKind kV2Low[7] = {
    {"48k", "16k", Kind::k48, false},
    {"48k+IF1", "16k+IF1", Kind::k48, true},
    {"SamRam", "SamRam", Kind::kUnsupported, false},
    {"128k", "+2", Kind::k128, false},
    {"128k+IF1", "+2+IF1", Kind::k128, true},
    {nullptr, nullptr, Kind::k128, false},
    {nullptr, nullptr, Kind::k128, false},
};
// The same number can mean different machines: type 4 is a 128k+IF1 in version 2 but a plain 128k
// here.
constexpr HardwareKind kV3Low[7] = {
    {"48k", "16k", Kind::k48, false},
    {"48k+IF1", "16k+IF1", Kind::k48, true},
    {"48k+MGT", "48k+MGT", Kind::kUnsupported, false},
    {"SamRam", "SamRam", Kind::kUnsupported, false},
    {"128k", "+2", Kind::k128, false},
    {"128k+IF1", "+2+IF1", Kind::k128, true},
    {"128k+MGT", "128k+MGT", Kind::kUnsupported, false},
};
// Indexed by type less 7, so type 12 is entry 5, the +2.
constexpr HardwareKind kHigh[9] = {
    {"+3", "+2A", Kind::kPlus3, false},
    {"+3", "+2A", Kind::kPlus3, false},
    {"Pentagon", "Pentagon", Kind::kUnsupported, false},
    {"Scorpion", "Scorpion", Kind::kUnsupported, false},
    {"Didaktik+Kompakt", "Didaktik+Kompakt", Kind::kUnsupported, false},
    {"+2", "+2", Kind::k128, false},
    {"+2A", "+2A", Kind::kPlus3, false},
    {"TC2048", "TC2048", Kind::kUnsupported, false},
    {"TC2068", "TC2068", Kind::kUnsupported, false},
};
// A type beyond the tables is taken for a 128K machine without extras.
constexpr HardwareKind kUnknownHardware = {nullptr, nullptr, Kind::k128, false};
constexpr HardwareKind kTs2068 = {"TS2068", "TS2068", Kind::kUnsupported, false};

// The type is a header byte, 0 to 255. Those from 16 up, except 128, get kUnknownHardware, whose
// null name is shown as "unknown".
const HardwareKind& FindKind(int version, int type) {
    if (type < 7) return version == 2 ? kV2Low[type] : kV3Low[type];
    if (type < 16) return kHigh[type - 7];
    if (type == 128) return kTs2068;
    return kUnknownHardware;
}

// The bank a block's page number stands for, or -1.
int BankOfPage(const SnapshotImage& image, int number) {
    // A 48K file numbers its pages by address: 8, 4 and 5 are the RAM from 0x4000, 0x8000 and
    // 0xC000. A 16K machine has only the first, so the other two are refused.
    if (image.machine == 48) {
        switch (number) {
        case 8: return 5;
        case 4: return image.ram16 ? -1 : 2;
        case 5: return image.ram16 ? -1 : 0;
        default: return -1;
        }
    }
    // Pages 0 to 2 of a 128K file are ROMs.
    return number >= 3 && number <= 10 ? number - 3 : -1;
}

// Walks the blocks, each a length word, a page number and the data, until the file is used up. The
// offset never passes the size, so the unsigned differences below cannot wrap.
int ParseBlocks(const SnapshotBytes& bytes, size_t offset, const char* name, SnapshotImage& image) {
    const size_t size = bytes.size();
    for (int index = 0; offset < size; ++index) {
        if (size - offset < 3) {
            OrvMesg(MESG_ERROR, "couldn't read page header of block %d: <%s> ends after %zu bytes",
                    index, name, size);
            return -1;
        }
        const unsigned length = Word(bytes.data(), static_cast<int>(offset));
        const int number = bytes[offset + 2];
        // The plain mark is not a length: 0xFFFF means one whole bank of bytes follows.
        const size_t stored = length == kPlainBlock ? kBankSize : length;
        offset += 3;
        const int bank = BankOfPage(image, number);
        if (bank < 0) {
            OrvMesg(MESG_ERROR, "invalid page number (%d) in %s snapshot", number,
                    image.machine == 48 ? (image.ram16 ? "16K" : "48K") : "128K");
            return -1;
        }
        if (size - offset < stored) {
            OrvMesg(MESG_ERROR, "block %d is cut short: %zu of its %zu bytes are in <%s>", index,
                    size - offset, stored, name);
            return -1;
        }
        SnapshotBytes& page = image.banks[bank];
        // Zeros stand in for whatever a short block does not give, and a second block for the same
        // page replaces the first completely.
        page.assign(kBankSize, 0);
        size_t received;
        if (length == kPlainBlock) {
            memcpy(page.data(), bytes.data() + offset, kBankSize);
            received = kBankSize;
        } else {
            // Capped at one page, so a block that expands to more loses the surplus without a
            // warning; one that gives less is only warned about.
            received = DecompressZ80Block(bytes.data() + offset, stored, page.data());
        }
        if (received != kBankSize)
            OrvMesg(MESG_WARNING, "block %d contains only %d bytes", index,
                    static_cast<int>(received));
        offset += stored;
    }
    // A bank is missing only when no block named it; a short block has already given it its full
    // size.
    for (int bank = 0; bank < 8; ++bank)
        if (BankNeeded(image, bank) && image.banks[bank].empty()) {
            OrvMesg(MESG_ERROR, "no block for RAM bank %d in <%s>", bank, name);
            return -1;
        }
    return 0;
}

int ParsePaged(const SnapshotBytes& bytes, const char* name, SnapshotImage& image) {
    const size_t size = bytes.size();
    // The two bytes past the common header hold the length of the additional one.
    if (size < kCommonSize + 2) {
        OrvMesg(MESG_ERROR, "couldn't read snapshot header: <%s> has only %zu bytes", name, size);
        return -1;
    }
    const unsigned extra = Word(bytes.data(), 30);
    if (extra != 23 && extra != 54 && extra != 55) {
        OrvMesg(MESG_ERROR, "<%s> has an additional header of %u bytes, not 23, 54 or 55", name,
                extra);
        return -1;
    }
    const size_t headerSize = kCommonSize + 2 + extra;
    if (size < headerSize) {
        OrvMesg(MESG_ERROR, "couldn't read snapshot header: <%s> has only %zu of %zu bytes", name,
                size, headerSize);
        return -1;
    }
    // The length alone tells the version: 23 is version 2, 54 and 55 are version 3.
    const int version = extra == 23 ? 2 : 3;
    // The shortest header accepted is 30 + 2 + 23 = 55 bytes, so bytes 32 to 54 can be read in
    // both versions.
    const uint8_t* h = bytes.data();
    OrvMesg(MESG_INFO,
            version == 2 ? "snapshot format is Z80 v2.0" : "snapshot format is Z80 v3.0");
    const HardwareKind& kind = FindKind(version, h[34]);
    const bool modified = (h[37] & 0x80) != 0;
    const char* shown = modified ? kind.modified : kind.name;
    OrvMesg(MESG_INFO, "hardware type is %s", shown ? shown : "unknown");
    if (kind.kind == Kind::kUnsupported) {
        // strstr needs a name, so every kUnsupported entry of the tables must have one.
        const bool mgt = strstr(kind.name, "MGT") != nullptr;
        OrvMesg(MESG_ERROR, "orv does not support the %s, sorry", mgt ? "M.G.T" : kind.name);
        return -1;
    }
    image.machine = kind.kind == Kind::k48 ? 48 : kind.kind == Kind::k128 ? 128 : 3;
    // The modify bit changes the machine only for the 48K kinds, making them 16K; for the others
    // it changes just the name shown.
    image.ram16 = kind.kind == Kind::k48 && modified;
    image.if1 = kind.if1;
    // Byte 36 counts only when the type has an IF1.
    image.if1Paged = kind.if1 && h[36] != 0;
    image.cpu.PC = Word(h, 32);
    if (image.machine != 48) {
        image.last7ffd = h[35];
        image.lastfffd = h[38];
        memcpy(image.psg, h + 39, sizeof image.psg);
    }
    // Byte 86 is the last of an 87-byte header and exists only with 55 additional bytes; otherwise
    // the image keeps its initial value.
    if (image.machine == 3 && extra == 55) image.last1ffd = h[86];
    return ParseBlocks(bytes, headerSize, name, image);
}

} // namespace

// Needs no machine, only the bytes. After -1 the image may be partly filled and must not be
// applied.
int ParseZ80(const SnapshotBytes& bytes, const char* name, SnapshotImage& image) {
    if (bytes.size() < kCommonSize) {
        OrvMesg(MESG_ERROR, "couldn't read snapshot header: <%s> has only %zu bytes", name,
                bytes.size());
        return -1;
    }
    // Clears what an earlier use left, so that an empty bank really means no block was read for
    // it.
    image = SnapshotImage();
    ReadCommonHeader(bytes.data(), image);
    // A PC of zero in the common header marks a file with an additional header.
    if (image.cpu.PC != 0) return ParseVersion1(bytes, name, image);
    return ParsePaged(bytes, name, image);
}

int ReadZ80File(const char* name) {
    SnapshotBytes bytes;
    SnapshotImage image;
    if (ReadSnapshotBytes(name, bytes, kMaxZ80Size) < 0) return -1;
    if (ParseZ80(bytes, name, image) < 0) return -1;
    return ApplySnapshot(image);
}
