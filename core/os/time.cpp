// Sleeping, the clock and the atomic add.
#include "core/os/os.h"

#include <atomic>
#include <chrono>
#include <thread>

status_t snooze(bigtime_t microseconds) {
    if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return B_OK;
}

// Read from the steady clock, so intervals stay right when the wall clock is changed.
bigtime_t system_time() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns the value from before the addition: adding 3 to 5 stores 8 and returns 5.
int32_t atomic_add(int32_t* value, int32_t addValue) {
    return std::atomic_ref<int32_t>(*value).fetch_add(addValue);
}
