// The machine's event schedule: what happens at which T-state of the frame.
//
// The clock (Tstates, machine/cpu.h) counts T-states from the start of the
// frame, the T-state at which /INT goes low. The loop runs the processor up
// to the earliest event ("run until T"), makes it happen, and asks again:
// the frame end (the frame work, then the next frame's events), /INT going
// low and high again.
//
// Only what must happen whether or not the program looks is an event here:
// the frame work, and the /INT line the processor samples at the end of
// each instruction. The beam, the sound and the tape are not events: they
// catch up when an access needs them, at that access's T-state. A border
// OUT or a screen store reaches the beam before it applies and the beam
// draws up to it; the speaker and sound-chip OUTs are stamped with their
// T-state and the frame's samples are made at the frame end; the tape deck
// is played up to the clock when a program reads the EAR bit and at the
// frame end. None of them changes anything the processor sees between two
// of its accesses, so stopping the run loop at each border change or tape
// edge (a standard loading signal has 30 to 80 a frame) would cost speed and do
// nothing the next access does not do. A device that changes what the
// processor sees without an access (an interrupt or wait line of its own)
// adds its Event kind here (docs/ARCHITECTURE.md, "Time").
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
