// Blank CPCEMU .DSK images (see fdc_blank.h).
#include "peripherals/fdc_blank.h"

#include "core/util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds a blank image whole in memory, then writes it to a file in one go. An unformatted image
// is the header alone; the other two kinds share one track loop and differ in their sector IDs and
// in the specification put into the first sector.
constexpr int kTracks = 40;
constexpr int kSectors = 9;
constexpr int kSizeCode = 2; // 512 bytes
constexpr int kSectorSize = 128 << kSizeCode;
// 256 + 9 * 512 = 4864 (0x1300), so header bytes 50 and 51 become 0x00 and 0x13.
constexpr int kTrackSize = 256 + kSectors * kSectorSize;
constexpr uint8_t kFiller = 0xE5;
constexpr uint8_t kFormatGap = 0x52;

constexpr char kDiskInfo[] = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
constexpr char kExtendedInfo[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr char kTrackInfo[] = "Track-Info\r\n";
constexpr char kCreator[] = "Qelo mkdsk";

constexpr uint8_t kPlus3Ids[kSectors] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
// Listed in stored order. discRW adds the logical number to the first ID, so sector 1 is 0xC1 + 1
// = 0xC2, found third in the track.
constexpr uint8_t kDataIds[kSectors] = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};

// The +3 disk specification of a 180K single-sided disk; bytes 10 to 15
// stay 0 (reserved, and no checksum fiddle: the disk does not boot).
constexpr uint8_t kPlus3Spec[16] = {0x00, 0x00, 40, 9, 2, 1, 3, 2, 0x2A, 0x52};

} // namespace

std::vector<uint8_t> BlankDiskImage(BlankFormat format) {
    if (format == BlankFormat::Unformatted) {
        std::vector<uint8_t> image(256, 0);
        std::memcpy(image.data(), kExtendedInfo, sizeof kExtendedInfo - 1);
        std::memcpy(image.data() + 34, kCreator, sizeof kCreator - 1);
        image[48] = kTracks;
        image[49] = 1;
        return image; // the track sizes from 52 stay 0
    }
    // Filling everything with the filler first leaves only the information blocks to clear and
    // set.
    std::vector<uint8_t> image(256 + kTracks * kTrackSize, kFiller);
    std::memset(image.data(), 0, 256);
    std::memcpy(image.data(), kDiskInfo, sizeof kDiskInfo - 1);
    std::memcpy(image.data() + 34, kCreator, sizeof kCreator - 1);
    image[48] = kTracks;
    image[49] = 1;
    image[50] = kTrackSize & 0xFF;
    image[51] = kTrackSize >> 8;

    const uint8_t* ids = format == BlankFormat::Plus3 ? kPlus3Ids : kDataIds;
    for (int t = 0; t < kTracks; t++) {
        uint8_t* info = image.data() + 256 + t * kTrackSize;
        std::memset(info, 0, 256);
        std::memcpy(info, kTrackInfo, sizeof kTrackInfo - 1);
        info[16] = static_cast<uint8_t>(t);
        info[17] = 0;
        info[20] = kSizeCode;
        info[21] = kSectors;
        info[22] = kFormatGap;
        info[23] = kFiller;
        for (int s = 0; s < kSectors; s++) {
            uint8_t* entry = info + 24 + 8 * s;
            entry[0] = static_cast<uint8_t>(t); // C
            entry[1] = 0;                       // H
            entry[2] = ids[s];                  // R
            entry[3] = kSizeCode;               // N
        }
    }
    // Offset 512 skips the disk and first track information blocks, 256 bytes each, and lands on
    // the data of sector ID 1.
    if (format == BlankFormat::Plus3)
        std::memcpy(image.data() + 512, kPlus3Spec, sizeof kPlus3Spec);
    return image;
}

bool WriteBlankDisk(const char* path, BlankFormat format, bool overwrite) {
    const std::vector<uint8_t> image = BlankDiskImage(format);
    // O_EXCL makes open fail on an existing file before O_TRUNC can empty it.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | (overwrite ? 0 : O_EXCL), 0666);
    if (fd < 0) return false;
    if (!WriteAll(fd, image.data(), image.size())) {
        // close may change errno, and the caller needs the write's error.
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    // A delayed write error may surface only at close, so its result counts.
    return close(fd) == 0;
}
