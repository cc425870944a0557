// Replacing a file whole: a new file beside the old one, renamed over it.
#include "core/util.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Target(const char* path, bool followLink) {
    char resolved[PATH_MAX];
    return followLink && realpath(path, resolved) ? resolved : path;
}

// Unique among the threads and processes that may replace the same file;
// one left over by an earlier process of this id is removed.
std::string NewTemporary(const std::string& target) {
    static std::atomic<unsigned> serial{0};
    const std::string temporary =
        target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    unlink(temporary.c_str());
    return temporary;
}

} // namespace

bool CanReplaceFile(const char* path, size_t count, bool followLink) {
    const std::string temporary = NewTemporary(Target(path, followLink));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> zeros(std::min<size_t>(count, 65536));
    bool ok = true;
    for (size_t left = count; ok && left > 0; left -= std::min(left, zeros.size()))
        ok = WriteAll(fd, zeros.data(), std::min(left, zeros.size()));
    const int saved = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = saved;
    return ok;
}

bool ReplaceFile(const char* path, const void* buffer, size_t count, bool followLink) {
    const std::string target = Target(path, followLink);
    const std::string temporary = NewTemporary(target);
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

int RemoveStaleReplacements(const char* path, bool followLink) {
    const std::string target = Target(path, followLink);
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new-";
    DIR* folder = opendir(dir.c_str());
    if (!folder) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        // PID-N: digits, a dash, digits, nothing else.
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || !end[1]) continue;
        const char* serial = end + 1;
        std::strtoul(serial, &end, 10);
        if (*end || pid == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string stale = (slash == std::string::npos ? "" : dir) + entry->d_name;
        if (unlink(stale.c_str()) == 0) removed++;
    }
    closedir(folder);
    return removed;
}
