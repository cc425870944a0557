// The recursive lock. The owner is kept beside the mutex so that IsLocked can
// answer for the calling thread and a stray Unlock from a thread that does
// not hold the lock is ignored instead of corrupting the mutex.
#include "core/os/os.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct BLocker::Impl {
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // touched only by the owner
    std::string name;
};

BLocker::BLocker() : mImpl(new Impl) {}

BLocker::BLocker(const char* name) : mImpl(new Impl) {
    mImpl->name = name ? name : "";
}

BLocker::~BLocker() {
    delete mImpl;
}

bool BLocker::Lock() {
    mImpl->mutex.lock();
    if (mImpl->depth++ == 0) mImpl->owner = std::this_thread::get_id();
    return true;
}

void BLocker::Unlock() {
    if (!IsLocked()) return;
    if (--mImpl->depth == 0) mImpl->owner = std::thread::id();
    mImpl->mutex.unlock();
}

bool BLocker::IsLocked() const {
    return mImpl->owner.load() == std::this_thread::get_id();
}
