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
    // Unused bytes of the disk information block steer a few more accesses.
    const uint8_t far = size > 53 ? data[52] : 255;
    const uint8_t logical = size > 53 ? data[53] : 0;
    disk_fuzz::ReadAndWrite(3, far, logical, 0);
    return 0;
}
