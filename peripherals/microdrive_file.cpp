// Microdrive cartridge files: the start-up check, reading an image into
// memory and writing a changed one back through a temporary file.
#include "core/util.h"
#include "peripherals/if1.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace mdr;

namespace {

// The running drive's room for its write-back: the new file of a
// cartridge's size, written when the drive started, so a disk that fills up
// while the drive runs cannot fail the write-back.
Replacement reserved[kNumDrives + 1];

const char* NameOf(int n) {
    return drives[n].fileName ? drives[n].fileName : "";
}

// True when the open file is a plain file of exactly one cartridge's size;
// anything but a regular file is reported as what it is.
bool IsCartridge(int fd, const char* name) {
    struct stat st;
    return fstat(fd, &st) == 0 && !RefuseIfNotRegular(name, st.st_mode) &&
           st.st_size == kMdrFileSize;
}

} // namespace

namespace {

// The renamed file is a new one: give it the cartridge file type again.
void TagCartridge(const char* name) {
    int tag = topen(name, O_RDONLY | O_NONBLOCK, kCartridgeFileType);
    if (tag >= 0) close(tag);
}

} // namespace

// Writes the image over the cartridge file whole (a failure at any point
// leaves the old cartridge as it was), keeping its permission bits.
bool ReplaceCartridgeFile(const char* name, const uint8_t* image) {
    struct stat st;
    if (stat(name, &st) != 0 || !ReplaceFile(name, image, kMdrFileSize)) return false;
    TagCartridge(name);
    return true;
}

void setupCartridgeFiles(const char* const names[8]) {
    for (int n = 1; n <= kNumDrives; n++) {
        DriveRecord& d = drives[n];
        DropReplacement(reserved[n]);
        d.lastUse = 0;
        d.writeProtected = 1;
        d.writeRefused = 0;
        d.tapePos = 0;
        d.ready = 0;
        d.fileName = names ? names[n - 1] : nullptr;
        d.image = nullptr;
        d.fd = -1;
        if (!d.fileName || !*d.fileName) continue;
        // A write-back that a kill cut short left its new file beside the
        // cartridge (the cartridge itself is whole).
        if (const int stale = RemoveStaleReplacements(d.fileName))
            OrvMesg(MESG_WARNING, "removed %d unfinished write-back file%s of cart file %s", stale,
                    stale == 1 ? "" : "s", d.fileName);
        // Non-blocking, so that a FIFO named as a cartridge cannot hang the start.
        // The default names (MDR1 ...) usually do not exist: only a file the
        // user named that cannot be used is reported.
        char defaultName[8];
        std::snprintf(defaultName, sizeof defaultName, "MDR%d", n);
        const bool named = std::strcmp(d.fileName, defaultName) != 0;
        const std::string what =
            "cartridge <" + std::string(d.fileName) + "> in drive " + std::to_string(n);
        d.fd = topen(d.fileName, O_RDONLY | O_NONBLOCK, kCartridgeFileType);
        if (d.fd < 0) {
            d.fd = -1;
            if (named) {
                OrvMesg(MESG_ERROR_ERRNO, "can't open cartridge file %s", d.fileName);
                NoteUnusableFile(what);
            }
            continue;
        }
        if (!IsCartridge(d.fd, d.fileName)) {
            OrvMesg(MESG_ERROR, "cart file %s in drive %d is bad", d.fileName, n);
            NoteUnusableFile(what);
        } else {
            d.ready = 1;
        }
        close(d.fd);
        d.fd = -1;
    }
}

int loadCartridgeFile(int n) {
    DriveRecord& d = drives[n];
    const Descriptor fd(open(NameOf(n), O_RDONLY | O_NONBLOCK));
    d.fd = -1; // the file is only held while it is read
    d.tapePos = SectorStart(d.tapePos);
    d.ready = 0;
    d.modified = 0;
    d.writeProtected = 0;
    if (!fd) {
        OrvMesg(MESG_ERROR_ERRNO, "can't open cartidge file %s", NameOf(n));
        return 0;
    }
    // Anything but a plain file of the right size is refused here too: its
    // write-back would cut a larger file down to one cartridge.
    if (!IsCartridge(fd.get(), NameOf(n))) {
        OrvMesg(MESG_ERROR, "cart file %s in drive %d is bad", NameOf(n), n);
        return 0;
    }
    if (!d.image) {
        d.image = new (std::nothrow) uint8_t[kMdrFileSize];
        if (!d.image) {
            OrvMesg(MESG_FATAL, "malloc failed in loadCartridgeFile()");
            return 0;
        }
    }
    ssize_t got = ReadAll(fd.get(), d.image, kMdrFileSize);
    if (got != kMdrFileSize) {
        if (got >= 0) errno = EIO; // the file shrank since it was examined
        OrvMesg(MESG_ERROR_ERRNO, "can't read cartridge file %s", NameOf(n));
        delete[] d.image;
        d.image = nullptr;
        return 0;
    }
    d.ready = 1;
    if (d.image[kMdrFileSize - 1] != 0 || access(NameOf(n), W_OK) != 0) d.writeProtected = 1;
    return 1;
}

namespace {

// Writes a changed image back over its file; false when the changes stay
// pending (reported).
bool WriteBack(int n) {
    DriveRecord& d = drives[n];
    // The cartridge itself must still be there and writable, as for a write
    // in place; the image then goes to a new file renamed over it.
    if (!Descriptor(open(NameOf(n), O_WRONLY | O_NONBLOCK))) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to open cart file %s for write", NameOf(n));
        NoteUnusableFile(std::string("cartridge <") + NameOf(n) + "> (changes kept in memory)");
        return false;
    }
    // Into the room reserved when the drive started, else a new file now.
    Replacement& room = reserved[n];
    const bool intoRoom = room.fd >= 0;
    const bool written = intoRoom ? FinishReplacement(room, d.image, kMdrFileSize)
                                  : ReplaceCartridgeFile(NameOf(n), d.image);
    if (written && intoRoom) TagCartridge(NameOf(n));
    if (!written) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write cart file %s", NameOf(n));
        NoteUnusableFile(std::string("cartridge <") + NameOf(n) + "> (changes kept in memory)");
        return false;
    }
    d.modified = 0;
    return true;
}

} // namespace

int unloadCartridgeFile(int n) {
    DriveRecord& d = drives[n];
    d.ready = 0;
    const bool written = !d.modified || d.writeProtected || !d.image || WriteBack(n);
    DropReplacement(reserved[n]);
    if (written) d.modified = 0;
    return written ? 1 : 0;
}

void checkCartridgeWritable(int n) {
    DriveRecord& d = drives[n];
    const int before = d.writeRefused;
    d.writeRefused = 0;
    if (d.writeProtected || !d.image) {
        DropReplacement(reserved[n]);
        return;
    }
    if (d.modified && !WriteBack(n)) {
        d.writeRefused = 1;
        return;
    }
    if (reserved[n].fd >= 0) return; // restarted while running: the room is kept
    if (!Descriptor(open(NameOf(n), O_WRONLY | O_NONBLOCK)) ||
        !ReserveReplacement(NameOf(n), kMdrFileSize, reserved[n])) {
        d.writeRefused = 1;
        if (!before)
            OrvMesg(MESG_ERROR_ERRNO,
                    "cart file %s can't be written now, drive %d reads as write-protected",
                    NameOf(n), n);
    }
}

void flushCartridges() {
    for (int n = 1; n <= kNumDrives; n++) {
        if (!drives[n].image) continue;
        if (!unloadCartridgeFile(n))
            OrvMesg(MESG_ERROR, "changes to cart file %s in drive %d are lost", NameOf(n), n);
    }
}
