// Reports the user's files to the program's observer (see fileuse.h).
#include "core/fileuse.h"

#include <atomic>

namespace {
// Atomic because the pointer may be set on one thread and read on another.
std::atomic<FileUseObserver> observer{nullptr};
std::atomic<SaveTapeObserver> saveTapeObserver{nullptr};
} // namespace

void SetFileUseObserver(FileUseObserver newObserver) {
    observer = newObserver;
}

void NoteFileUsed(const char* path, int fileType) {
    if (!path || !*path) return;
    // One load into a local, so the pointer tested is the pointer called even if the observer is
    // replaced or cleared in between.
    if (FileUseObserver o = observer.load()) o(path, fileType);
}

void SetSaveTapeObserver(SaveTapeObserver newObserver) {
    saveTapeObserver = newObserver;
}

void NoteSaveTape(const char* path) {
    if (!path || !*path) return;
    if (SaveTapeObserver o = saveTapeObserver.load()) o(path);
}
