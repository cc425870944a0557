// Opening data files along the library search path, and tagging every file
// opened with its file type.
#include "config/ZXConfig.h"
#include "core/util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsExplicitPath(const char* name) {
    return name[0] == '/' || std::strncmp(name, "./", 2) == 0 || std::strncmp(name, "../", 3) == 0;
}

// True for a mode that reads (and does not create or empty the file).
bool Reads(const char* mode) {
    return mode[0] == 'r';
}

// Opens a file to read as fopen does, but only a regular file, and without
// ever waiting: a FIFO or a device could block the open for good. Anything
// else is reported and refused (errno EISDIR for a directory, else EINVAL).
FILE* OpenRegular(const char* name, const char* mode) {
    struct stat st;
    if (stat(name, &st) != 0) return nullptr;
    int fd = -1;
    if (S_ISREG(st.st_mode)) {
        const int access = std::strchr(mode, '+') ? O_RDWR : O_RDONLY;
        fd = open(name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return nullptr; // the open's own reason
        if (fstat(fd, &st) != 0) {  // (what was opened may have replaced the file since)
            const int reason = errno;
            close(fd);
            errno = reason;
            return nullptr;
        }
    }
    if (RefuseIfNotRegular(name, st.st_mode)) {
        if (fd >= 0) close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* file =
        flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 ? fdopen(fd, mode) : nullptr;
    if (!file) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return file;
}

FILE* Open(const char* name, const char* mode) {
    return Reads(mode) ? OpenRegular(name, mode) : std::fopen(name, mode);
}

// Used before the settings record exists: the default without an
// application directory.
constexpr const char kDefaultLibDir[] = ".:./lib";

FileTagger tagger = nullptr;

} // namespace

void SetFileTagger(FileTagger newTagger) {
    tagger = newTagger;
}

void TagFile(const char* name, int fileType) {
    if (name && tagger) tagger(name, fileType);
}

bool RefuseIfNotRegular(const char* name, mode_t mode) {
    const char* kind = S_ISREG(mode)                    ? nullptr
                       : S_ISDIR(mode)                  ? "a directory"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "not a plain file";
    if (kind) OrvMesg(MESG_ERROR, "<%s> is %s, not a regular file", name, kind);
    return kind != nullptr;
}

FILE* OpenOrvFile(const char* name, const char* mode, int fileType) {
    if (!name || !*name || !mode) return nullptr;
    if (IsExplicitPath(name)) return tfopen(name, mode, fileType);

    const ZXConfig* conf = ZXConfig::smpConf;
    std::string search = conf ? conf->libDir : kDefaultLibDir;
    if (conf && !conf->dataDir.empty()) search += ":" + conf->dataDir;
    FILE* file = nullptr;
    int lastError = ENOENT;
    // The folders between the colons, in order; empty ones are skipped.
    for (size_t start = 0; start <= search.size() && !file;) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        const std::string dir = search.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        file = Open(candidate.c_str(), mode);
        if (file) {
            TagFile(candidate.c_str(), fileType);
        } else {
            lastError = errno;
            if (lastError == EISDIR || lastError == EINVAL) break; // found, but refused
        }
    }
    if (!file) errno = lastError;
    return file;
}

FILE* OpenUserFile(const char* name, const char* mode, int fileType) {
    if (!name || !*name || !mode) return nullptr;
    if (FILE* file = tfopen(name, mode, fileType)) return file;
    if (errno != ENOENT || IsExplicitPath(name)) return nullptr;
    const int error = errno;
    FILE* file = OpenOrvFile(name, mode, fileType);
    if (!file) errno = error; // the reason for the name as given
    return file;
}

FILE* tfopen(const char* name, const char* mode, int fileType) {
    if (!name || !mode) return nullptr;
    FILE* file = Open(name, mode);
    if (file) TagFile(name, fileType);
    return file;
}

int topen(const char* name, int flags, int fileType) {
    if (!name) return -1;
    // A file created here gets the usual permissions (the umask applies);
    // open would otherwise take an undefined mode.
    int fd = (flags & (O_CREAT | O_TMPFILE)) ? open(name, flags, 0666) : open(name, flags);
    if (fd >= 0) TagFile(name, fileType);
    return fd;
}

FILE* tfreopen(const char* name, const char* mode, FILE* stream, int fileType) {
    if (!name || !mode || !stream) return nullptr;
    FILE* file = std::freopen(name, mode, stream);
    if (file) TagFile(name, fileType);
    return file;
}
