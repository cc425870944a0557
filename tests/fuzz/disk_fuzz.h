// Shared by the disk image fuzz targets: the image lives in a memory file
// that drive A names like any image, so every access opens it afresh.
#pragma once

#include "peripherals/fdc.h"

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

} // namespace disk_fuzz
