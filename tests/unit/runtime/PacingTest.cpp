// The frame pacing: the real machines' frame periods, a wait that a wake
// ends at once however long the period, and a pause held until resumed.
#include "session/pacing.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int64_t kHour = int64_t(3600) * 1000000000;

struct PeriodCase {
    int machine, tstates, ms;
    int64_t periodNs;
};

} // namespace

TEST(Pacing, FramePeriodIsTheRealMachines) {
    const PeriodCase cases[] = {
        {48, 69888, 20, 19968000},                             // 3.5 MHz: 50.08 frames a second
        {128, 70908, 20, 19991541},                            // 3.5469 MHz
        {3, 70908, 20, 19991541},   {48, 69888, 40, 40000000}, // another ms: that many milliseconds
        {128, 70908, 1, 1000000},
    };
    for (const PeriodCase& c : cases)
        EXPECT_EQ(FramePeriodNs(c.machine, c.tstates, c.ms), c.periodNs)
            << c.machine << " " << c.tstates << " " << c.ms;
}

TEST(Pacing, AWakeEndsAnHourLongWait) {
    StartPacing(kHour);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitForFrame();
        returned = true;
    });
    while (!returned) {
        WakePacing();
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_TRUE(returned);
}

TEST(Pacing, UnlimitedSpeedDoesNotWait) {
    StartPacing(kHour);
    SetPacingSpeed(0);
    const uint64_t before = PacedFrames();
    for (int i = 0; i < 100; ++i)
        WaitForFrame();
    EXPECT_EQ(PacedFrames(), before + 100);
    SetPacingSpeed(1);
    EXPECT_EQ(PacingSpeed(), 1);
}

TEST(Pacing, APauseHoldsTheWaitUntilResumed) {
    StartPacing(1000); // a microsecond: only the pause can hold it
    static std::atomic<int> served{0};
    served = 0;
    SetPausedService([] { ++served; });
    SetPaused(true);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitForFrame();
        returned = true;
    });
    while (served < 3) // the paused wait keeps serving the commands
        std::this_thread::yield();
    // The machine stands still: no frame ends while paused.
    const uint64_t frames = PacedFrames();
    while (served < 6)
        std::this_thread::yield();
    EXPECT_EQ(PacedFrames(), frames);
    EXPECT_FALSE(returned);
    EXPECT_TRUE(Paused());
    SetPaused(false);
    waiter.join();
    EXPECT_TRUE(returned);
    SetPausedService(nullptr);
}

TEST(Pacing, AFrameALittleLateIsMadeUpAndAStandStillStartsAfresh) {
    constexpr int64_t kPeriod = 10000000; // 10 ms
    StartPacing(kPeriod);
    const int64_t first = FrameDeadlineNs();
    // 35 ms into a 10 ms frame: the next deadlines stay on the schedule,
    // so the frames after it run at once until they are met again.
    std::this_thread::sleep_for(std::chrono::milliseconds(35));
    WaitForFrame();
    EXPECT_EQ(FrameDeadlineNs(), first + kPeriod);
    // Half a second: the machine stood still; the deadlines start from now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WaitForFrame();
    EXPECT_GT(FrameDeadlineNs(), first + 400000000);
}
