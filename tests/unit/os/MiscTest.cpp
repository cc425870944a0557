// The recursive lock, the atomic add and the relative sleep.
#include "core/os/os.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(BLocker, IsRecursiveAndHeldUntilTheLastUnlock) {
    BLocker lock("settings");
    EXPECT_FALSE(lock.IsLocked());
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLocked());

    // Lives on the test's stack, so the thread must be waited for before the test returns.
    // sawLocked starts true, so finding it false proves that the thread wrote it.
    struct Other {
        BLocker* lock;
        std::atomic<bool> sawLocked{true};
        std::atomic<bool> got{false};
    } other{&lock};
    thread_id id = spawn_thread(
        [](void* data) -> status_t {
            auto* o = static_cast<Other*>(data);
            o->sawLocked = o->lock->IsLocked();
            o->lock->Unlock(); // not the holder: ignored
            // Waits here until the test has made its second Unlock, as the lock was taken twice.
            o->lock->Lock();
            o->got = true;
            o->lock->Unlock();
            return B_OK;
        },
        "Other", B_NORMAL_PRIORITY, &other);
    ASSERT_EQ(resume_thread(id), B_OK);
    lock.Unlock();
    EXPECT_FALSE(other.got) << "still held once";
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    ASSERT_EQ(wait_for_thread(id, nullptr), B_OK);
    EXPECT_TRUE(other.got);
    EXPECT_FALSE(other.sawLocked) << "IsLocked answers for the calling thread";
    EXPECT_FALSE(lock.IsLocked());
}

TEST(AtomicAdd, ReturnsTheOldValueAndLosesNoUpdate) {
    // The old values returned are 5 and then 8, and the sum ends at 0, which is where the two
    // threads start counting.
    int32_t value = 5;
    EXPECT_EQ(atomic_add(&value, 3), 5);
    EXPECT_EQ(atomic_add(&value, -8), 8);
    EXPECT_EQ(value, 0);

    constexpr int kAdds = 100000;
    auto adder = [](void* data) -> status_t {
        for (int i = 0; i < kAdds; i++)
            atomic_add(static_cast<int32_t*>(data), 1);
        return B_OK;
    };
    thread_id a = spawn_thread(adder, "A", B_NORMAL_PRIORITY, &value);
    thread_id b = spawn_thread(adder, "B", B_NORMAL_PRIORITY, &value);
    resume_thread(a);
    resume_thread(b);
    wait_for_thread(a, nullptr);
    wait_for_thread(b, nullptr);
    // Both threads add 100000 to the same integer; a lost update would leave less than 200000.
    EXPECT_EQ(value, 2 * kAdds);
}

TEST(Snooze, SleepsAtLeastTheGivenTime) {
    const bigtime_t start = system_time();
    EXPECT_EQ(snooze(20000), B_OK);
    // Only a lower bound is checked, because a sleep may run long on a busy machine.
    EXPECT_GE(system_time() - start, 20000);
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze(-5), B_OK);
}
