// The CPCEMU .DSK image reader and writer behind the +3 disk hooks: one
// sector per call, the image opened and closed around it.
//
// Layout used: a 256-byte disk information block ("MV - CPC" magic, tracks
// at 48, sides at 49, little-endian track size at 50), then the tracks one
// after another, each a 256-byte track information block ("Track" magic,
// sector size code at 20, sector count at 21, eight bytes per sector from 24
// with the sector ID third) followed by the sectors in list order.
//
// The extended format ("EXTENDED" magic) differs in two places: the size of
// each track block is a byte from offset 52 of the disk information block
// (times 256; 0 for a track that is not formatted), so tracks may differ in
// size, and each sector's entry holds its stored length in bytes 6 and 7
// (its own size code in byte 3), so sectors may differ too.
#include "core/util.h"
#include "peripherals/fdc.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fdc {

uint8_t sbuff[kReadBufferSize];
uint8_t wbuff[kWriteBufferSize];

namespace {

constexpr int kInfoBlock = 256;
constexpr char kDiskMagic[8] = {'M', 'V', ' ', '-', ' ', 'C', 'P', 'C'};
constexpr char kExtendedMagic[8] = {'E', 'X', 'T', 'E', 'N', 'D', 'E', 'D'};
constexpr int kTrackSizeTable = 52;

bool IsExtended(const uint8_t* info) {
    return memcmp(info, kExtendedMagic, sizeof kExtendedMagic) == 0;
}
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
    if (!CloseChecked(drive.file) && mode == kDiskWrite && result == kDiskOk)
        return kDiskWriteFailed;
    return result;
}

// Writes the sector at pos, size bytes from wbuff. The whole sector must be
// in the image already, so a truncated image is never extended by a part
// of a sector; bytes beyond the 512 the ROM supplies keep their old values.
int WriteSector(diskDef& drive, long pos, long size) {
    struct stat st;
    if (fstat(fileno(drive.file.get()), &st) != 0 || pos + size > st.st_size)
        return kDiskWriteFailed;
    if (size > kSectorBytes) {
        if (fseek(drive.file.get(), pos + kSectorBytes, SEEK_SET) != 0 ||
            fread(wbuff + kSectorBytes, 1, size - kSectorBytes, drive.file.get()) !=
                static_cast<size_t>(size - kSectorBytes))
            return kDiskWriteFailed;
    }
    // The same file, now for update; on failure freopen has closed it.
    FILE* update = freopen(nullptr, "r+b", drive.file.release());
    drive.file.reset(update);
    if (!update) return kDiskWriteFailed;
    if (fseek(update, pos, SEEK_SET) != 0 ||
        fwrite(wbuff, 1, size, update) != static_cast<size_t>(size) || fflush(update) != 0)
        return kDiskWriteFailed;
    return kDiskOk;
}

} // namespace
} // namespace fdc

std::string DiskImageProblem(const uint8_t* image, size_t size) {
    using namespace fdc;
    if (size < kInfoBlock) return "it is too short for a disk information block";
    const bool extended = IsExtended(image);
    if (!extended && memcmp(image, kDiskMagic, sizeof kDiskMagic) != 0)
        return "it is not a CPCEMU DSK image";
    const int tracks = image[48], sides = image[49] ? image[49] : 1;
    if (tracks == 0) return "it has no tracks";
    if (extended && kTrackSizeTable + tracks * sides > kInfoBlock)
        return "its track size table does not fit the disk information block";
    size_t at = kInfoBlock;
    for (int block = 0; block < tracks * sides; ++block) {
        const size_t trackSize = extended ? static_cast<size_t>(image[kTrackSizeTable + block]) << 8
                                          : static_cast<size_t>(image[50] | image[51] << 8);
        if (trackSize == 0) continue; // not formatted: FORMAT can serve it
        if (trackSize < kInfoBlock || at + trackSize > size)
            return "track " + std::to_string(block) + " lies beyond the end of the file";
        const uint8_t* info = image + at;
        if (memcmp(info, kTrackMagic, sizeof kTrackMagic) != 0)
            return "track " + std::to_string(block) + " has no track information block";
        const int count = info[21];
        if (count > kMaxSectors)
            return "track " + std::to_string(block) + " lists " + std::to_string(count) +
                   " sectors, more than a track information block holds";
        size_t data = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = info + 24 + 8 * i;
            const int code = extended ? entry[3] : info[20];
            if (code > kMaxWriteSizeCode)
                return "track " + std::to_string(block) + " has sectors of " +
                       std::to_string(128 << (code > 8 ? 8 : code)) +
                       " bytes, a protected layout the +3 drive cannot serve";
            const size_t length = extended && (entry[6] | entry[7] << 8)
                                      ? static_cast<size_t>(entry[6] | entry[7] << 8)
                                      : static_cast<size_t>(128) << code;
            data += length;
        }
        if (kInfoBlock + data > trackSize)
            return "the sectors of track " + std::to_string(block) + " do not fit its block";
        at += trackSize;
    }
    return "";
}

bool DiskImageUsable(const char* name) {
    const FileHandle file(OpenUserFile(name, "rb", -1));
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "can't open disk image <%s>", name);
        return false;
    }
    std::vector<uint8_t> image(fdc::kMaxImageSize + 1);
    const size_t got = fread(image.data(), 1, image.size(), file.get());
    if (ferror(file.get())) {
        OrvMesg(MESG_ERROR_ERRNO, "can't read disk image <%s>", name);
        return false;
    }
    std::string problem = got > fdc::kMaxImageSize ? "it is larger than any disk image"
                                                   : DiskImageProblem(image.data(), got);
    if (problem.empty()) return true;
    OrvMesg(MESG_ERROR, "disk image <%s> can't be used: %s", name, problem.c_str());
    return false;
}

namespace fdc {
namespace {

int Access(int mode, int track, int sector, diskDef& drive, uint8_t* id) {
    drive.file.reset(OpenUserFile(drive.path.c_str(), "rb", kDiskFileType));
    if (!drive.file) return kDiskNoImage;
    if (fread(sbuff, 1, kInfoBlock, drive.file.get()) != kInfoBlock) return kDiskNoImage;
    const bool extended = IsExtended(sbuff);
    if (!extended && memcmp(sbuff, kDiskMagic, sizeof kDiskMagic) != 0) return kDiskBadFormat;
    drive.tracks = sbuff[48];
    drive.sides = sbuff[49];
    drive.trackSize = static_cast<uint16_t>(sbuff[50] | sbuff[51] << 8);
    uint8_t trackSizes[kInfoBlock - kTrackSizeTable] = {};
    if (extended) memcpy(trackSizes, sbuff + kTrackSizeTable, sizeof trackSizes);

    // All track blocks of the file count, whatever their side.
    const int blocks = drive.tracks * (drive.sides ? drive.sides : 1);
    if (track < 0 || track >= blocks) {
        if (FirstTime(drive, kWarnTrack))
            OrvMesg(MESG_WARNING, "disk image <%s>: track %d is beyond its %d tracks",
                    drive.path.c_str(), track, blocks);
        return kDiskNoSector;
    }
    long trackPos = kInfoBlock + static_cast<long>(track) * drive.trackSize;
    if (extended) {
        if (track >= static_cast<int>(sizeof trackSizes)) return kDiskNoSector;
        if (trackSizes[track] == 0) return kDiskNoAddressMark; // not formatted
        trackPos = kInfoBlock;
        for (int t = 0; t < track; ++t)
            trackPos += static_cast<long>(trackSizes[t]) << 8;
    }
    if (fseek(drive.file.get(), trackPos, SEEK_SET) != 0) return kDiskNoSector;
    if (fread(sbuff, 1, kInfoBlock, drive.file.get()) != kInfoBlock) return kDiskNoTrack;
    if (memcmp(sbuff, kTrackMagic, sizeof kTrackMagic) != 0) return kDiskBadFormat;
    int sizeCode = sbuff[20];
    const int count = sbuff[21];
    if (count > kMaxSectors) {
        if (FirstTime(drive, kWarnSectorCount))
            OrvMesg(MESG_WARNING, "disk image <%s>: track %d lists %d sectors, more than %d",
                    drive.path.c_str(), track, count, kMaxSectors);
        return kDiskBadFormat;
    }
    uint8_t ids[kMaxSectors];
    long lengths[kMaxSectors]; // the stored bytes of each sector (extended)
    int codes[kMaxSectors];
    for (int i = 0; i < count; i++) {
        const uint8_t* entry = sbuff + 24 + 8 * i;
        ids[i] = entry[2];
        codes[i] = extended ? entry[3] : sizeCode;
        const long stored = entry[6] | entry[7] << 8;
        lengths[i] = extended && stored ? stored : 128L << (codes[i] > 8 ? 8 : codes[i]);
    }

    int index = -1;
    if (count > 0) {
        const uint8_t wanted = static_cast<uint8_t>(sector + ids[0]);
        for (int i = 0; i < count && index < 0; i++)
            if (ids[i] == wanted) index = i;
    }
    if (count == 0) return kDiskNoAddressMark;
    if (index < 0) return kDiskNoSector;
    *id = ids[index];
    long offset = static_cast<long>(index) * (128L << (sizeCode > 8 ? 8 : sizeCode));
    if (extended) {
        sizeCode = codes[index];
        offset = 0;
        for (int i = 0; i < index; i++)
            offset += lengths[i];
    }

    if (mode != kDiskRead && mode != kDiskWrite) return kDiskBadMode;
    const bool reading = mode == kDiskRead;
    if (sizeCode > (reading ? kMaxReadSizeCode : kMaxWriteSizeCode)) {
        if (FirstTime(drive, kWarnSizeCode))
            OrvMesg(MESG_WARNING, "disk image <%s>: sectors of size code %d cannot be %s",
                    drive.path.c_str(), sizeCode, reading ? "read" : "written");
        return reading ? kDiskReadFailed : kDiskWriteFailed;
    }
    long size = 128L << sizeCode;
    // A sector stored shorter than its size code says gives what is stored.
    if (extended && lengths[index] < size) size = lengths[index];
    const long pos = trackPos + kInfoBlock + offset;
    if (!reading) return WriteSector(drive, pos, size);
    if (fseek(drive.file.get(), pos, SEEK_SET) != 0 ||
        fread(sbuff, 1, size, drive.file.get()) != static_cast<size_t>(size))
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
