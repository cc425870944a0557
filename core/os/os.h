// The kernel services every thread of Qelo rests on: threads that start when
// resumed, counting semaphores, message ports of a fixed capacity, a relative
// sleep, an atomic add and a recursive lock. They are written on std::thread,
// std::mutex and std::condition_variable; ids are small positive integers and
// every failure is a negative status, as the callers expect.
//
// Ending a thread from inside (exit_thread) unwinds its stack with a private
// exception that the thread entry installed by spawn_thread catches; code that
// catches exceptions must not swallow it. A thread not made by spawn_thread
// (the process's main thread, a test's thread) must not call exit_thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int32_t status_t;
typedef int32_t thread_id;
typedef int32_t sem_id;
typedef int32_t port_id;
typedef int64_t bigtime_t;

enum : status_t {
    B_OK = 0,
    B_ERROR = -1,
    B_NO_MEMORY = -2147483646,
    B_BAD_VALUE = -2147483643,
    B_TIMED_OUT = -2147483639,
    B_INTERRUPTED = -2147483638,
    B_BAD_SEM_ID = -2147454976,
    B_BAD_THREAD_ID = -2147463168,
    B_BAD_PORT_ID = -2147454975,
    B_WOULD_BLOCK = -2147483637,
};

enum : uint32_t { B_TIMEOUT = 0x8 };

constexpr int32_t B_NORMAL_PRIORITY = 10;

typedef status_t (*thread_func)(void* data);

// Threads. A spawned thread waits until resume_thread starts it.
thread_id spawn_thread(thread_func func, const char* name, int32_t priority, void* data);
status_t resume_thread(thread_id thread);
// Blocks until the thread has ended; its exit status goes to *exitValue.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// Ends the calling thread (which spawn_thread made) with the status.
[[noreturn]] void exit_thread(status_t status);
// The id of the calling thread, or -1 when spawn_thread did not make it.
thread_id find_thread(const char* name);
// Asks a thread to end. Threads cannot be stopped safely from outside, so
// this only marks the request; the thread ends itself at a point where it
// looks (kill_requested). Returns B_BAD_THREAD_ID for an unknown id.
status_t kill_thread(thread_id thread);
bool kill_requested();

// Sleeps for at least the given number of microseconds.
status_t snooze(bigtime_t microseconds);
// Microseconds since an arbitrary fixed point (steady clock).
bigtime_t system_time();

// Counting semaphores.
sem_id create_sem(int32_t count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32_t count, uint32_t flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t get_sem_count(sem_id sem, int32_t* count);

// Message ports: queues of 32-bit codes with optional data, in order.
port_id create_port(int32_t capacity, const char* name);
status_t delete_port(port_id port);
// Waits while the queue is full.
status_t write_port(port_id port, int32_t code, const void* buffer, size_t bufferSize);
// With B_TIMEOUT and a timeout of 0 returns a negative status at once when
// the queue is empty. Returns the size of the message data otherwise.
ssize_t read_port_etc(port_id port, int32_t* code, void* buffer, size_t bufferSize,
                      uint32_t flags, bigtime_t timeout);
ssize_t read_port(port_id port, int32_t* code, void* buffer, size_t bufferSize);
ssize_t port_count(port_id port);

// Adds as one indivisible operation and returns the old value.
int32_t atomic_add(int32_t* value, int32_t addValue);

// A recursive lock: the thread that holds it may lock it again.
class BLocker {
  public:
    BLocker();
    explicit BLocker(const char* name);
    ~BLocker();
    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    bool Lock();
    void Unlock();
    bool IsLocked() const; // held by the calling thread

  private:
    struct Impl;
    Impl* mImpl;
};
