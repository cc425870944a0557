// Threads on std::thread. A spawned thread exists as a record until
// resume_thread starts it; it runs detached, and wait_for_thread waits for
// the record to say it ended. exit_thread unwinds to the entry with a private
// exception (see os.h).
#include "core/os/os.h"
#include "core/os/registry.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

struct ThreadExit {
    status_t status;
};

struct Thread {
    thread_id id = -1;
    std::string name;
    thread_func func = nullptr;
    void* data = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    enum { kSuspended, kRunning, kEnded } state = kSuspended;
    status_t exitStatus = B_OK;
    std::atomic<bool> killRequested{false};
};

// Never destroyed: detached threads may still look themselves up while the
// process runs its static destructors.
qelo::os::Registry<Thread>& Threads() {
    static auto* threads = new qelo::os::Registry<Thread>;
    return *threads;
}

thread_local Thread* tlSelf = nullptr;

void Entry(std::shared_ptr<Thread> self) {
    tlSelf = self.get();
    // The kernel keeps 15 characters of a thread name.
    pthread_setname_np(pthread_self(), self->name.substr(0, 15).c_str());
    status_t status;
    try {
        status = self->func(self->data);
    } catch (const ThreadExit& exit) {
        status = exit.status;
    }
    {
        std::lock_guard<std::mutex> guard(self->mutex);
        self->exitStatus = status;
        self->state = Thread::kEnded;
    }
    self->ended.notify_all();
    tlSelf = nullptr;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32_t, void* data) {
    if (!func) return B_BAD_VALUE;
    auto thread = std::make_shared<Thread>();
    thread->name = name ? name : "";
    thread->func = func;
    thread->data = data;
    const thread_id id = Threads().Add(thread);
    if (id < 0) return B_NO_MEMORY;
    thread->id = id; // before any thread can run it
    return id;
}

status_t resume_thread(thread_id id) {
    std::shared_ptr<Thread> thread = Threads().Find(id);
    if (!thread) return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> guard(thread->mutex);
    if (thread->state != Thread::kSuspended) return B_BAD_THREAD_STATE;
    try {
        std::thread(Entry, thread).detach();
    } catch (const std::system_error&) {
        return B_NO_MEMORY;
    }
    thread->state = Thread::kRunning;
    return B_OK;
}

status_t wait_for_thread(thread_id id, status_t* exitValue) {
    std::shared_ptr<Thread> thread = Threads().Find(id);
    if (!thread || thread.get() == tlSelf) return B_BAD_THREAD_ID;
    bool suspended;
    {
        std::lock_guard<std::mutex> guard(thread->mutex);
        suspended = thread->state == Thread::kSuspended;
    }
    // A thread that was never started is started, as the waiter needs it to end.
    if (suspended) {
        status_t status = resume_thread(id);
        if (status != B_OK && status != B_BAD_THREAD_STATE) return status;
    }
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->ended.wait(lock, [&] { return thread->state == Thread::kEnded; });
    if (exitValue) *exitValue = thread->exitStatus;
    lock.unlock();
    Threads().Remove(id);
    return B_OK;
}

void exit_thread(status_t status) {
    if (tlSelf) throw ThreadExit{status};
    std::fflush(nullptr);
    _exit(status);
}

thread_id find_thread(const char* name) {
    if (!name) return tlSelf ? tlSelf->id : -1;
    return Threads().FindIf([name](Thread& t) {
        std::lock_guard<std::mutex> guard(t.mutex);
        return t.state != Thread::kEnded && t.name == name;
    });
}

status_t kill_thread(thread_id id) {
    std::shared_ptr<Thread> thread = Threads().Find(id);
    if (!thread) return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> guard(thread->mutex);
    if (thread->state == Thread::kEnded) return B_BAD_THREAD_ID;
    thread->killRequested = true;
    return B_OK;
}

bool kill_requested() {
    return tlSelf && tlSelf->killRequested;
}
