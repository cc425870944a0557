// The kernel services every thread of Qelo rests on: threads that start when
// resumed, counting semaphores, message ports of a fixed capacity, a relative
// sleep, an atomic add and a recursive lock. They are written on std::thread,
// std::mutex and std::condition_variable; ids are small positive integers and
// every failure is a negative status, as the callers expect.
//
// Ending a thread from inside (exit_thread) unwinds its stack with a private
// exception that the thread entry installed by spawn_thread catches, so the
// destructors on the way run and the entry records the status for
// wait_for_thread. Code between the thread entry and exit_thread must let it
// pass: no catch (...) that swallows it, no noexcept or C frames (library
// callbacks) in between. A thread that spawn_thread did not make (the
// process's main thread, a test's own thread) has no entry to unwind to:
// there exit_thread flushes the standard streams and ends the whole process
// with the status, because a process without its main thread cannot go on.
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
    B_BAD_THREAD_STATE = -2147463167,
    // Storage results, shared by the kit's file classes.
    B_NO_INIT = -2147483635,
    B_NOT_ALLOWED = -2147483633,
    B_FILE_ERROR = -2147459072,
    B_ENTRY_NOT_FOUND = -2147459069,
    B_NAME_TOO_LONG = -2147459068,
    B_NOT_A_DIRECTORY = -2147459067,
    B_NOT_SUPPORTED = -2147459040,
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
// With no name: the id of the calling thread, or -1 when spawn_thread did not
// make it. With a name: the id of a spawned thread of that name that has not
// ended, or -1.
thread_id find_thread(const char* name);
// Asks a thread to end. Threads cannot be stopped safely from outside, so
// this only marks the request; the thread ends itself at a point where it
// looks (kill_requested). Returns B_BAD_THREAD_ID for an unknown or ended id.
// The request flag is written by the asking thread and read by the target
// (an atomic flag, no lock).
status_t kill_thread(thread_id thread);
// True when kill_thread was called for the calling thread.
bool kill_requested();

// Sleeps for at least the given number of microseconds.
status_t snooze(bigtime_t microseconds);
// Microseconds since an arbitrary fixed point (steady clock).
bigtime_t system_time();

// Counting semaphores. acquire_sem_etc takes `count` units; with B_TIMEOUT
// the timeout is relative (microseconds) and a timeout of 0 returns
// B_WOULD_BLOCK at once when the units are not there. Deleting a semaphore
// wakes its waiters with B_BAD_SEM_ID. Waits are never broken by signals.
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
ssize_t read_port_etc(port_id port, int32_t* code, void* buffer, size_t bufferSize, uint32_t flags,
                      bigtime_t timeout);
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
