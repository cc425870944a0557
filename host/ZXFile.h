// ZXFile: a data file found along the library search path (OpenOrvFile, no
// file type tag) as a positionable stream, through which the keyboard
// picture is decoded. Every operation answers -1 when the file was not
// found. ReadAt and WriteAt leave the stream at the position they were
// given, not after the bytes they moved.
//
// Threads: one user at a time (the application thread at start-up).
#pragma once

#include "host/kit/DataIO.h"

#include <cstdio>

class ZXFile : public BPositionIO {
  public:
    ZXFile(const char* name, const char* mode);
    ~ZXFile() override;
    ZXFile(const ZXFile&) = delete;
    ZXFile& operator=(const ZXFile&) = delete;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t offset, uint32 mode) override;
    off_t Position() const override;

    bool IsOpen() const { return mpFile != nullptr; }

  private:
    FILE* mpFile;
};
