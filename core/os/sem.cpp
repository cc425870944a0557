// Counting semaphores on a mutex and a condition variable.
#include "core/os/os.h"
#include "core/os/registry.h"

#include <condition_variable>
#include <string>

namespace {

// The registry and each running call share ownership, so a waiting thread keeps its semaphore
// alive after delete_sem has removed it from the registry. The mutex guards count, waiting and
// deleted.
struct Semaphore {
    std::string name;
    std::mutex mutex;
    std::condition_variable changed;
    int32_t count = 0;
    // Threads blocked in acquire_sem_etc, one each however many units they want.
    int32_t waiting = 0;
    bool deleted = false;
};

// Never destroyed, so threads still running during static destruction can use it.
qelo::os::Registry<Semaphore>& Semaphores() {
    static auto* semaphores = new qelo::os::Registry<Semaphore>;
    return *semaphores;
}

} // namespace

sem_id create_sem(int32_t count, const char* name) {
    if (count < 0) return B_BAD_VALUE;
    auto sem = std::make_shared<Semaphore>();
    sem->name = name ? name : "";
    sem->count = count;
    const sem_id id = Semaphores().Add(sem);
    return id < 0 ? B_NO_MEMORY : id;
}

// Removing the id first keeps later calls from finding it; the waiters then wake, see deleted and
// return B_BAD_SEM_ID.
status_t delete_sem(sem_id id) {
    std::shared_ptr<Semaphore> sem = Semaphores().Remove(id);
    if (!sem) return B_BAD_SEM_ID;
    {
        std::lock_guard<std::mutex> guard(sem->mutex);
        sem->deleted = true;
    }
    sem->changed.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id id) {
    return acquire_sem_etc(id, 1, 0, 0);
}

// Takes all count units or none: with 2 free, a request for 3 waits and leaves the 2 for others.
status_t acquire_sem_etc(sem_id id, int32_t count, uint32_t flags, bigtime_t timeout) {
    if (count < 1) return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = Semaphores().Find(id);
    if (!sem) return B_BAD_SEM_ID;
    std::unique_lock<std::mutex> lock(sem->mutex);
    auto ready = [&] { return sem->deleted || sem->count >= count; };
    if (!ready()) {
        // With B_TIMEOUT, a timeout of zero or less only polls and is never counted as waiting.
        if ((flags & B_TIMEOUT) && timeout <= 0) return B_WOULD_BLOCK;
        sem->waiting++;
        bool inTime = true;
        if (flags & B_TIMEOUT)
            inTime = qelo::os::WaitFor(sem->changed, lock, timeout, ready);
        else
            sem->changed.wait(lock, ready);
        sem->waiting--;
        if (!inTime) return B_TIMED_OUT;
    }
    // A deletion also makes ready true, perhaps with too few units, so it is ruled out before
    // subtracting.
    if (sem->deleted) return B_BAD_SEM_ID;
    sem->count -= count;
    return B_OK;
}

status_t release_sem(sem_id id) {
    std::shared_ptr<Semaphore> sem = Semaphores().Find(id);
    if (!sem) return B_BAD_SEM_ID;
    {
        std::lock_guard<std::mutex> guard(sem->mutex);
        // One more unit would overflow the signed count.
        if (sem->count == INT32_MAX) return B_BAD_VALUE;
        sem->count++;
    }
    // Waiters may want different counts; each checks for itself.
    sem->changed.notify_all();
    return B_OK;
}

status_t get_sem_count(sem_id id, int32_t* count) {
    std::shared_ptr<Semaphore> sem = Semaphores().Find(id);
    if (!sem) return B_BAD_SEM_ID;
    if (!count) return B_BAD_VALUE;
    std::lock_guard<std::mutex> guard(sem->mutex);
    // As the kernel reports it: the free units, or minus the waiting threads.
    *count = sem->count > 0 ? sem->count : -sem->waiting;
    return B_OK;
}
