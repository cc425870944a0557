// Snapshots in memory: reading a file whole, replacing one whole, taking the
// machine's state and putting a checked state into the machine.
#include "media/snapshot_image.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/snapshot.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The Interface 1 ROM a snapshot brought, while it is in its page (a later
// ReadROMs puts the configured one back), so that a save keeps it.
SnapshotBytes if1RomInUse;

void ForgetIf1Rom() {
    if1RomInUse.clear();
}

// Whether each ROM image of a model can be opened, so that a snapshot never
// switches to a model whose ROMs are missing.
bool RomsReadable(int model) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    const char* names[4] = {};
    switch (model) {
    case 48: names[0] = conf.rom48.c_str(); break;
    case 128:
        names[0] = conf.rom1280.c_str();
        names[1] = conf.rom1281.c_str();
        break;
    default:
        names[0] = conf.rompl30.c_str();
        names[1] = conf.rompl31.c_str();
        names[2] = conf.rompl32.c_str();
        names[3] = conf.rompl33.c_str();
        break;
    }
    for (const char* name : names) {
        if (!name) continue;
        const FileHandle file(*name ? OpenOrvFile(name, "r", -1) : nullptr);
        if (!file) {
            if (!*name) errno = ENOENT;
            OrvMesg(MESG_ERROR_ERRNO, "can't open ROM image <%s>, snapshot not loaded", name);
            return false;
        }
    }
    return true;
}

} // namespace

bool BankNeeded(const SnapshotImage& image, int bank) {
    if (image.machine != 48) return true;
    return bank == 5 || (!image.ram16 && (bank == 2 || bank == 0));
}

int ReadSnapshotBytes(const char* name, SnapshotBytes& bytes, size_t maxSize) {
    FileHandle file(OpenUserFile(name, "r", kSnapshotFileType));
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for reading", name);
        return -1;
    }
    // In pieces, so that a small file costs only its own size.
    bytes.clear();
    size_t got = 0;
    uint8_t chunk[16384];
    for (size_t n; got <= maxSize && (n = fread(chunk, 1, sizeof chunk, file.get())) > 0; got += n)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool failed = ferror(file.get()) != 0;
    const int reason = errno;
    file.reset();
    if (failed) {
        errno = reason;
        OrvMesg(MESG_ERROR_ERRNO, "couldn't read <%s>", name);
        return -1;
    }
    if (got > maxSize) {
        OrvMesg(MESG_ERROR, "<%s> is larger than any snapshot (over %zu bytes)", name, maxSize);
        return -1;
    }
    bytes.resize(got);
    return 0;
}

int SaveSnapshotBytes(const char* name, const SnapshotBytes& bytes, int fileType) {
    // Only a file is replaced: a device or a folder of the name stays.
    struct stat status;
    if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
        OrvMesg(MESG_ERROR, "<%s> is not a regular file, nothing written", name);
        return -1;
    }
    if (!ReplaceFile(name, bytes.data(), bytes.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't write <%s>, the file is as it was", name);
        return -1;
    }
    TagFile(name, fileType);
    return 0;
}

SnapshotImage CaptureSnapshot() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    SnapshotImage image;
    image.machine = conf.machine;
    image.cpu = Cpu;
    image.eiLast = EiPending();
    image.halted = CpuHalted();
    image.border = LastBorderColor & 7;
    image.issue = conf.issue;
    // The +3 has no Interface 1, whatever `if1` says; its ROM 2 (+3DOS, page
    // 2 as well) is no Interface 1 ROM.
    image.if1 = conf.if1 && conf.machine != 3;
    image.if1Paged = image.if1 && RealPageNumbers[0] == 2;
    if (image.if1) image.if1Rom = if1RomInUse;
    image.last7ffd = Last0x7FFD;
    image.last1ffd = Last0x1FFD;
    image.lastfffd = Last0xFFFD;
    memcpy(image.psg, PSG, sizeof image.psg);
    for (int bank = 0; bank < 8; ++bank)
        if (BankNeeded(image, bank))
            image.banks[bank].assign(RealMemory[bank + 4], RealMemory[bank + 4] + kBankSize);
    return image;
}

int ApplySnapshot(const SnapshotImage& image) {
    ZXConfig& conf = *ZXConfig::smpConf;
    if (image.machine != conf.machine && !RomsReadable(image.machine)) return -1;

    const bool if1Before = conf.if1;
    if (image.if1) conf.if1 = true;
    const bool switched = SelectSnapshotModel(image.machine);
    // A model switch loads the Interface 1 ROM; without one it is loaded
    // here, or the snapshot could page in a page that holds no ROM.
    if (image.if1 && !if1Before && !switched) ReadROMs();
    // A ROM an earlier snapshot brought gives way to the configured one.
    if (image.if1 && image.if1Rom.empty() && !if1RomInUse.empty()) ReadROMs();
    if (image.if1 && conf.if1 && !image.if1Rom.empty()) {
        static bool hooked = false;
        if (!hooked) OnRomsLoaded(ForgetIf1Rom);
        hooked = true;
        InstallRomImage(2, image.if1Rom.data(), image.if1Rom.size());
        if1RomInUse = image.if1Rom;
        OrvMesg(MESG_INFO, "the snapshot's own Interface 1 ROM (%zu bytes) is in use",
                image.if1Rom.size());
    }

    for (int bank = 0; bank < 8; ++bank) {
        uint8_t* page = RealMemory[bank + 4];
        if (image.banks[bank].size() == kBankSize)
            memcpy(page, image.banks[bank].data(), kBankSize);
        else if (BankNeeded(image, bank) || (image.ram16 && (bank == 2 || bank == 0)))
            memset(page, 0xFF, kBankSize); // no RAM there: the bus reads 0xFF
    }

    Cpu = image.cpu;
    if (Cpu.IM > 2) Cpu.IM = 2;
    OutByte(0xFE, static_cast<uint8_t>(image.border & 7));
    if (image.issue == 2 || image.issue == 3) conf.issue = image.issue;

    if (image.machine != 48) {
        // Through the ports, as a program would set them.
        for (int i = 0; i < 16; ++i) {
            OutByte(0xFFFD, static_cast<uint8_t>(i));
            OutByte(0xBFFD, image.psg[i]);
        }
        OutByte(0xFFFD, image.lastfffd);
        if (image.machine == 3) OutBank678(image.last1ffd);
        OutByte(0x7FFD, image.last7ffd);
    }
    if (image.if1 && image.if1Paged && conf.if1) PageIn(0, 2);
    if (image.hasDrives && image.machine == 3 && snapshotDrives.insert)
        for (int drive = 0; drive < 2; ++drive)
            if (!image.drive[drive].empty())
                snapshotDrives.insert(image.drive[drive].c_str(), "AB"[drive]);
    // Halted on the HALT at PC, in the memory as paged now; a file that has
    // PC just after the HALT is taken the same way.
    bool halted = image.halted && !image.popPc;
    if (halted && ReadByte(Cpu.PC) != 0x76) {
        halted = ReadByte(static_cast<uint16_t>(Cpu.PC - 1)) == 0x76;
        if (halted) Cpu.PC = static_cast<uint16_t>(Cpu.PC - 1);
    }
    SetInterruptState(image.eiLast, halted);
    if (image.popPc) {
        Cpu.PC = ReadWord(Cpu.SP);
        Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
    }
    ForceScreenRefresh();
    return 0;
}
