// The machine's event schedule: what happens at which T-state of the frame.
//
// The clock (Tstates, machine/cpu.h) counts T-states from the start of the
// frame, the T-state at which /INT goes low. The loop runs the processor up
// to the earliest event ("run until T"), makes it happen, and asks again:
// the frame end (the frame work, then the next frame's events), /INT going
// low and high again. The beam, the sound and the tape post their own
// kinds here as they come to need them (a border change to draw up to, a
// sound or tape edge).
//
// Events at the same T-state happen in the order they were posted. The
// schedule is small (a handful of events a frame) and kept sorted, so the
// processor's only cost is its compare with the earliest one.
//
// Threads: emulation thread only.
#pragma once

#include <climits>
#include <cstdint>

enum class Event : uint8_t {
    FrameEnd,       // the frame's last T-state has run: the frame work, a new frame
    InterruptStart, // /INT goes low (frame T-state 0)
    InterruptEnd,   // /INT goes high again (32 T-states later, 36 on the 128K)
};

class Schedule {
  public:
    static constexpr int kNever = INT_MAX;
    static constexpr int kCapacity = 16;

    struct Entry {
        int t;
        Event event;
    };

    void Clear() { mCount = 0; }
    // Posts an event at frame T-state t (it may already be due); false,
    // with nothing posted, when the schedule is full.
    bool Post(int t, Event event);
    // The T-state of the earliest event; kNever when there is none.
    int Next() const { return mCount ? mEntries[0].t : kNever; }
    bool Empty() const { return mCount == 0; }
    int Count() const { return mCount; }
    // The earliest event, taken off the schedule (not empty).
    Entry Take();
    // A new frame starts `length` T-states after the old one did: every
    // event's T-state counts from its start.
    void StartFrame(int length);

  private:
    Entry mEntries[kCapacity] = {};
    int mCount = 0;
};

extern Schedule TheSchedule;
