// Whole reads and writes on file descriptors, going on after interrupted
// system calls and short transfers.
#include "core/util.h"

#include <cerrno>
#include <unistd.h>

// Returns less than count only when end of file comes first: asking for 10 bytes of a 6-byte file
// gives 6. An error gives a negative result even if earlier rounds had already filled part of the
// buffer.
ssize_t ReadAll(int fd, void* buffer, size_t count) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? n : static_cast<ssize_t>(done);
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteAll(int fd, const void* buffer, size_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for callers that report the
            // reason.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void FileCloser::operator()(FILE* file) const {
    // fclose may change errno; keeping it lets a failure path close the file and still report the
    // original error.
    const int saved = errno;
    if (file) std::fclose(file);
    errno = saved;
}

bool CloseChecked(FileHandle& file) {
    // Released first, so the handle does not close the stream a second time. fclose flushes
    // buffered data, so a late write error shows up here.
    FILE* stream = file.release();
    return !stream || std::fclose(stream) == 0;
}

void Descriptor::Reset(int fd) {
    const int saved = errno;
    if (mFd >= 0) close(mFd);
    errno = saved;
    mFd = fd;
}
