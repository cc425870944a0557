// Shared by the disk image fuzz targets: the image lives in a memory file
// that drive A names like any image, so every access opens it afresh.
#pragma once

#include "peripherals/fdc.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace disk_fuzz {

inline int ImageFile() {
    static int fd = -1;
    if (fd < 0) {
        fd = memfd_create("qelo-fuzz.dsk", 0);
        if (fd < 0) {
            perror("memfd_create");
            _exit(1);
        }
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        InsertDisk(path.c_str(), 'A');
    }
    return fd;
}

// Every logical sector of the first `tracks` tracks of drive A read, then
// sector `logical` of track `far` and a far-off one; that sector written and
// sector 0 of `writeTrack`. Traps when an access leaves the image open.
inline void ReadAndWrite(int tracks, uint8_t far, uint8_t logical, int writeTrack) {
    fdc::diskDef& drive = fdc::drives[0];
    uint8_t id;
    for (int track = 0; track < tracks; track++)
        for (int sector = 0; sector < 10; sector++)
            fdc::discRW(fdc::kDiskRead, track, sector, drive, &id);
    fdc::discRW(fdc::kDiskRead, far, logical, drive, &id);
    fdc::discRW(fdc::kDiskRead, 255, 255, drive, &id);
    for (int i = 0; i < fdc::kWriteBufferSize; i++)
        fdc::wbuff[i] = static_cast<uint8_t>(i);
    fdc::discRW(fdc::kDiskWrite, far, logical, drive, &id);
    fdc::discRW(fdc::kDiskWrite, writeTrack, 0, drive, &id);
    if (drive.file) // every access must have closed the image
        __builtin_trap();
}

} // namespace disk_fuzz
