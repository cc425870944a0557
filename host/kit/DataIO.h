// Byte streams: BDataIO reads and writes in sequence; BPositionIO adds
// reading and writing at a byte offset and moving the position. The
// emulator's file stream (ZXFile) is one; the image decoder reads from any.
#pragma once

#include "host/kit/SupportDefs.h"

#include <cstddef>
#include <sys/types.h>

class BDataIO {
  public:
    virtual ~BDataIO() = default;
    // The number of bytes transferred, or a negative error.
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
  public:
    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
    // mode is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or negative.
    virtual off_t Seek(off_t offset, uint32 mode) = 0;
    virtual off_t Position() const = 0;
};
