// Counting semaphores: counts, timeouts, deletion, and two threads meeting.
#include "core/os/os.h"

#include <gtest/gtest.h>
#include <vector>

// Drives the semaphore calls first from one thread, then with spawned threads that block on them.
// The single-thread test follows the count through takes, a release and the errors after deletion.
// The two-thread tests rely on blocking itself: one uses a pair of empty semaphores to pass a turn
// back and forth, the other deletes a semaphore while a thread waits on it.
TEST(Sem, CountsUnitsAndFailsAtOnceWithAZeroTimeout) {
    sem_id sem = create_sem(3, "three");
    ASSERT_GT(sem, 0);
    struct Case {
        int32_t take;
        status_t result;
    } cases[] = {{1, B_OK}, {2, B_OK}, {1, B_WOULD_BLOCK}, {0, B_BAD_VALUE}};
    // The cases share one semaphore, so their order matters: 3 - 1 - 2 leaves 0 units, and the
    // next take of 1 would block.
    for (const Case& c : cases)
        EXPECT_EQ(acquire_sem_etc(sem, c.take, B_TIMEOUT, 0), c.result) << c.take;
    EXPECT_EQ(release_sem(sem), B_OK);
    int32_t count = -1;
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_TIMEOUT, 1000), B_TIMED_OUT);
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
    EXPECT_LT(create_sem(-1, "negative"), 0);
}

namespace {

struct PingPong {
    sem_id ping, pong;
    std::vector<int> trace;
    static constexpr int kRounds = 1000;
};

status_t Ponger(void* data) {
    auto* game = static_cast<PingPong*>(data);
    for (int i = 0; i < PingPong::kRounds; i++) {
        if (acquire_sem(game->ping) != B_OK) return B_ERROR;
        // The vector has no lock: a thread appends only between acquiring its own turn and
        // releasing the other's.
        game->trace.push_back(2 * i + 1);
        release_sem(game->pong);
    }
    return B_OK;
}

} // namespace

TEST(Sem, TwoThreadsTakeTurns) {
    PingPong game{create_sem(0, "ping"), create_sem(0, "pong"), {}};
    thread_id other = spawn_thread(Ponger, "Ponger", B_NORMAL_PRIORITY, &game);
    ASSERT_EQ(resume_thread(other), B_OK);
    for (int i = 0; i < PingPong::kRounds; i++) {
        game.trace.push_back(2 * i);
        release_sem(game.ping);
        ASSERT_EQ(acquire_sem(game.pong), B_OK);
    }
    status_t status = B_ERROR;
    ASSERT_EQ(wait_for_thread(other, &status), B_OK);
    EXPECT_EQ(status, B_OK);
    ASSERT_EQ(game.trace.size(), size_t(2 * PingPong::kRounds));
    for (size_t i = 0; i < game.trace.size(); i++)
        ASSERT_EQ(game.trace[i], int(i)) << "the turns interleave strictly";
    delete_sem(game.ping);
    delete_sem(game.pong);
}

TEST(Sem, DeletingWakesAWaiterWithAnError) {
    sem_id sem = create_sem(0, "doomed");
    thread_id waiter = spawn_thread(
        [](void* data) -> status_t { return acquire_sem(*static_cast<sem_id*>(data)); }, "Waiter",
        B_NORMAL_PRIORITY, &sem);
    ASSERT_EQ(resume_thread(waiter), B_OK);
    int32_t count = 0;
    // A count of -1 means one thread is waiting. Without this loop the delete could come before
    // the acquire, which fails with the same B_BAD_SEM_ID and would not test the waking.
    while (get_sem_count(sem, &count) == B_OK && count != -1)
        snooze(100); // until the waiter is blocked in acquire_sem
    ASSERT_EQ(delete_sem(sem), B_OK);
    status_t status = B_OK;
    ASSERT_EQ(wait_for_thread(waiter, &status), B_OK);
    EXPECT_EQ(status, B_BAD_SEM_ID);
}
