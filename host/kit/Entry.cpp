/*
 * Turns the paths callers pass into absolute, lexically cleaned strings and keeps each with a
 * status that later calls test first. BEntry, BDirectory and get_ref_for_path clean through
 * kit::AbsolutePath, while BPath does so only when asked to normalize. Only BDirectory::SetTo asks
 * the file system whether the path exists. Parents are found by cutting the string at its last
 * slash.
 */
#include "host/kit/Entry.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

std::string kit::AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    // When the path cannot be made absolute it is still cleaned as given, so the result may be
    // relative.
    if (ec) p = fs::path(path);
    // The cleaned form can end in a slash: "/a/b/.." becomes "/a/", which the loop below trims to
    // "/a".
    std::string s = p.lexically_normal().string();
    // "/a/b/" -> "/a/b", but "/" stays.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

namespace {

std::string LeafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // "/a" has the parent "/", but "/" itself has none and gives "".
    if (slash == 0) return path.size() > 1 ? "/" : "";
    return path.substr(0, slash);
}

std::string Join(const std::string& dir, const char* leaf) {
    if (dir.empty()) return leaf;
    // A directory of "/" already ends in the separator, so "/" and "a" give "/a", not "//a".
    return dir.back() == '/' ? dir + leaf : dir + "/" + leaf;
}

} // namespace

std::string entry_ref::name() const {
    return LeafOf(path);
}

status_t get_ref_for_path(const char* path, entry_ref* ref) {
    if (!path || !*path || !ref) return B_BAD_VALUE;
    ref->path = kit::AbsolutePath(path);
    return B_OK;
}

// --- BEntry -------------------------------------------------------------------

status_t BEntry::SetTo(const entry_ref* ref) {
    if (!ref || ref->path.empty()) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    mPath = kit::AbsolutePath(ref->path);
    return mStatus = B_OK;
}

status_t BEntry::SetTo(const char* path) {
    if (!path || !*path) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    mPath = kit::AbsolutePath(path);
    return mStatus = B_OK;
}

status_t BEntry::SetTo(const BDirectory* dir, const char* name) {
    if (!dir || dir->InitCheck() != B_OK || !name || !*name) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    // A name that is itself absolute replaces the directory instead of being joined to it.
    mPath =
        name[0] == '/' ? kit::AbsolutePath(name) : kit::AbsolutePath(Join(dir->PathString(), name));
    return mStatus = B_OK;
}

void BEntry::Unset() {
    mPath.clear();
    mStatus = B_NO_INIT;
}

status_t BEntry::GetPath(BPath* path) const {
    if (!path) return B_BAD_VALUE;
    if (mStatus != B_OK) {
        // The caller's path is cleared as well, so no earlier value in it can pass for this
        // entry's.
        path->Unset();
        return mStatus;
    }
    return path->SetTo(mPath.c_str());
}

status_t BEntry::GetParent(BEntry* parent) const {
    if (!parent) return B_BAD_VALUE;
    if (mStatus != B_OK) return mStatus;
    // The parent is a separate string, so the caller may pass this same object as the one to fill.
    const std::string up = ParentOf(mPath);
    if (up.empty() || up == mPath) return B_ENTRY_NOT_FOUND;
    return parent->SetTo(up.c_str());
}

// --- BPath --------------------------------------------------------------------

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize) {
    if (!path || !*path) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    std::string p = path;
    if (leaf && *leaf) p = Join(p, leaf);
    mPath = normalize ? kit::AbsolutePath(p) : p;
    return mStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref) {
    if (!ref || ref->path.empty()) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    mPath = ref->path;
    return mStatus = B_OK;
}

status_t BPath::SetTo(const BEntry* entry) {
    if (!entry) {
        Unset();
        return mStatus = B_BAD_VALUE;
    }
    return entry->GetPath(this);
}

void BPath::Unset() {
    mPath.clear();
    mStatus = B_NO_INIT;
}

status_t BPath::GetParent(BPath* parent) const {
    if (!parent) return B_BAD_VALUE;
    if (mStatus != B_OK) return mStatus;
    const std::string up = ParentOf(mPath);
    // A relative path without a slash, such as "a", also ends here, since its parent comes out
    // empty.
    if (up.empty() || up == mPath) return B_ENTRY_NOT_FOUND;
    return parent->SetTo(up.c_str());
}

// --- BDirectory ---------------------------------------------------------------

status_t BDirectory::SetTo(const entry_ref* ref) {
    if (!ref || ref->path.empty()) return mStatus = B_BAD_VALUE;
    return SetTo(ref->path.c_str());
}

status_t BDirectory::SetTo(const char* path) {
    if (!path || !*path) {
        mPath.clear();
        return mStatus = B_BAD_VALUE;
    }
    // The path is stored before the checks and stays when they fail, so InitCheck, not PathString,
    // tells whether the directory was found.
    mPath = kit::AbsolutePath(path);
    struct stat st;
    if (stat(mPath.c_str(), &st) != 0) return mStatus = B_ENTRY_NOT_FOUND;
    // stat follows links, so a link to a directory is accepted.
    if (!S_ISDIR(st.st_mode)) return mStatus = B_NOT_A_DIRECTORY;
    return mStatus = B_OK;
}
