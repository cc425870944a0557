// Real-time pacing of the emulated frames. Each frame has an absolute
// deadline on the monotonic clock, one frame period after the last; the
// emulation thread waits for it once per frame (WaitForFrame). A frame that
// ends late by up to a tenth of a second is made up (the next frames start
// at once until the deadlines are met again), so a busy host or a slow
// frame costs no real time; later than that the machine stood still (a
// file panel, a stopped process) and the deadlines start afresh, so it
// never catches up in a long burst.
//
// The period is the real machine's: the T-states of a frame at the model's
// clock (3.5 MHz on the 48K, 3.5469 MHz on the 128K and +3), so 69888
// T-states on the 48K make 50.08 frames a second. A `ms` other than 20
// asks for that many milliseconds a frame instead.
//
// The speed divides the period (2, 5) or drops the wait (0, unlimited).
// While paused the wait holds the machine still until resumed; it still
// serves the command events and the signals, so a paused machine can load a
// snapshot, quit or be ended.
//
// The wait ends early when WakePacing is called: from a signal handler (it
// is async-signal-safe), from the window after a command or a pause change,
// so signals and commands act at once even with a long frame period.
//
// Threads: the emulation thread waits; any thread (or handler) wakes it and
// sets the speed or the pause, each an atomic.
#pragma once

#include <cstdint>

// The frame period in nanoseconds for the settings' model, `cycles`
// (T-states a frame) and `ms`.
int64_t FramePeriodNs(int machine, int tstatesPerFrame, int ms);

// Starts the deadlines now with the period (nanoseconds).
void StartPacing(int64_t periodNs);
// Waits for this frame's deadline (or, paused, until resumed), then sets
// the next. Runs the signal and command checks it is woken for.
void WaitForFrame();
// What the paused wait runs after each check of the signals: the command
// events (set by the display, which serves them).
void SetPausedService(void (*service)());
// Ends the current wait early; async-signal-safe.
void WakePacing();

// Speed factor: 1 (normal), 2, 5, or 0 for as fast as the host can.
void SetPacingSpeed(int factor);
int PacingSpeed();
void SetPaused(bool paused);
bool Paused();

// The deadline of the frame now running (monotonic nanoseconds), for tests.
int64_t FrameDeadlineNs();

// Frames waited for since the start (the machine's frame counter), for
// figures and tests.
uint64_t PacedFrames();
// The frames waited for a second by the monotonic clock, since StartPacing
// or since the speed last changed or a pause ended: the rate of the speed
// in use. Whole frames: up to the end of the last frame's wait (the frame
// still waiting for its deadline is not counted yet).
double PacedFrameRate();
