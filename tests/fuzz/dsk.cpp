// Fuzzes the .DSK image reader and writer: the input is the image. Every
// logical sector of the first tracks is read, a few far ones as well, and
// one sector is written, so that damaged information blocks, sector lists
// and sizes all meet the bounds checks.
#include "peripherals/fdc.h"
#include "tests/fuzz/disk_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = disk_fuzz::ImageFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    fdc::diskDef& drive = fdc::drives[0];
    uint8_t id;
    for (int track = 0; track < 3; track++)
        for (int sector = 0; sector < 10; sector++)
            fdc::discRW(fdc::kDiskRead, track, sector, drive, &id);
    // Unused bytes of the disk information block steer a few more accesses.
    const uint8_t far = size > 53 ? data[52] : 255;
    const uint8_t logical = size > 53 ? data[53] : 0;
    fdc::discRW(fdc::kDiskRead, far, logical, drive, &id);
    fdc::discRW(fdc::kDiskRead, 255, 255, drive, &id);
    for (int i = 0; i < fdc::kWriteBufferSize; i++)
        fdc::wbuff[i] = static_cast<uint8_t>(i);
    fdc::discRW(fdc::kDiskWrite, far, logical, drive, &id);
    fdc::discRW(fdc::kDiskWrite, 0, 0, drive, &id);
    if (drive.file) // every access must have closed the image
        __builtin_trap();
    return 0;
}
