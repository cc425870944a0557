// Fuzzes the extended .DSK reader and writer and the check that refuses an
// unusable image: the input is the image after its magic, which is always
// the extended one, so that the track size table, unformatted tracks and the
// stored sector lengths all meet the bounds checks. Every logical sector of
// the first tracks is read, a few far ones as well, one sector is written,
// the image is judged whole, and a track of it is formatted in memory.
#include "peripherals/fdc.h"
#include "tests/fuzz/disk_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kMagic[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = disk_fuzz::ImageFile();
    std::vector<uint8_t> image(kMagic, kMagic + sizeof kMagic - 1);
    image.insert(image.end(), data, data + size);
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, image.data(), image.size(), 0) != static_cast<ssize_t>(image.size()))
        return 0;
    (void)DiskImageProblem(image.data(), image.size());
    const uint8_t far = image.size() > 53 ? image[50] : 255;
    const uint8_t logical = image.size() > 53 ? image[51] : 0;
    disk_fuzz::ReadAndWrite(4, far, logical, 1);

    // Formatting a track in memory: a refusal leaves the image as it was, and
    // a usable image stays usable.
    fdc::TrackFormat format;
    format.sizeCode = static_cast<uint8_t>(logical & 3);
    for (int i = 0; i < far % 12; i++)
        format.sectors.push_back({far, 0, static_cast<uint8_t>(logical + i), format.sizeCode});
    const bool usable = DiskImageProblem(image.data(), image.size()).empty();
    std::vector<uint8_t> formatted = image;
    if (!fdc::FormatTrackBlock(formatted, far % 64, format).empty()) {
        if (formatted != image) __builtin_trap();
    } else if (usable && !DiskImageProblem(formatted.data(), formatted.size()).empty()) {
        __builtin_trap();
    }
    return 0;
}
