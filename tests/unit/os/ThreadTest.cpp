// Threads: start on resume, exit statuses, exit_thread unwinding, lookups and
// the kill request flag.
#include "core/os/os.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs small entry functions on spawned threads and checks what they leave behind in memory that
// the test owns. One entry records its own id, the kill flag and a run count in a Probe; another
// ends from two calls deep while destructors count the unwound frames. Each test waits for its
// thread before it reads those results or lets the locals go out of scope, since the thread holds
// a pointer to them.
struct Probe {
    std::atomic<int> runs{0};
    // Starts as neither a valid id nor the -1 that find_thread returns for an unknown thread, so a
    // match shows that the entry wrote it.
    thread_id self = -2;
    bool killed = false;
};

status_t RecordSelf(void* data) {
    auto* probe = static_cast<Probe*>(data);
    probe->self = find_thread(nullptr);
    probe->killed = kill_requested();
    probe->runs++;
    return 42;
}

struct CountOnDestruction {
    int* count;
    ~CountOnDestruction() { ++*count; }
};

[[noreturn]] void EndHere(int* destroyed) {
    // The first of three counters to be destroyed: inner here, middle in CallDown and outer in
    // ExitFromInside make the expected 3.
    CountOnDestruction inner{destroyed};
    exit_thread(7);
}

void CallDown(int* destroyed) {
    CountOnDestruction middle{destroyed};
    EndHere(destroyed);
}

status_t ExitFromInside(void* data) {
    CountOnDestruction outer{static_cast<int*>(data)};
    CallDown(static_cast<int*>(data));
    return 0; // never reached
}

} // namespace

TEST(Thread, RunsOnlyWhenResumedAndReportsItsStatus) {
    Probe probe;
    thread_id id = spawn_thread(RecordSelf, "Probe", B_NORMAL_PRIORITY, &probe);
    ASSERT_GT(id, 0);
    EXPECT_EQ(probe.runs, 0);
    EXPECT_EQ(resume_thread(id), B_OK);
    status_t status = -1;
    EXPECT_EQ(wait_for_thread(id, &status), B_OK);
    EXPECT_EQ(status, 42);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(probe.self, id);
    EXPECT_FALSE(probe.killed);
}

TEST(Thread, WaitingStartsAThreadThatWasNeverResumed) {
    Probe probe;
    thread_id id = spawn_thread(RecordSelf, "Probe", B_NORMAL_PRIORITY, &probe);
    status_t status = -1;
    EXPECT_EQ(wait_for_thread(id, &status), B_OK);
    EXPECT_EQ(status, 42);
    EXPECT_EQ(probe.runs, 1);
}

TEST(Thread, ExitThreadUnwindsToTheEntryWithItsStatus) {
    int destroyed = 0;
    thread_id id = spawn_thread(ExitFromInside, "Exit", B_NORMAL_PRIORITY, &destroyed);
    ASSERT_EQ(resume_thread(id), B_OK);
    status_t status = -1;
    ASSERT_EQ(wait_for_thread(id, &status), B_OK);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(destroyed, 3) << "every frame on the way was unwound";
}

TEST(Thread, BadIdsAndStatesFail) {
    Probe probe;
    thread_id id = spawn_thread(RecordSelf, "Probe", B_NORMAL_PRIORITY, &probe);
    ASSERT_EQ(resume_thread(id), B_OK);
    EXPECT_EQ(resume_thread(id), B_BAD_THREAD_STATE);
    ASSERT_EQ(wait_for_thread(id, nullptr), B_OK);
    // The initializers make the calls, in the order listed, so the thread has already ended and
    // been waited for when its id is used again.
    struct Case {
        const char* what;
        status_t result;
    } cases[] = {
        {"resume unknown", resume_thread(12345)},
        {"wait unknown", wait_for_thread(12345, nullptr)},
        {"wait twice", wait_for_thread(id, nullptr)},
        {"kill unknown", kill_thread(12345)},
        {"kill ended", kill_thread(id)},
        {"spawn without function", spawn_thread(nullptr, "x", B_NORMAL_PRIORITY, nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_LT(c.result, 0) << c.what;
}

TEST(Thread, FindThreadByNameAndForTheCaller) {
    EXPECT_EQ(find_thread(nullptr), -1) << "the test's own thread was not spawned";
    // Holds the thread inside its entry while the lookups run; otherwise it could end before its
    // name is looked up.
    sem_id gate = create_sem(0, "gate");
    thread_id id = spawn_thread(
        [](void* data) -> status_t { return acquire_sem(*static_cast<sem_id*>(data)); },
        "Named one", B_NORMAL_PRIORITY, &gate);
    ASSERT_EQ(resume_thread(id), B_OK);
    EXPECT_EQ(find_thread("Named one"), id);
    EXPECT_EQ(find_thread("Nobody"), -1);
    release_sem(gate);
    ASSERT_EQ(wait_for_thread(id, nullptr), B_OK);
    EXPECT_EQ(find_thread("Named one"), -1);
    delete_sem(gate);
}

TEST(Thread, KillOnlyMarksTheRequestForTheTarget) {
    Probe probe;
    thread_id id = spawn_thread(RecordSelf, "Probe", B_NORMAL_PRIORITY, &probe);
    // The kill comes before the thread has started, so RecordSelf is certain to see the flag. The
    // wait below then starts the thread.
    EXPECT_EQ(kill_thread(id), B_OK);
    EXPECT_FALSE(kill_requested()) << "the asking thread is not marked";
    ASSERT_EQ(wait_for_thread(id, nullptr), B_OK);
    EXPECT_TRUE(probe.killed);
    EXPECT_EQ(probe.runs, 1) << "the thread still runs until it looks at the request";
}

TEST(ThreadDeathTest, ExitThreadOnAThreadNotSpawnedEndsTheProcess) {
    EXPECT_EXIT(
        {
            std::fputs("pending output", stderr);
            exit_thread(3);
        },
        ::testing::ExitedWithCode(3), "pending output");
}
