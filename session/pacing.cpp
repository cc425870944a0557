// Real-time pacing by absolute deadlines (see pacing.h). The wait is a poll
// on a timer descriptor armed for the absolute deadline and on an event
// descriptor that WakePacing writes, so the kernel ends the wait exactly at
// the deadline or at once when woken.
#include "session/pacing.h"

#include "session/main.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
// While paused, the wait wakes this often even when nobody wakes it.
constexpr int kPausedPollMs = 100;
// The most a late frame is made up by: five frames at 50 a second.
constexpr int64_t kCatchUpNs = 100000000;

// Made by the emulation thread, written by any thread or signal handler:
// acquired, so that the descriptor's creation is seen before its use.
std::atomic<int> gWakeFd{-1};
int gTimerFd = -1;
int64_t gPeriodNs = 20000000;
int64_t gDeadline = 0;
int64_t gStart = 0;
// The frames whose wait has ended, and when the last one's did (emulation
// thread): the rate counts whole frames, not the one still waiting.
uint64_t gFramesEnded = 0;
int64_t gLastEnd = 0;
uint64_t gFramesAtStart = 0;
std::atomic<int> gSpeed{1};
std::atomic<bool> gPaused{false};
std::atomic<uint64_t> gFrames{0};
void (*gPausedService)() = nullptr;
// The speed the frame rate is counted at (emulation thread only).
int gCountedSpeed = 1;

int64_t Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

void DrainWake() {
    uint64_t count;
    const int fd = gWakeFd.load(std::memory_order_acquire);
    if (fd >= 0)
        while (read(fd, &count, sizeof count) == ssize_t(sizeof count)) {
        }
}

// Waits until the absolute time (or for ever with a negative one) or a
// wake; true when woken.
bool WaitUntil(int64_t deadline, int timeoutMs) {
    const int wake = gWakeFd.load(std::memory_order_acquire);
    pollfd fds[2] = {{wake, POLLIN, 0}, {-1, POLLIN, 0}};
    int count = 1;
    if (deadline >= 0 && gTimerFd >= 0) {
        itimerspec spec = {};
        spec.it_value.tv_sec = time_t(deadline / kNsPerSecond);
        spec.it_value.tv_nsec = long(deadline % kNsPerSecond);
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
        timerfd_settime(gTimerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
        fds[1].fd = gTimerFd;
        count = 2;
    }
    if (wake < 0 && count == 1) { // no descriptors at all: sleep to the deadline
        if (deadline < 0) return false;
        timespec t = {time_t(deadline / kNsPerSecond), long(deadline % kNsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        }
        return false;
    }
    for (;;) {
        const int ready = poll(fds, nfds_t(count), timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        if (fds[1].revents & POLLIN) {
            uint64_t expirations;
            if (read(gTimerFd, &expirations, sizeof expirations) < 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            DrainWake();
            return true;
        }
        if (fds[1].revents & POLLIN) return false;
    }
}

} // namespace

int64_t FramePeriodNs(int machine, int tstatesPerFrame, int ms) {
    if (ms != 20) return int64_t(ms) * 1000000;
    const int64_t clockHz = machine == 48 ? 3500000 : 3546900;
    return int64_t(tstatesPerFrame) * kNsPerSecond / clockHz;
}

void StartPacing(int64_t periodNs) {
    if (gWakeFd.load() < 0) gWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (gTimerFd < 0) gTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    gPeriodNs = periodNs > 0 ? periodNs : 1;
    gStart = gLastEnd = Now();
    gFramesAtStart = gFramesEnded;
    gDeadline = gStart + gPeriodNs;
    gCountedSpeed = gSpeed.load(std::memory_order_relaxed);
}

namespace {

// The frame rate counts from the last change of speed or from a pause's end,
// so that it is the rate of the speed in use.
void CountFrom(int speed) {
    gCountedSpeed = speed;
    gStart = gLastEnd = Now();
    gFramesAtStart = gFramesEnded;
}

} // namespace

void SetPausedService(void (*service)()) {
    gPausedService = service;
}

void WaitForFrame() {
    ++gFrames;
    if (gPaused.load(std::memory_order_relaxed)) {
        while (gPaused.load(std::memory_order_relaxed)) {
            WaitUntil(-1, kPausedPollMs);
            CheckSignals();
            if (gPausedService) gPausedService();
        }
        gDeadline = Now() + gPeriodNs;
        CountFrom(gSpeed.load(std::memory_order_relaxed));
        return;
    }
    const int speed = gSpeed.load(std::memory_order_relaxed);
    if (speed != gCountedSpeed) { // the new speed's first frame has its own period
        CountFrom(speed);
        if (speed > 0) gDeadline = gStart + gPeriodNs / speed;
    }
    if (speed <= 0) { // unlimited: no wait, the deadlines follow the clock
        gDeadline = gLastEnd = Now();
        ++gFramesEnded;
        return;
    }
    const int64_t period = gPeriodNs / speed;
    if (WaitUntil(gDeadline, -1)) {
        // Woken: a signal ends the run now; a command or a change of speed
        // or pause acts at this frame's end, and the deadlines start afresh.
        CheckSignals();
        ++gFramesEnded;
        gLastEnd = Now();
        gDeadline = gLastEnd + period;
        return;
    }
    ++gFramesEnded;
    const int64_t now = gLastEnd = Now();
    gDeadline += period;
    // A frame that ended late (a busy host, a slow first frame) is made up:
    // the deadlines stay where they were, so the next frames start at once
    // until they are met again and the machine keeps its real rate. Later
    // than kCatchUpNs the machine stood still (a file panel, a stopped
    // process): the deadlines start afresh rather than run a long burst.
    if (now - gDeadline > kCatchUpNs) gDeadline = now + period;
}

int64_t FrameDeadlineNs() {
    return gDeadline;
}

void WakePacing() {
    const int fd = gWakeFd.load(std::memory_order_acquire);
    if (fd < 0) return;
    const uint64_t one = 1;
    const int saved = errno;
    if (write(fd, &one, sizeof one) < 0) {
    }
    errno = saved;
}

void SetPacingSpeed(int factor) {
    gSpeed = factor;
    WakePacing();
}

int PacingSpeed() {
    return gSpeed;
}

void SetPaused(bool paused) {
    gPaused = paused;
    WakePacing();
}

bool Paused() {
    return gPaused;
}

double PacedFrameRate() {
    const int64_t elapsed = gLastEnd - gStart;
    return elapsed > 0 ? double(gFramesEnded - gFramesAtStart) * kNsPerSecond / double(elapsed) : 0;
}

uint64_t PacedFrames() {
    return gFrames;
}
