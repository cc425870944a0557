/*
 * Finds one of three standard directories through the environment, with a fallback for each, and
 * copies it to the caller's buffer. The per-user ones fall back to a folder below the home
 * directory, the system-wide one to a constant path. The buffer is written last, so a failure
 * leaves it untouched.
 */
#include "host/kit/FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Accepts null, so the result of getenv can be passed directly.
bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// $HOME, or the password database when it is unset.
std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return "";
}

std::string UserDirectory(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); IsAbsolute(value)) return value;
    std::string home = HomeDirectory();
    return home.empty() ? "" : home + fallback;
}

std::string FirstOfList(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable)) {
        std::string list = value;
        size_t start = 0;
        // With no colon left, end is the list's size and start moves past it, which ends the loop.
        // "etc:/opt/xdg" skips the relative "etc" and returns "/opt/xdg".
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string entry = list.substr(start, end - start);
            if (IsAbsolute(entry.c_str())) return entry;
            start = end + 1;
        }
    }
    return fallback;
}

status_t MakeDirectories(const std::string& path) {
    // For "/a/b/c" the loop tries "/", "/a" and "/a/b", and the call after it the whole path;
    // EEXIST just means that step is already there.
    for (size_t slash = 1; slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return B_NOT_ALLOWED;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return B_NOT_ALLOWED;
    // EEXIST is also reported when a plain file has the name, so the final path must still prove
    // to be a directory.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}

} // namespace

status_t find_directory(directory_which which, dev_t, bool createIt, char* returnedPath,
                        int32_t pathLength) {
    if (!returnedPath || pathLength <= 0) return B_BAD_VALUE;
    std::string path;
    switch (which) {
    case B_USER_SETTINGS_DIRECTORY: path = UserDirectory("XDG_CONFIG_HOME", "/.config"); break;
    case B_COMMON_SETTINGS_DIRECTORY: path = FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg"); break;
    case B_USER_DATA_DIRECTORY: path = UserDirectory("XDG_DATA_HOME", "/.local/share"); break;
    default: return B_BAD_VALUE;
    }
    if (path.empty()) return B_ENTRY_NOT_FOUND;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // The NUL needs a byte too: a pathLength of 10 holds at most 9 characters. Testing this before
    // MakeDirectories means a short buffer creates nothing on disk.
    if (path.size() >= static_cast<size_t>(pathLength)) return B_NAME_TOO_LONG;
    if (createIt) {
        if (status_t status = MakeDirectories(path); status != B_OK) return status;
    }
    std::memcpy(returnedPath, path.c_str(), path.size() + 1);
    return B_OK;
}
