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

// When realpath fails, as it does for a file that does not exist yet, the path is used as given.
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

namespace {

// O_EXCL makes the open fail rather than write into a file or link that already has the temporary
// name. On failure r.fd is negative, which marks r as holding nothing.
bool OpenNew(const std::string& target, Replacement& r, mode_t mode) {
    r.target = target;
    r.temporary = NewTemporary(target);
    r.fd = open(r.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return r.fd >= 0;
}

} // namespace

bool ReserveReplacement(const char* path, size_t count, Replacement& r, bool followLink) {
    DropReplacement(r);
    if (!OpenNew(Target(path, followLink), r, 0600)) return false;
    const std::vector<char> zeros(std::min<size_t>(count, 65536));
    bool ok = true;
    // Written in blocks of at most 64 KiB: 100000 bytes go out as 65536 and then 34464. A count of
    // 0 writes nothing.
    for (size_t left = count; ok && left > 0; left -= std::min(left, zeros.size()))
        ok = WriteAll(r.fd, zeros.data(), std::min(left, zeros.size()));
    ok = ok && fsync(r.fd) == 0;
    if (!ok) {
        // The close and unlink in DropReplacement may change errno, so the reason of the failed
        // step is kept across them.
        const int saved = errno;
        DropReplacement(r);
        errno = saved;
    }
    return ok;
}

// Uses up the reservation whether it succeeds or fails: r.fd is -1 afterwards, so a later
// DropReplacement does nothing.
bool FinishReplacement(Replacement& r, const void* buffer, size_t count) {
    struct stat old;
    bool ok = stat(r.target.c_str(), &old) != 0 || fchmod(r.fd, old.st_mode & 07777) == 0;
    // A reservation leaves the offset after its zeros, hence the seek to the start. The truncation
    // cuts what is left of them: 100 bytes reserved and 60 written give a file of 60. The flush
    // comes before the rename, so the name never moves to data not yet written out.
    ok = ok && lseek(r.fd, 0, SEEK_SET) == 0 && WriteAll(r.fd, buffer, count) &&
         ftruncate(r.fd, off_t(count)) == 0 && fsync(r.fd) == 0;
    int saved = errno;
    // A failed close counts as a failed write, but an earlier error keeps its own errno.
    if (close(r.fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    r.fd = -1;
    if (ok && rename(r.temporary.c_str(), r.target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) unlink(r.temporary.c_str());
    r.temporary.clear();
    errno = saved;
    return ok;
}

void DropReplacement(Replacement& r) {
    if (r.fd < 0) return;
    close(r.fd);
    unlink(r.temporary.c_str());
    r.fd = -1;
    r.temporary.clear();
}

bool ReplaceFile(const char* path, const void* buffer, size_t count, bool followLink) {
    Replacement r;
    return OpenNew(Target(path, followLink), r, 0666) && FinishReplacement(r, buffer, count);
}

// For /a/b.sna this scans /a/ for names that start with b.sna.new- and go on as PID-N.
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
        // Signal 0 only asks whether the process exists. Only ESRCH proves that it is gone; EPERM,
        // for instance, means it runs under another user. This process's own files are skipped, as
        // another thread may be writing one.
        if (*end || pid == getpid() || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string stale = (slash == std::string::npos ? "" : dir) + entry->d_name;
        if (unlink(stale.c_str()) == 0) removed++;
    }
    closedir(folder);
    return removed;
}
