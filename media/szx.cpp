// SZX snapshots ("ZXST"): an 8-byte header (magic, version 1.5, machine,
// flags), then blocks of a 4-character id, a 32-bit little-endian size and
// the data. Written: Z80R (registers with MEMPTR, the interrupt state, the
// HALT and whether the last instruction set the flags),
// SPCR (border and paging), KEYB (keyboard issue), AY (128K and +3), IF1
// (when the Interface 1 is on), +3 and DSK (the +3's drives) and one RAMP
// per RAM bank, its 16 KB compressed with zlib or stored. Read: the same
// (an Interface 1 ROM of the file's own is used; a disk image embedded in
// a DSK block is named, not used); other blocks are passed over. A page never expands beyond its 16
// KB, so a hostile stream costs at most that much work per block.
#include "core/util.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

#include <cstring>
#include <string>
#include <zlib.h>

namespace {

// Reads and writes snapshots as a chain of tagged blocks. ParseSzx checks the header, lets
// ParseMachine set the model and then walks the blocks; the model must be known first because
// several blocks are taken or ignored by it. What is required, the registers and the model's
// banks, is checked after the last block, so their order is free. BuildSzx goes the other way,
// gathering a block's data before PutBlock writes its size. Only ReadSzxFile and WriteSzxFile deal
// with the running machine.
constexpr size_t kHeaderSize = 8;
constexpr size_t kBlockHead = 8;
constexpr uint8_t kMajor = 1, kMinor = 5;

// Machine ids.
enum : uint8_t {
    // BuildSzx writes only k16, k48, k128 or kPlus3, so a +2 file that is loaded and saved again
    // becomes a 128K one.
    k16 = 0,
    k48 = 1,
    k128 = 2,
    kPlus2 = 3,
    kPlus2A = 4,
    kPlus3 = 5,
    kPlus3e = 6,
    kNtsc48 = 15,
};

// Flags of the blocks.
constexpr uint8_t kEiLast = 1, kHalted = 2, kFlagsSet = 4; // Z80R
constexpr uint16_t kCompressed = 1;                        // RAMP
constexpr uint16_t kIf1Enabled = 1, kIf1Compressed = 2, kIf1Paged = 4;
constexpr uint16_t kDskEmbedded = 2; // DSK
constexpr uint32_t kIssue2 = 1;      // KEYB

// These are the sizes written. Z80R is 24 bytes of register pairs, 5 of I, R, IFF1, IFF2 and IM, 4
// of T-states, a zero, the flags at 34 and 2 of WZ. ParseSzx also accepts a Z80R without WZ and a
// KEYB of 4 bytes.
constexpr size_t kZ80rSize = 37, kSpcrSize = 8, kAySize = 18, kKeybSize = 5, kIf1Size = 40;

// The top byte is widened before its shift, as 0x80 << 24 does not fit a signed int.
uint32_t Long(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

void PutLong(SnapshotBytes& b, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The size counts the data alone, without the 8 bytes of head, and ParseSzx steps by the same
// rule. Four bytes of id are copied, so short ids must be given with their zeros.
void PutBlock(SnapshotBytes& bytes, const char id[4], const SnapshotBytes& data) {
    bytes.insert(bytes.end(), id, id + 4);
    PutLong(bytes, static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
}

// Compares by memory, since some ids contain zeros and the one in the file has no terminator.
bool IsId(const uint8_t* p, const char id[4]) {
    return memcmp(p, id, 4) == 0;
}

// Inflates a page (or a ROM): true only when the stream ends with exactly
// `expected` bytes.
bool Inflate(const uint8_t* data, size_t size, SnapshotBytes& page, size_t expected = kBankSize) {
    page.assign(expected, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = page.data();
    z.avail_out = static_cast<uInt>(expected);
    // One call is enough, as all the input and all the room are given. A stream that would expand
    // further stops without Z_STREAM_END, and a shorter one leaves avail_out above 0; both count
    // as failure.
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

// An empty result means failure and makes BuildSzx store the data plainly. A finished zlib stream
// has at least a header and a checksum, so the two cannot be confused.
SnapshotBytes Deflate(const SnapshotBytes& page) {
    uLongf size = compressBound(page.size());
    SnapshotBytes out(size);
    if (compress2(out.data(), &size, page.data(), page.size(), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// The data is two bytes of flags, the bank number and the page. A second block for a bank replaces
// the first; a bank the model lacks is still checked here and dropped at the end of ParseSzx.
int ParseRamp(const uint8_t* p, size_t size, const char* name, SnapshotImage& image) {
    if (size < 3) {
        OrvMesg(MESG_ERROR, "RAMP block of %zu bytes in <%s>", size, name);
        return -1;
    }
    const uint16_t flags = static_cast<uint16_t>(p[0] | p[1] << 8);
    const int bank = p[2];
    if (bank > 7) {
        OrvMesg(MESG_ERROR, "invalid RAM page number (%d) in <%s>", bank, name);
        return -1;
    }
    SnapshotBytes& page = image.banks[bank];
    if (flags & kCompressed) {
        if (!Inflate(p + 3, size - 3, page)) {
            OrvMesg(MESG_ERROR, "RAM page %d of <%s> does not expand to 16384 bytes", bank, name);
            return -1;
        }
    } else if (size - 3 != kBankSize) {
        OrvMesg(MESG_ERROR, "RAM page %d of <%s> holds %zu bytes, not 16384", bank, name, size - 3);
        return -1;
    } else {
        page.assign(p + 3, p + 3 + kBankSize);
    }
    return 0;
}

// The Interface 1 ROM an IF1 block may carry after its 40 bytes: its size
// (8 or 16 KB) at 38, the image stored or compressed.
int ParseIf1Rom(const uint8_t* p, size_t size, const char* name, SnapshotImage& image) {
    // The caller has made sure of 40 bytes, so this read stays inside and stored cannot wrap.
    // Bytes 0x00, 0x40 give 16,384; 0 means the file has no ROM and the configured one serves.
    const size_t romSize = static_cast<size_t>(p[38] | p[39] << 8);
    if (romSize == 0) return 0;
    const uint8_t* rom = p + kIf1Size;
    const size_t stored = size - kIf1Size;
    if (romSize != 8192 && romSize != 16384) {
        OrvMesg(MESG_ERROR, "the Interface 1 ROM in <%s> is of %zu bytes, not 8192 or 16384", name,
                romSize);
        return -1;
    }
    // romSize is the expanded size in both cases. A compressed ROM is inflated into if1Rom by this
    // very test; a stored one only has its length compared and is copied below.
    if ((p[0] & kIf1Compressed) ? !Inflate(rom, stored, image.if1Rom, romSize)
                                : stored != romSize) {
        OrvMesg(MESG_ERROR, "the Interface 1 ROM in <%s> does not hold its %zu bytes", name,
                romSize);
        return -1;
    }
    if (!(p[0] & kIf1Compressed)) image.if1Rom.assign(rom, rom + romSize);
    return 0;
}

// An id without a case, kPlus3e among them, leaves shown null and the file is refused. A 16K
// machine is a 48 with ram16 set, for which BankNeeded asks for bank 5 alone.
int ParseMachine(uint8_t id, const char* name, SnapshotImage& image) {
    const char* shown = nullptr;
    switch (id) {
    case k16: shown = "16K", image.machine = 48, image.ram16 = true; break;
    case k48: shown = "48K", image.machine = 48; break;
    case kNtsc48: shown = "48K (NTSC)", image.machine = 48; break;
    case k128: shown = "128K", image.machine = 128; break;
    case kPlus2: shown = "+2", image.machine = 128; break;
    case kPlus2A: shown = "+2A", image.machine = 3; break;
    case kPlus3: shown = "+3", image.machine = 3; break;
    default: break;
    }
    if (!shown) {
        OrvMesg(MESG_ERROR, "<%s> is of machine %d, which Qelo does not emulate", name, id);
        return -1;
    }
    OrvMesg(MESG_INFO, "hardware type is %s", shown);
    return 0;
}

void ReadZ80r(const uint8_t* p, size_t size, SnapshotImage& image) {
    z80::Registers& c = image.cpu;
    // The order is the file's, two bytes each: SP is entry 10, at offset 20, and PC entry 11, at
    // 22. BuildSzx lists the same order and must stay in step.
    uint16_t* words[12] = {&c.AF,  &c.BC,  &c.DE, &c.HL, &c.AF_, &c.BC_,
                           &c.DE_, &c.HL_, &c.IX, &c.IY, &c.SP,  &c.PC};
    for (int i = 0; i < 12; ++i)
        *words[i] = Word(p, 2 * i);
    c.I = p[24];
    c.R = p[25];
    c.IFF1 = p[26] != 0;
    c.IFF2 = p[27] != 0;
    c.IM = p[28];
    if (c.IM > 2) {
        OrvMesg(MESG_WARNING, "invalid interrupt mode %d in snapshot, using 2", c.IM);
        c.IM = 2;
    }
    image.eiLast = (p[34] & kEiLast) != 0;
    image.halted = (p[34] & kHalted) != 0;
    // Must come after the loop above, which loads F as part of AF.
    c.Q = (p[34] & kFlagsSet) ? c.F : 0;
    c.WZ = size >= kZ80rSize ? Word(p, 35) : 0;
}

} // namespace

bool IsSzx(const SnapshotBytes& bytes) {
    return bytes.size() >= 4 && memcmp(bytes.data(), "ZXST", 4) == 0;
}

int ParseSzx(const SnapshotBytes& bytes, const char* name, SnapshotImage& image) {
    const size_t size = bytes.size();
    if (!IsSzx(bytes)) {
        OrvMesg(MESG_ERROR, "<%s> is no SZX snapshot: it does not begin with ZXST", name);
        return -1;
    }
    if (size < kHeaderSize) {
        OrvMesg(MESG_ERROR, "couldn't read snapshot header: <%s> has only %zu bytes", name, size);
        return -1;
    }
    OrvMesg(MESG_INFO, "snapshot format is SZX %d.%d", bytes[4], bytes[5]);
    if (bytes[4] != kMajor) {
        OrvMesg(MESG_ERROR, "<%s> is SZX version %d, only version 1 is read", name, bytes[4]);
        return -1;
    }
    // A fresh image supplies the defaults for blocks the file leaves out: without KEYB, issue
    // stays 0 and ApplySnapshot keeps the current setting.
    image = SnapshotImage();
    if (ParseMachine(bytes[6], name, image) < 0) return -1;

    bool registers = false;
    // offset does not pass size, so the subtractions below cannot wrap, and the loop finishes
    // normally only when a block ends exactly with the file.
    for (size_t offset = kHeaderSize; offset < size;) {
        if (size - offset < kBlockHead) {
            OrvMesg(MESG_ERROR, "<%s> ends inside a block header, after %zu bytes", name, size);
            return -1;
        }
        const uint8_t* head = bytes.data() + offset;
        const uint32_t length = Long(head + 4);
        offset += kBlockHead;
        // Compared with what is left, not as offset + length, which could wrap for a size of
        // 0xFFFFFFFF where size_t has 32 bits.
        if (length > size - offset) {
            OrvMesg(MESG_ERROR, "block %.4s of %u bytes is cut short: <%s> ends %zu bytes in",
                    reinterpret_cast<const char*>(head), length, name, size - offset);
            return -1;
        }
        const uint8_t* p = bytes.data() + offset;
        // Moved on before the id is looked at, so an unknown block needs no branch of its own.
        offset += length;
        auto tooShort = [&](size_t least) {
            if (length >= least) return false;
            OrvMesg(MESG_ERROR, "block %.4s of <%s> has %u bytes, fewer than %zu",
                    reinterpret_cast<const char*>(head), name, length, least);
            return true;
        };
        if (IsId(head, "Z80R")) {
            // 35 bytes reach the flags at 34, the last byte ReadZ80r reads without checking the
            // size; a missing WZ becomes 0.
            if (tooShort(kZ80rSize - 2)) return -1;
            ReadZ80r(p, length, image);
            registers = true;
        } else if (IsId(head, "SPCR")) {
            if (tooShort(kSpcrSize)) return -1;
            image.border = p[0] & 7;
            // A paging value counts only on a model that has the port; elsewhere it is 0 whatever
            // the file says.
            image.last7ffd = image.machine == 48 ? 0 : p[1];
            image.last1ffd = image.machine == 3 ? p[2] : 0;
        } else if (IsId(head, "AY\0\0")) {
            if (tooShort(kAySize)) return -1;
            image.lastfffd = p[1] & 0x0F;
            memcpy(image.psg, p + 2, sizeof image.psg);
        } else if (IsId(head, "KEYB")) {
            if (tooShort(4)) return -1;
            image.issue = (Long(p) & kIssue2) ? 2 : 3;
        } else if (IsId(head, "IF1\0")) {
            if (tooShort(2)) return -1;
            const uint16_t flags = static_cast<uint16_t>(p[0] | p[1] << 8);
            image.if1 = (flags & kIf1Enabled) && image.machine != 3;
            image.if1Paged = image.if1 && (flags & kIf1Paged);
            // The flags are enough for an interface with the configured ROM, so a block of 2 to 39
            // bytes is accepted and not searched for one.
            if (image.if1 && length >= kIf1Size && ParseIf1Rom(p, length, name, image) < 0)
                return -1;
        } else if (IsId(head, "+3\0\0")) {
            // Only the block's presence matters: it lets ApplySnapshot insert the disks named in
            // DSK blocks, which may come before or after it.
            if (image.machine == 3) image.hasDrives = true;
        } else if (IsId(head, "DSK\0")) {
            // Only an image named, not one embedded, is taken up.
            if (tooShort(7)) return -1;
            const uint16_t flags = static_cast<uint16_t>(p[0] | p[1] << 8);
            const int drive = p[2];
            // The name runs from byte 7 to its zero or the end of the block, whichever comes
            // first, so a missing zero does not lead outside.
            if (image.machine == 3 && !(flags & 3) && drive < 2)
                image.drive[drive].assign(
                    reinterpret_cast<const char*>(p + 7),
                    strnlen(reinterpret_cast<const char*>(p + 7), length - 7));
            else if (image.machine == 3 && (flags & kDskEmbedded) && drive < 2)
                OrvMesg(MESG_WARNING,
                        "the disk image of drive %c is embedded in <%s>; it is not used",
                        "AB"[drive], name);
        } else if (IsId(head, "RAMP")) {
            if (ParseRamp(p, length, name, image) < 0) return -1;
        }
    }
    if (!registers) {
        OrvMesg(MESG_ERROR, "<%s> holds no Z80R block with the registers", name);
        return -1;
    }
    // A page ParseRamp accepted has 16,384 bytes, so an empty one had no block. Banks the model
    // does not need are cleared, or ApplySnapshot would copy them into the machine.
    for (int bank = 0; bank < 8; ++bank) {
        if (!BankNeeded(image, bank))
            image.banks[bank].clear();
        else if (image.banks[bank].empty()) {
            OrvMesg(MESG_ERROR, "no RAM page %d in <%s>", bank, name);
            return -1;
        }
    }
    return 0;
}

void BuildSzx(const SnapshotImage& image, SnapshotBytes& bytes, bool compress) {
    const uint8_t machine = image.machine == 48    ? (image.ram16 ? k16 : k48)
                            : image.machine == 128 ? k128
                                                   : kPlus3;
    bytes = {'Z', 'X', 'S', 'T', kMajor, kMinor, machine, 0};

    const z80::Registers& c = image.cpu;
    SnapshotBytes z80r;
    for (uint16_t w : {c.AF, c.BC, c.DE, c.HL, c.AF_, c.BC_, c.DE_, c.HL_, c.IX, c.IY, c.SP, c.PC})
        z80r.insert(z80r.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
    z80r.insert(z80r.end(), {c.I, c.R, c.IFF1, c.IFF2, c.IM});
    PutLong(z80r, 0); // T-states since the interrupt: a snapshot resumes at one
    z80r.push_back(0);
    // Q equal to F is saved as flags set and read back as F; otherwise Q comes back as 0. When
    // both are 0 the bit is set too, and reading still gives 0.
    z80r.push_back(static_cast<uint8_t>((image.eiLast ? kEiLast : 0) |
                                        (image.halted ? kHalted : 0) |
                                        (c.Q == c.F ? kFlagsSet : 0)));
    z80r.insert(z80r.end(), {static_cast<uint8_t>(c.WZ), static_cast<uint8_t>(c.WZ >> 8)});
    PutBlock(bytes, "Z80R", z80r);

    PutBlock(bytes, "SPCR",
             {static_cast<uint8_t>(image.border & 7), image.last7ffd, image.last1ffd,
              static_cast<uint8_t>(image.border & 7), 0, 0, 0, 0});
    SnapshotBytes keyb(kKeybSize, 0);
    // An issue of 0 is written like 3 and so is read back as 3.
    keyb[0] = static_cast<uint8_t>(image.issue == 2 ? kIssue2 : 0);
    PutBlock(bytes, "KEYB", keyb);
    if (image.machine != 48) {
        SnapshotBytes ay = {0, image.lastfffd};
        ay.insert(ay.end(), image.psg, image.psg + 16);
        PutBlock(bytes, "AY\0\0", ay);
    }
    if (image.if1) {
        // The ROM, if any, follows these 40 bytes. With the configured one in use 38 and 39 stay
        // 0, which ParseIf1Rom takes as no ROM.
        SnapshotBytes if1(kIf1Size, 0);
        if1[0] = static_cast<uint8_t>(kIf1Enabled | (image.if1Paged ? kIf1Paged : 0));
        if1[2] = 8; // Microdrives
        if (const SnapshotBytes& rom = image.if1Rom; !rom.empty()) {
            const SnapshotBytes packed = compress ? Deflate(rom) : SnapshotBytes();
            if (!packed.empty()) if1[0] |= kIf1Compressed;
            if1[38] = static_cast<uint8_t>(rom.size()),
            if1[39] = static_cast<uint8_t>(rom.size() >> 8);
            const SnapshotBytes& data = packed.empty() ? rom : packed;
            if1.insert(if1.end(), data.begin(), data.end());
        }
        PutBlock(bytes, "IF1\0", if1);
    }
    if (image.machine == 3) {
        PutBlock(bytes, "+3\0\0", {2, static_cast<uint8_t>((image.last1ffd >> 3) & 1)});
        for (int drive = 0; drive < 2; ++drive) {
            // A drive without a name gets no block, and loading then inserts nothing there.
            if (image.drive[drive].empty()) continue;
            SnapshotBytes dsk = {0, 0, static_cast<uint8_t>(drive)};
            // The length counts the closing zero: a name of 5 characters gives 6 and a block of 3
            // + 4 + 6 = 13 bytes, of which ParseSzx searches the last 6.
            PutLong(dsk, static_cast<uint32_t>(image.drive[drive].size() + 1));
            dsk.insert(dsk.end(), image.drive[drive].begin(), image.drive[drive].end());
            dsk.push_back(0);
            PutBlock(bytes, "DSK\0", dsk);
        }
    }
    for (int bank = 0; bank < 8; ++bank) {
        // A 48K image writes banks 0, 2 and 5, a 16K one bank 5, the other models all eight: the
        // set ParseSzx demands.
        if (!BankNeeded(image, bank)) continue;
        SnapshotBytes page = image.banks[bank];
        if (page.size() != kBankSize) page.assign(kBankSize, 0xFF);
        SnapshotBytes packed = compress ? Deflate(page) : SnapshotBytes();
        // A failed Deflate costs only space: the page goes out stored, with the flag clear.
        const bool packedOk = !packed.empty();
        SnapshotBytes ramp = {static_cast<uint8_t>(packedOk ? kCompressed : 0), 0,
                              static_cast<uint8_t>(bank)};
        const SnapshotBytes& data = packedOk ? packed : page;
        ramp.insert(ramp.end(), data.begin(), data.end());
        PutBlock(bytes, "RAMP", ramp);
    }
}

int ReadSzxFile(const char* name) {
    SnapshotBytes bytes;
    SnapshotImage image;
    if (ReadSnapshotBytes(name, bytes, 8u << 20) < 0) return -1;
    if (ParseSzx(bytes, name, image) < 0) return -1;
    return ApplySnapshot(image);
}

int WriteSzxFile(const char* name) {
    SnapshotBytes bytes;
    SnapshotImage image = CaptureSnapshot();
    // CaptureSnapshot leaves the drive names empty, so they are fetched here. The hook may be
    // null, and then no DSK block is written.
    if (image.machine == 3 && snapshotDrives.imageName) {
        for (int drive = 0; drive < 2; ++drive)
            image.drive[drive] = snapshotDrives.imageName(drive);
        image.hasDrives = true;
    }
    BuildSzx(image, bytes, true);
    return SaveSnapshotBytes(name, bytes, kSnapshotFileType);
}
