/*
 * Wraps a C stream as a kit positionable stream; a null name or mode, or a failed open, leaves
 * mpFile null, which each operation checks before using it.
 */
#include "host/ZXFile.h"

#include "core/util.h"

ZXFile::ZXFile(const char* name, const char* mode)
    : mpFile(name && mode ? OpenOrvFile(name, mode, -1) : nullptr) {}

ZXFile::~ZXFile() {
    if (mpFile) fclose(mpFile);
}

ssize_t ZXFile::Read(void* buffer, size_t size) {
    if (!mpFile) return -1;
    // A short count means the end of the file or an error; -1 is kept for a missing stream.
    return ssize_t(fread(buffer, 1, size, mpFile));
}

ssize_t ZXFile::Write(const void* buffer, size_t size) {
    if (!mpFile) return -1;
    return ssize_t(fwrite(buffer, 1, size, mpFile));
}

ssize_t ZXFile::ReadAt(off_t position, void* buffer, size_t size) {
    if (!mpFile || fseeko(mpFile, position, SEEK_SET) != 0) return -1;
    const size_t n = fread(buffer, 1, size, mpFile);
    // Goes back to the start of the block, so a following Read returns the same bytes again.
    fseeko(mpFile, position, SEEK_SET);
    return ssize_t(n);
}

ssize_t ZXFile::WriteAt(off_t position, const void* buffer, size_t size) {
    if (!mpFile || fseeko(mpFile, position, SEEK_SET) != 0) return -1;
    const size_t n = fwrite(buffer, 1, size, mpFile);
    fseeko(mpFile, position, SEEK_SET);
    return ssize_t(n);
}

off_t ZXFile::Seek(off_t offset, uint32 mode) {
    // The mode goes to fseeko unchanged, so it must have the values of SEEK_SET and its kin.
    if (!mpFile || fseeko(mpFile, offset, int(mode)) != 0) return -1;
    return Position();
}

off_t ZXFile::Position() const {
    if (!mpFile) return -1;
    return ftello(mpFile);
}
