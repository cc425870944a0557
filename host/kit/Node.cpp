/*
 * Reads and writes a file's type as an extended attribute, turning errno values into status codes.
 * BNode checks that a path exists and remembers it; BNodeInfo then works on that path, reopening
 * nothing and holding no descriptor.
 */
#include "host/kit/Node.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {
constexpr const char kTypeAttribute[] = "user.mime_type";
}

status_t StatusFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return B_ENTRY_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return B_NOT_ALLOWED;
    case ENOTSUP: return B_NOT_SUPPORTED;
    case ENAMETOOLONG: return B_NAME_TOO_LONG;
    case ENOMEM: return B_NO_MEMORY;
    default: return B_FILE_ERROR;
    }
}

status_t BNode::SetTo(const char* path) {
    mPath.clear();
    struct stat st;
    if (!path || !*path)
        mStatus = B_BAD_VALUE;
    else if (stat(path, &st) != 0)
        mStatus = StatusFromErrno(errno);
    else {
        mPath = path;
        mStatus = B_OK;
    }
    return mStatus;
}

// The node is borrowed and must outlive this object. Its status is sampled here once, so the node
// has to be set up first.
BNodeInfo::BNodeInfo(BNode* node)
    : mNode(node), mStatus(node && node->InitCheck() == B_OK ? B_OK : B_NO_INIT) {}

status_t BNodeInfo::SetType(const char* type) {
    if (mStatus != B_OK) return mStatus;
    if (!type || std::strlen(type) >= size_t(B_MIME_TYPE_LENGTH)) return B_BAD_VALUE;
    char current[B_MIME_TYPE_LENGTH];
    if (GetType(current) == B_OK && std::strcmp(current, type) == 0) return B_OK;
    if (setxattr(mNode->Path(), kTypeAttribute, type, std::strlen(type), 0) != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

status_t BNodeInfo::GetType(char* type) const {
    if (mStatus != B_OK) return mStatus;
    if (!type) return B_BAD_VALUE;
    // One byte is held back for the NUL, which SetType does not store. A longer attribute fails
    // with ERANGE and so comes back as B_FILE_ERROR.
    ssize_t size = getxattr(mNode->Path(), kTypeAttribute, type, B_MIME_TYPE_LENGTH - 1);
    // ENODATA means that the file exists but has no type.
    if (size < 0) return errno == ENODATA ? B_ENTRY_NOT_FOUND : StatusFromErrno(errno);
    type[size] = '\0';
    return B_OK;
}
