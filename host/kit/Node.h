// A file as a node that carries a file type: the small part of the
// platform's node classes the emulator uses. The type of a file is kept in
// its extended attribute "user.mime_type" (the shared file metadata
// convention); file systems that refuse user attributes make SetType fail,
// and callers go on without the tag.
#pragma once

#include "core/os/os.h"

#include <string>

constexpr int32_t B_MIME_TYPE_LENGTH = 256;

class BNode {
  public:
    BNode() = default;
    explicit BNode(const char* path) { SetTo(path); }
    // Refers to the file at path (links followed); the file must exist.
    status_t SetTo(const char* path);
    status_t InitCheck() const { return mStatus; }
    const char* Path() const { return mPath.c_str(); }

  private:
    std::string mPath;
    status_t mStatus = B_NO_INIT;
};

class BNodeInfo {
  public:
    explicit BNodeInfo(BNode* node);
    status_t InitCheck() const { return mStatus; }
    // Sets the file's type; an unchanged type is not written again.
    status_t SetType(const char* type);
    // Copies the type (at most B_MIME_TYPE_LENGTH bytes with the NUL).
    status_t GetType(char* type) const;

  private:
    BNode* mNode;
    status_t mStatus;
};

// The platform status for the current errno of a failed file call.
status_t StatusFromErrno(int error);
