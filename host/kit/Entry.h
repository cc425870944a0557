// File system entries as the file panel and the settings see them.
// entry_ref names an entry by its absolute path (the file need not exist);
// BEntry is an entry one can ask about; BPath a path string with its leaf;
// BDirectory a directory that exists. Paths are made absolute against the
// working directory and cleaned of "." and ".." components lexically; links
// are not resolved.
#pragma once

#include "core/os/os.h"

#include <string>

struct entry_ref {
    std::string path; // absolute; empty for an unset reference

    entry_ref() = default;
    // The leaf name (what follows the last '/').
    std::string name() const;
    bool operator==(const entry_ref& o) const { return path == o.path; }
    bool operator!=(const entry_ref& o) const { return path != o.path; }
};

// B_OK, or B_BAD_VALUE for a missing or empty path.
status_t get_ref_for_path(const char* path, entry_ref* ref);

class BDirectory;
class BPath;

class BEntry {
  public:
    BEntry() = default;
    explicit BEntry(const entry_ref* ref) { SetTo(ref); }
    explicit BEntry(const char* path) { SetTo(path); }
    BEntry(const BDirectory* dir, const char* name) { SetTo(dir, name); }

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* dir, const char* name);
    void Unset();
    // B_NO_INIT until set to an entry.
    status_t InitCheck() const { return mStatus; }
    status_t GetPath(BPath* path) const;
    status_t GetParent(BEntry* parent) const;

  private:
    std::string mPath;
    status_t mStatus = B_NO_INIT;
};

constexpr int32_t B_FILE_NAME_LENGTH = 256;

class BPath {
  public:
    BPath() = default;
    // leaf, when given, is appended; normalize cleans the path and makes it
    // absolute (a relative path otherwise stays as it is given).
    explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false) {
        SetTo(path, leaf, normalize);
    }
    explicit BPath(const entry_ref* ref) { SetTo(ref); }
    explicit BPath(const BEntry* entry) { SetTo(entry); }

    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset();
    status_t InitCheck() const { return mStatus; }
    // nullptr when not initialised.
    const char* Path() const { return mStatus == B_OK ? mPath.c_str() : nullptr; }
    status_t GetParent(BPath* parent) const;

  private:
    std::string mPath;
    status_t mStatus = B_NO_INIT;
};

class BDirectory {
  public:
    BDirectory() = default;
    explicit BDirectory(const entry_ref* ref) { SetTo(ref); }
    explicit BDirectory(const char* path) { SetTo(path); }

    // B_ENTRY_NOT_FOUND or B_NOT_A_DIRECTORY when there is no such directory.
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t InitCheck() const { return mStatus; }
    const std::string& PathString() const { return mPath; }

  private:
    std::string mPath;
    status_t mStatus = B_NO_INIT;
};

namespace kit {
// The absolute, lexically cleaned form of a path ("" stays "").
std::string AbsolutePath(const std::string& path);
} // namespace kit
