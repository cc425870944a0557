// Replacing a file whole: a new file beside the old one, renamed over it.
#include "core/util.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool ReplaceFile(const char* path, const void* buffer, size_t count, bool followLink) {
    char resolved[PATH_MAX];
    const std::string target = followLink && realpath(path, resolved) ? resolved : path;
    // Unique among the threads and processes that may replace the same file.
    static std::atomic<unsigned> serial{0};
    const std::string temporary =
        target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    unlink(temporary.c_str()); // left over by an earlier process of this id
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat old;
    bool ok = stat(target.c_str(), &old) != 0 || fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, buffer, count) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = saved;
    }
    return ok;
}
