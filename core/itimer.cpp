// The interval timer that paces the emulated frames.
#include "core/os/os.h"
#include "core/util.h"

thread_id itimerThread = -1;

namespace {
ItimerInfo info;
}

// The stop flag is looked at once per round, so a stop takes effect after the current sleep and
// callback. The callback's own time adds to the period: 20000 microseconds of sleep plus 3000 of
// work gives a 23000 round.
int32_t ItimerTask(void* data) {
    auto* timer = static_cast<ItimerInfo*>(data);
    while (!timer->stop) {
        snooze(timer->period);
        if (TimerCallback callback = timer->callback) callback();
    }
    return 0;
}

int IntFrequency(int period, TimerCallback callback) {
    if (period > 0 && callback) {
        info.period = int64_t(period);
        info.callback = callback;
        if (itimerThread >= 0) return 0;
        thread_id thread = spawn_thread(ItimerTask, "Interval timer", B_NORMAL_PRIORITY, &info);
        if (thread < 0) return thread;
        itimerThread = thread;
        // Cleared while the new thread is still suspended; a flag left set by an earlier stop
        // would end its loop at once.
        info.stop = false;
        return resume_thread(thread);
    }
    if (itimerThread < 0) return 0;
    info.stop = true;
    status_t exitValue;
    status_t result = wait_for_thread(itimerThread, &exitValue);
    itimerThread = -1;
    return result;
}
