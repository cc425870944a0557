// Message ports: order, capacity, the non-blocking read, data, deletion and
// two threads meeting on a port.
#include "core/os/os.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(Port, KeepsOrderAndReadsWithoutWaitingWhenEmpty) {
    port_id port = create_port(100, "Emulator event port");
    ASSERT_GT(port, 0);
    // The messages carry no data, so each successful read returns 0, the data size, and the code
    // alone identifies the message.
    const int32_t codes[] = {0x656e6d69, 0x73736e70, 0x6c736e70, 0x71756974}; // enmi ssnp lsnp quit
    for (int32_t code : codes)
        ASSERT_EQ(write_port(port, code, nullptr, 0), B_OK);
    EXPECT_EQ(port_count(port), 4);
    for (int32_t code : codes) {
        int32_t got = 0;
        EXPECT_EQ(read_port_etc(port, &got, nullptr, 0, B_TIMEOUT, 0), 0);
        EXPECT_EQ(got, code);
    }
    int32_t got = 0;
    // With a timeout of 0 the read returns at once, and any negative result will do; the 1000
    // microsecond wait below must end in B_TIMED_OUT.
    EXPECT_LT(read_port_etc(port, &got, nullptr, 0, B_TIMEOUT, 0), 0);
    EXPECT_EQ(read_port_etc(port, &got, nullptr, 0, B_TIMEOUT, 1000), B_TIMED_OUT);
    EXPECT_EQ(delete_port(port), B_OK);
}

TEST(Port, CarriesDataAndTruncatesToTheBuffer) {
    port_id port = create_port(2, "data");
    const char text[] = "hello";
    ASSERT_EQ(write_port(port, 1, text, sizeof text), B_OK);
    char small[3] = {};
    int32_t code = 0;
    // The result is the full message size, 6 with the terminating zero, although just 3 bytes fit.
    // A caller can detect truncation by comparing it with the buffer size.
    EXPECT_EQ(read_port(port, &code, small, sizeof small), ssize_t(sizeof text));
    EXPECT_EQ(std::memcmp(small, "hel", 3), 0);
    // A null pointer is accepted with size 0, but not with a size that promises data.
    EXPECT_EQ(write_port(port, 1, nullptr, 4), B_BAD_VALUE);
    delete_port(port);
}

TEST(Port, BadIdsAndCapacitiesFail) {
    EXPECT_LT(create_port(0, "none"), 0);
    // A deleted port supplies the bad id, so these calls also show that an id stops working once
    // its port is gone, even for a second delete.
    port_id port = create_port(1, "gone");
    ASSERT_EQ(delete_port(port), B_OK);
    int32_t code;
    EXPECT_EQ(write_port(port, 1, nullptr, 0), B_BAD_PORT_ID);
    EXPECT_EQ(read_port_etc(port, &code, nullptr, 0, B_TIMEOUT, 0), B_BAD_PORT_ID);
    EXPECT_EQ(port_count(port), B_BAD_PORT_ID);
    EXPECT_EQ(delete_port(port), B_BAD_PORT_ID);
}

namespace {

// Shared by the test and the writer thread. written is atomic because the test polls it while the
// thread is counting.
struct Producer {
    port_id port;
    int count;
    std::atomic<int> written{0};
};

status_t Produce(void* data) {
    auto* p = static_cast<Producer*>(data);
    for (int i = 0; i < p->count; i++) {
        // The number goes out both as code and as data, so a reader can check one against the
        // other.
        if (write_port(p->port, i, &i, sizeof i) != B_OK) return B_ERROR;
        // Counted after write_port returns, so a message still waiting for room is not included.
        p->written++;
    }
    return B_OK;
}

} // namespace

TEST(Port, AFullQueueHoldsTheWriterUntilAReadMakesRoom) {
    Producer p{create_port(3, "small"), 4, {}};
    thread_id writer = spawn_thread(Produce, "Writer", B_NORMAL_PRIORITY, &p);
    ASSERT_EQ(resume_thread(writer), B_OK);
    // Once three writes are counted the queue is full. The fourth is either waiting or about to be
    // tried, and in both cases the count stays at 3.
    while (p.written < 3)
        snooze(100);
    EXPECT_EQ(port_count(p.port), 3) << "the fourth message waits for room";
    int32_t code = -1;
    // Without a buffer the data is dropped, but its size is still returned and the message still
    // leaves the queue, which lets the fourth write finish.
    ASSERT_EQ(read_port(p.port, &code, nullptr, 0), ssize_t(sizeof(int)));
    EXPECT_EQ(code, 0);
    ASSERT_EQ(wait_for_thread(writer, nullptr), B_OK);
    EXPECT_EQ(p.written, 4);
    EXPECT_EQ(port_count(p.port), 3);
    delete_port(p.port);
}

// The queue holds 100 of the 10000 messages, so the writer can finish only as the reader makes
// room. Order and capacity are checked at every step.
TEST(Port, TwoThreadsPassTenThousandMessagesInOrder) {
    Producer p{create_port(100, "Emulator event port"), 10000, {}};
    thread_id writer = spawn_thread(Produce, "Writer", B_NORMAL_PRIORITY, &p);
    ASSERT_EQ(resume_thread(writer), B_OK);
    for (int i = 0; i < p.count; i++) {
        int32_t code = -1;
        int value = -1;
        ASSERT_EQ(read_port(p.port, &code, &value, sizeof value), ssize_t(sizeof value));
        ASSERT_EQ(code, i);
        ASSERT_EQ(value, i);
        ASSERT_LE(port_count(p.port), 100);
    }
    // Starts as an error, so B_OK must have come from the thread's own return value.
    status_t status = B_ERROR;
    ASSERT_EQ(wait_for_thread(writer, &status), B_OK);
    EXPECT_EQ(status, B_OK);
    delete_port(p.port);
}

TEST(Port, DeletingWakesABlockedReader) {
    port_id port = create_port(1, "doomed");
    // Starts at 0, which a successful read of an empty message would also give, so only a failing
    // read can satisfy the last check.
    std::atomic<ssize_t> result{0};
    struct Args {
        port_id port;
        std::atomic<ssize_t>* result;
    } args{port, &result};
    thread_id reader = spawn_thread(
        [](void* data) -> status_t {
            auto* a = static_cast<Args*>(data);
            int32_t code;
            *a->result = read_port(a->port, &code, nullptr, 0);
            return B_OK;
        },
        "Reader", B_NORMAL_PRIORITY, &args);
    ASSERT_EQ(resume_thread(reader), B_OK);
    ASSERT_EQ(delete_port(port), B_OK); // before or during the read: both fail
    // The reader writes through pointers into this stack frame, so it must have ended before
    // result is read and the test returns.
    ASSERT_EQ(wait_for_thread(reader, nullptr), B_OK);
    EXPECT_EQ(result, B_BAD_PORT_ID);
}
