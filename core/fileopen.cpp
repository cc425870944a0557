// Opening data files along the library search path, and tagging every file
// opened with its file type.
#include "config/ZXConfig.h"
#include "core/util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

bool IsExplicitPath(const char* name) {
    return name[0] == '/' || std::strncmp(name, "./", 2) == 0 || std::strncmp(name, "../", 3) == 0;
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

FILE* OpenOrvFile(const char* name, const char* mode, int fileType) {
    if (!name || !*name || !mode) return nullptr;
    if (IsExplicitPath(name)) return tfopen(name, mode, fileType);

    const ZXConfig* conf = ZXConfig::smpConf;
    std::string search = conf && conf->libDir ? conf->libDir : kDefaultLibDir;
    if (conf && !conf->dataDir.empty()) search += ":" + conf->dataDir;
    char* path = strdup(search.c_str());
    if (!path) OrvMesg(MESG_FATAL, "malloc failed in OpenOrvFile()");
    FILE* file = nullptr;
    int lastError = ENOENT;
    char* rest = nullptr;
    for (char* dir = strtok_r(path, ":", &rest); dir && !file;
         dir = strtok_r(nullptr, ":", &rest)) {
        const std::string candidate = std::string(dir) + "/" + name;
        file = std::fopen(candidate.c_str(), mode);
        if (file)
            TagFile(candidate.c_str(), fileType);
        else
            lastError = errno;
    }
    std::free(path);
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
    FILE* file = std::fopen(name, mode);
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
