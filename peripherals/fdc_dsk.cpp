// The CPCEMU .DSK image reader and writer behind the +3 disk hooks: one
// sector per call, the image opened and closed around it.
//
// Layout used: a 256-byte disk information block ("MV - CPC" magic, tracks
// at 48, sides at 49, little-endian track size at 50), then the tracks one
// after another, each a 256-byte track information block ("Track" magic,
// sector size code at 20, sector count at 21, eight bytes per sector from 24
// with the sector ID third) followed by the sectors in list order. The
// extended format has another magic and is refused.
#include "core/util.h"
#include "peripherals/fdc.h"

#include <cstring>
#include <sys/stat.h>

namespace fdc {

uint8_t sbuff[kReadBufferSize];
uint8_t wbuff[kWriteBufferSize];

namespace {

constexpr int kInfoBlock = 256;
constexpr char kDiskMagic[8] = {'M', 'V', ' ', '-', ' ', 'C', 'P', 'C'};
constexpr char kTrackMagic[5] = {'T', 'r', 'a', 'c', 'k'};
constexpr int kMaxReadSizeCode = 5;  // 128 << 5 fills sbuff
constexpr int kMaxWriteSizeCode = 3; // 128 << 3 fills wbuff

// True the first time a refusal of this kind happens for the drive's image.
bool FirstTime(diskDef& drive, unsigned kind) {
    if (drive.warned & kind) return false;
    drive.warned |= kind;
    return true;
}

// Every way out of discRW passes here, so no stream outlives the access.
// A failed close after writing means the sector may not have reached the
// file: that is a failed write.
int Finish(diskDef& drive, int mode, int result) {
    if (drive.file) {
        const int status = fclose(drive.file);
        drive.file = nullptr;
        if (status != 0 && mode == kDiskWrite && result == kDiskOk) return kDiskWriteFailed;
    }
    return result;
}

// Writes the sector at pos, size bytes from wbuff. The whole sector must be
// in the image already, so a truncated image is never extended by a part
// of a sector; bytes beyond the 512 the ROM supplies keep their old values.
int WriteSector(diskDef& drive, long pos, long size) {
    struct stat st;
    if (fstat(fileno(drive.file), &st) != 0 || pos + size > st.st_size) return kDiskWriteFailed;
    if (size > kSectorBytes) {
        if (fseek(drive.file, pos + kSectorBytes, SEEK_SET) != 0 ||
            fread(wbuff + kSectorBytes, 1, size - kSectorBytes, drive.file) !=
                static_cast<size_t>(size - kSectorBytes))
            return kDiskWriteFailed;
    }
    // The same file, now for update; on failure freopen has closed it.
    FILE* update = freopen(nullptr, "r+b", drive.file);
    drive.file = update;
    if (!update) return kDiskWriteFailed;
    if (fseek(update, pos, SEEK_SET) != 0 ||
        fwrite(wbuff, 1, size, update) != static_cast<size_t>(size) || fflush(update) != 0)
        return kDiskWriteFailed;
    return kDiskOk;
}

} // namespace
} // namespace fdc

bool DiskImageUsable(const char* name) {
    using fdc::kDiskMagic;
    const FileHandle file(OpenUserFile(name, "rb", -1));
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "can't open disk image <%s>", name);
        return false;
    }
    char magic[sizeof kDiskMagic];
    const bool good = fread(magic, 1, sizeof magic, file.get()) == sizeof magic &&
                      memcmp(magic, kDiskMagic, sizeof kDiskMagic) == 0;
    if (!good) OrvMesg(MESG_ERROR, "disk image <%s> is not a CPCEMU DSK image", name);
    return good;
}

namespace fdc {
namespace {

int Access(int mode, int track, int sector, diskDef& drive, uint8_t* id) {
    drive.file = OpenUserFile(drive.path, "rb", kDiskFileType);
    if (!drive.file) return kDiskNoImage;
    if (fread(sbuff, 1, kInfoBlock, drive.file) != kInfoBlock) return kDiskNoImage;
    if (memcmp(sbuff, kDiskMagic, sizeof kDiskMagic) != 0) return kDiskBadFormat;
    drive.tracks = sbuff[48];
    drive.sides = sbuff[49];
    drive.trackSize = static_cast<uint16_t>(sbuff[50] | sbuff[51] << 8);

    // All track blocks of the file count, whatever their side.
    const int blocks = drive.tracks * (drive.sides ? drive.sides : 1);
    if (track < 0 || track >= blocks) {
        if (FirstTime(drive, kWarnTrack))
            OrvMesg(MESG_WARNING, "disk image <%s>: track %d is beyond its %d tracks", drive.path,
                    track, blocks);
        return kDiskNoSector;
    }
    const long trackPos = kInfoBlock + static_cast<long>(track) * drive.trackSize;
    if (fseek(drive.file, trackPos, SEEK_SET) != 0) return kDiskNoSector;
    if (fread(sbuff, 1, kInfoBlock, drive.file) != kInfoBlock) return kDiskNoTrack;
    if (memcmp(sbuff, kTrackMagic, sizeof kTrackMagic) != 0) return kDiskBadFormat;
    const int sizeCode = sbuff[20];
    const int count = sbuff[21];
    if (count > kMaxSectors) {
        if (FirstTime(drive, kWarnSectorCount))
            OrvMesg(MESG_WARNING, "disk image <%s>: track %d lists %d sectors, more than %d",
                    drive.path, track, count, kMaxSectors);
        return kDiskBadFormat;
    }
    uint8_t ids[kMaxSectors];
    for (int i = 0; i < count; i++)
        ids[i] = sbuff[24 + 8 * i + 2];

    int index = -1;
    if (count > 0) {
        const uint8_t wanted = static_cast<uint8_t>(sector + ids[0]);
        for (int i = 0; i < count && index < 0; i++)
            if (ids[i] == wanted) index = i;
    }
    if (index < 0) return kDiskNoSector;
    *id = ids[index];

    if (mode != kDiskRead && mode != kDiskWrite) return kDiskBadMode;
    const bool reading = mode == kDiskRead;
    if (sizeCode > (reading ? kMaxReadSizeCode : kMaxWriteSizeCode)) {
        if (FirstTime(drive, kWarnSizeCode))
            OrvMesg(MESG_WARNING, "disk image <%s>: sectors of size code %d cannot be %s",
                    drive.path, sizeCode, reading ? "read" : "written");
        return reading ? kDiskReadFailed : kDiskWriteFailed;
    }
    const long size = 128L << sizeCode;
    const long pos = trackPos + kInfoBlock + index * size;
    if (!reading) return WriteSector(drive, pos, size);
    if (fseek(drive.file, pos, SEEK_SET) != 0 ||
        fread(sbuff, 1, size, drive.file) != static_cast<size_t>(size))
        return kDiskReadFailed;
    // A short sector leaves no stale bytes in what the ROM receives.
    if (size < kSectorBytes) memset(sbuff + size, 0, kSectorBytes - size);
    return kDiskOk;
}

} // namespace

int discRW(int mode, int track, int sector, diskDef& drive, uint8_t* id) {
    return Finish(drive, mode, Access(mode, track, sector, drive, id));
}

} // namespace fdc
