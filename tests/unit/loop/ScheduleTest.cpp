// The event schedule: events come out by T-state, those at one T-state in
// the order posted; a new frame moves them all by its length.
#include "machine/schedule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Empties the schedule through Take and joins the entries as T:event with single spaces, so one
// string compare checks times, order and count together. An entry {5, FrameEnd} gives "5:0", and
// an empty schedule gives an empty string.
std::string Drained(Schedule& s) {
    std::string out;
    while (!s.Empty()) {
        const Schedule::Entry e = s.Take();
        out += (out.empty() ? "" : " ") + std::to_string(e.t) + ":" +
               std::to_string(static_cast<int>(e.event));
    }
    return out;
}

TEST(Schedule, EventsComeOutByTstateThenInTheOrderPosted) {
    struct Case {
        const char* rule;
        std::vector<Schedule::Entry> posted;
        const char* expected; // T:event, event 0 FrameEnd, 1 InterruptStart, 2 InterruptEnd
    } cases[] = {
        {"none", {}, ""},
        {"one", {{5, Event::FrameEnd}}, "5:0"},
        {"by T-state",
         {{69888, Event::FrameEnd}, {0, Event::InterruptStart}, {32, Event::InterruptEnd}},
         "0:1 32:2 69888:0"},
        {"same T-state: as posted",
         {{10, Event::InterruptEnd}, {10, Event::FrameEnd}, {3, Event::InterruptStart}},
         "3:1 10:2 10:0"},
        {"already due", {{-4, Event::InterruptEnd}, {0, Event::FrameEnd}}, "-4:2 0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Schedule s;
        for (const Schedule::Entry& e : c.posted)
            EXPECT_TRUE(s.Post(e.t, e.event));
        EXPECT_EQ(Drained(s), c.expected);
        // Once drained, Next must fall back to kNever, the same answer a new schedule gives.
        EXPECT_EQ(s.Next(), Schedule::kNever);
    }
}

TEST(Schedule, NextIsTheEarliest) {
    Schedule s;
    EXPECT_EQ(s.Next(), Schedule::kNever);
    s.Post(700, Event::FrameEnd);
    EXPECT_EQ(s.Next(), 700);
    s.Post(36, Event::InterruptEnd);
    EXPECT_EQ(s.Next(), 36);
    // Take hands out the entry posted last because it is due first; 700 then becomes the earliest
    // again.
    EXPECT_EQ(s.Take().t, 36);
    EXPECT_EQ(s.Next(), 700);
}

TEST(Schedule, ANewFrameCountsEveryEventFromItsStart) {
    Schedule s;
    s.Post(70000, Event::FrameEnd);
    s.Post(69900, Event::InterruptEnd);
    // The frame length is subtracted from each pending time: 69900 - 69888 = 12 and 70000 - 69888
    // = 112.
    s.StartFrame(69888);
    EXPECT_EQ(Drained(s), "12:2 112:0");
}

TEST(Schedule, AFullScheduleRefusesMore) {
    Schedule s;
    for (int n = 0; n < Schedule::kCapacity; ++n)
        EXPECT_TRUE(s.Post(n, Event::FrameEnd));
    // Had this post been kept, -1 would be the earliest time. Next still answering 0 shows that a
    // refused post leaves the queue as it was.
    EXPECT_FALSE(s.Post(-1, Event::InterruptStart));
    EXPECT_EQ(s.Count(), Schedule::kCapacity);
    EXPECT_EQ(s.Next(), 0);
    s.Clear();
    EXPECT_TRUE(s.Empty());
}

} // namespace
