// The interval timer: one thread however often it is started, a stop that
// waits for the thread, and the loop's order of test, sleep and call.
#include "core/os/os.h"
#include "core/util.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> ticks{0};
sem_id tickSem = -1;
std::atomic<pid_t> timerTid{0};

void Tick() {
    timerTid = static_cast<pid_t>(syscall(SYS_gettid));
    ticks++;
    release_sem(tickSem);
}

void OtherTick() {
    Tick();
}

// The scheduler state of a thread of this process ('S' while it sleeps).
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
}

} // namespace

TEST(IntFrequency, StoppingWithoutATimerDoesNothing) {
    EXPECT_EQ(IntFrequency(0, Tick), 0);
    EXPECT_EQ(IntFrequency(-5, Tick), 0);
    EXPECT_EQ(IntFrequency(1000, nullptr), 0) << "no callback means stop";
    EXPECT_EQ(itimerThread, -1);
    EXPECT_EQ(find_thread("Interval timer"), -1);
}

TEST(IntFrequency, TicksFromOneThreadAndStopsIt) {
    tickSem = create_sem(0, "Frame interrupt");
    EXPECT_GE(IntFrequency(1000, Tick), 0);
    const thread_id timer = itimerThread;
    ASSERT_GT(timer, 0);
    EXPECT_EQ(find_thread("Interval timer"), timer);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(acquire_sem(tickSem), B_OK);

    // A new period and callback: no second thread, the running one takes them.
    EXPECT_EQ(IntFrequency(2000, OtherTick), 0);
    EXPECT_EQ(itimerThread, timer);
    ASSERT_EQ(acquire_sem(tickSem), B_OK);

    EXPECT_EQ(IntFrequency(0, nullptr), B_OK);
    EXPECT_EQ(itimerThread, -1);
    EXPECT_EQ(find_thread("Interval timer"), -1);

    // It can be started again afterwards.
    EXPECT_GE(IntFrequency(1000, Tick), 0);
    EXPECT_GT(itimerThread, 0);
    EXPECT_NE(itimerThread, timer);
    EXPECT_EQ(IntFrequency(0, nullptr), B_OK);
    delete_sem(tickSem);
}

TEST(IntFrequency, AStopDuringTheSleepStillGetsOneMoreCall) {
    tickSem = create_sem(0, "Frame interrupt");
    ASSERT_GE(IntFrequency(200000, Tick), 0);
    ASSERT_EQ(acquire_sem(tickSem), B_OK);
    // After the first call the thread tests the flag and goes to sleep;
    // wait until it sleeps (nothing else in the loop can block).
    while (ThreadState(timerTid) != 'S')
        sched_yield();
    const int before = ticks;
    EXPECT_EQ(IntFrequency(0, nullptr), B_OK);
    EXPECT_EQ(ticks, before + 1);
    delete_sem(tickSem);
}

namespace {

ItimerInfo direct;
int directCalls = 0;

void StopOnThirdCall() {
    if (++directCalls == 3) direct.stop = true;
}

} // namespace

TEST(ItimerTask, TestsTheFlagBeforeTheFirstSleepAndAfterEveryCall) {
    direct.period = 100;
    direct.callback = StopOnThirdCall;
    direct.stop = true;
    EXPECT_EQ(ItimerTask(&direct), 0);
    EXPECT_EQ(directCalls, 0) << "a stop set before the start gives no call";

    direct.stop = false;
    EXPECT_EQ(ItimerTask(&direct), 0);
    EXPECT_EQ(directCalls, 3) << "the flag set by the third call ends the loop";
}
