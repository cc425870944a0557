// Blank Microdrive cartridges, as a new cartridge comes out of its box:
// 254 sectors of nothing that FORMAT turns into a usable cartridge.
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
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    int saved = done == image.size() ? 0 : (errno ? errno : EIO);
    if (close(fd) != 0 && !saved) saved = errno;
    if (saved) {
        unlink(name);
        errno = saved;
        return false;
    }
    return true;
}
