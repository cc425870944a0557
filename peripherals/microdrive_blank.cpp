// Blank Microdrive cartridges, as a new cartridge comes out of its box:
// 254 sectors of nothing that FORMAT turns into a usable cartridge.
#include "core/util.h"
#include "peripherals/if1.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool WriteBlankCartridge(const char* name, bool writeProtected, bool force) {
    std::vector<uint8_t> image(kMdrFileSize, 0);
    image.back() = writeProtected ? 1 : 0;
    struct stat st;
    if (force && stat(name, &st) == 0) return ReplaceCartridgeFile(name, image.data());
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return false;
    int saved = WriteAll(fd, image.data(), image.size()) ? 0 : errno;
    if (close(fd) != 0 && !saved) saved = errno;
    if (saved) {
        unlink(name);
        errno = saved;
        return false;
    }
    return true;
}
